// Placeholder expansion: never fails, keeps valid text valid, leaves text without a brace as it
// is, and never expands a value twice (the clipboard's own "{date}" stays literal).
#include <cstdint>

#include "base/Clock.h"
#include "base/Text.h"
#include "core/Placeholders.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool providers = [] {
        core::Placeholders::clipboardProvider = [] { return std::string("{date}{uuid}"); };
        core::Placeholders::stowboxProvider = [](int64_t) { return std::string("{clipboard}"); };
        return true;
    }();
    (void)providers;
    const std::string_view input = fuzzing::view(data, size);
    if (size > 4096) return 0;
    static const base::FakeClock clock;
    const std::string out =
        core::Placeholders::expand(input, clock, {.locale = "en_US", .timeZone = "UTC"});
    if (base::text::isValidUtf8(input))
        fuzzing::check(base::text::isValidUtf8(out), "valid text stays valid");
    if (input.find('{') == std::string_view::npos)
        fuzzing::check(out == input, "text without a brace is unchanged");
    if (input == "{clipboard}") fuzzing::check(out == "{date}{uuid}", "values expand once");
    return 0;
}
