// Import of a whole archive folder: the input is the manifest beside a small images folder. The
// import writes nothing outside the store's folder (no image file from an outside path or
// uuid) and leaves the archive as it found it.
#include <cstdint>
#include <fstream>
#include <set>

#include "base/Clock.h"
#include "core/ClipStore.h"
#include "core/StowboxArchive.h"
#include "fuzz/FuzzSupport.h"

namespace fs = std::filesystem;

namespace {

std::set<std::string> filesUnder(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::end(it);
         it.increment(error))
        names.insert(fs::relative(it->path(), folder).string());
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static base::FakeClock clock;
    static core::ClipStore store(fuzzing::scratch() / "store", clock);
    const fs::path archive = fuzzing::scratch() / "archive";
    static const bool made = [&] {
        fs::create_directories(archive / "images");
        std::ofstream(archive / "images" / "a.png") << "png";
        std::ofstream(fuzzing::scratch() / "outside.png") << "outside";
        return true;
    }();
    (void)made;
    {
        std::ofstream(archive / "manifest.json", std::ios::binary)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const std::set<std::string> before = filesUnder(fuzzing::scratch());
    (void)core::StowboxArchive::importArchive(archive, store, clock);
    for (const std::string& name : filesUnder(fuzzing::scratch())) {
        if (before.count(name)) continue;
        fuzzing::check(name.rfind("store/", 0) == 0, "import writes only into the store's folder");
    }
    fuzzing::check(
        filesUnder(archive) == std::set<std::string>{"images", "images/a.png", "manifest.json"},
        "the archive is left as it was");
    return 0;
}
