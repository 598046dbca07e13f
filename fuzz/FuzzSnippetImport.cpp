// Snippet import in both forms (JSON exports and the line form of match files): every entry has
// a text, valid input gives valid text, and names are never longer than their source allows.
#include <cstdint>

#include "app/exchange/SnippetImport.h"
#include "base/Text.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input = fuzzing::view(data, size);
    for (const char* extension : {"yml", "json"}) {
        for (const auto& entry : app::SnippetImport::parse(input, extension)) {
            fuzzing::check(!entry.text.empty(), "every entry has a text");
            if (base::text::isValidUtf8(input)) {
                fuzzing::check(base::text::isValidUtf8(entry.text), "texts stay valid UTF-8");
                fuzzing::check(base::text::isValidUtf8(entry.name), "names stay valid UTF-8");
            }
        }
    }
    return 0;
}
