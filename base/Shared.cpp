#include "base/Shared.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace base {

void sharedNotInstalled(std::string_view name) {
    std::string line = "Quorvel: " + std::string(name) +
                       "::shared() was asked for before AppServices installed it\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    std::_Exit(70);
}

}  // namespace base
