// The defaults reader takes any file: reading never fails, and a value set afterwards reads back
// as set, in this store and in a fresh one over the same file.
#include <cstdint>
#include <fstream>

#include "base/DefaultsStore.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path file = fuzzing::scratch() / "defaults.json";
    {
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    base::DefaultsStore store(file);
    for (const char* key : {"maxHistoryItems", "ignoredBundleIds", "appearanceMode", ""}) {
        (void)store.object(key);
        (void)store.boolean(key);
        (void)store.integer(key);
        (void)store.string(key);
        (void)store.stringList(key);
    }
    if (store.set("fuzzed", std::string("value"))) {
        fuzzing::check(store.string("fuzzed") == std::string("value"), "a set value reads back");
        base::DefaultsStore fresh(file);
        fuzzing::check(fresh.string("fuzzed") == std::string("value"), "a set value was saved");
    }
    return 0;
}
