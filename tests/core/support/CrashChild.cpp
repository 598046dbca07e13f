// The child of the crash test: inserts image clips and deletes some of them as fast as it can,
// printing "ins <id>" and "del <id>" once each change has committed, until it is killed.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/Clock.h"
#include "base/Uuid.h"
#include "core/ClipStore.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::filesystem::path folder = argv[1];
    core::ClipStore store(folder, base::Clock::system());
    store.setRetentionLimit(0);  // every clip stays: the test checks each one it was told of
    std::mt19937 random(static_cast<unsigned>(std::random_device{}()));
    std::vector<int64_t> live;
    for (int i = 0;; ++i) {
        if (!live.empty() && random() % 4 == 0) {
            const std::size_t at = random() % live.size();
            const int64_t id = live[at];
            store.deleteClip(id);
            live.erase(live.begin() + static_cast<std::ptrdiff_t>(at));
            std::printf("del %lld\n", static_cast<long long>(id));
        } else {
            // The image is written first, as the watcher does, then the row that names it.
            const std::filesystem::path image =
                store.imagesDirectory() / ("clip-" + base::newUuid() + ".png");
            std::ofstream(image, std::ios::binary) << "png " << i;
            const auto clip = store.insert(
                "image " + std::to_string(i) + " " + base::newUuid(), core::ClipKind::image,
                {.sourceApp = std::string("Crash test"), .imagePath = image.string()});
            if (!clip) continue;
            live.push_back(clip->id);
            std::printf("ins %lld\n", static_cast<long long>(clip->id));
        }
        std::fflush(stdout);
    }
}
