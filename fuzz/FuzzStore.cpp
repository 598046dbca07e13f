// The store's insert and search over one real SQLite file: the first line of the input is
// stored, the rest is searched. Search never fails, never returns a deleted clip and never
// returns more than asked for; a stored clip is found again by its id.
#include <cstdint>
#include <memory>

#include "base/Clock.h"
#include "core/ClipStore.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static base::FakeClock clock;
    static core::ClipStore store(fuzzing::scratch() / "store", clock);
    static int runs = 0;
    const std::string_view input = fuzzing::view(data, size);
    const auto newline = input.find('\n');
    const std::string text(input.substr(0, newline));
    const std::string query(newline == std::string_view::npos ? input : input.substr(newline + 1));
    clock.advance(1);
    if (auto clip = store.insert(text, core::ClipKind::text)) {
        const auto again = store.clip(clip->id);
        fuzzing::check(again.has_value() && again->text == clip->text, "a stored clip reads back");
        if ((++runs % 3) == 0) store.deleteClip(clip->id);
    }
    const auto found = store.search(query, 50);
    fuzzing::check(found.size() <= 50, "search keeps to its limit");
    for (const core::ClipItem& item : found)
        fuzzing::check(!item.deleted, "search never returns a deleted clip");
    return 0;
}
