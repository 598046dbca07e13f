// UTF-8 repair: the result is always valid, and valid text comes back unchanged.
#include <cstdint>

#include "base/Text.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input = fuzzing::view(data, size);
    const std::string repaired = base::text::repairUtf8(input);
    fuzzing::check(base::text::isValidUtf8(repaired), "repair yields valid UTF-8");
    if (base::text::isValidUtf8(input))
        fuzzing::check(repaired == input, "valid text is left as it is");
    fuzzing::check(base::text::repairUtf8(repaired) == repaired, "repair is idempotent");
    return 0;
}
