#include "platform/FocusTracker.h"

#include <algorithm>

namespace platform {

std::vector<TextRange> caretCandidateRanges(TextRange selection) {
    if (selection.length > 0) return {selection};
    const int at = selection.location;
    return {TextRange{std::max(at - 1, 0), 1}, TextRange{at, 1}, TextRange{at, 0}};
}

}  // namespace platform
