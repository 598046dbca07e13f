// The zip unpacker treats every file as hostile: whatever it unpacks lies inside the target
// folder, holds no link and nothing but files and folders, and nothing appears beside it.
#include <cstdint>
#include <fstream>

#include "core/ZipPackage.h"
#include "fuzz/FuzzSupport.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path run = fuzzing::scratch() / "zip";
    std::error_code ignored;
    fs::remove_all(run, ignored);
    fs::create_directories(run / "beside");
    {
        std::ofstream(run / "in.zip", std::ios::binary)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    core::zip::Limits limits;
    limits.maxTotalBytes = 64 * 1024 * 1024;
    (void)core::zip::unpack(run / "in.zip", run / "out" / "root", limits);
    int top = 0;
    for (const auto& entry : fs::directory_iterator(run)) {
        ++top;
        const std::string name = entry.path().filename().string();
        fuzzing::check(name == "in.zip" || name == "out" || name == "beside",
                       "nothing is written beside the target");
    }
    fuzzing::check(fs::is_empty(run / "beside"), "nothing is written into a sibling folder");
    if (fs::exists(run / "out")) {
        for (auto it = fs::recursive_directory_iterator(run / "out"); it != fs::end(it); ++it) {
            const auto status = fs::symlink_status(it->path());
            fuzzing::check(!fs::is_symlink(status), "no link is unpacked");
            fuzzing::check(fs::is_regular_file(status) || fs::is_directory(status),
                           "only files and folders are unpacked");
        }
    }
    (void)top;
    return 0;
}
