#pragma once
// What the capture tests share: a store in a temporary folder on a virtual clock, the settings
// object over a temporary defaults file, and recorders for the toast and recognition hooks.

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/capture/CaptureHooks.h"
#include "app/settings/AppSettings.h"
#include "base/Clock.h"
#include "base/DefaultsStore.h"
#include "core/ClipStore.h"
#include "platform/fake/FakeLoginItems.h"
#include "platform/fake/FakeScheduler.h"
#include "tests/app/support/TempFolder.h"

namespace app::testing {

struct ToastCall {
    std::optional<std::string> imagePath;
    std::string title;
    std::optional<std::string> subtitle;
};

// Recognition requests are held until the test answers them, as a background engine would.
struct RecognitionQueue {
    struct Request {
        std::string path;
        std::function<void(const std::string&)> completion;
    };
    std::vector<Request> requests;

    RecognizeText hook() {
        return [this](const std::string& path, std::function<void(const std::string&)> done) {
            requests.push_back({path, std::move(done)});
        };
    }
};

struct CaptureEnvironment {
    TempFolder folder;
    base::FakeClock clock{1'700'000'000.0, 1000.0};
    platform::fake::FakeScheduler scheduler{&clock};
    core::ClipStore store{folder.path() / "data", clock};
    base::DefaultsStore defaults{folder.path() / "defaults.json"};
    platform::fake::FakeLoginItems loginItems;
    AppSettings settings{defaults, store, loginItems};
    std::vector<ToastCall> toasts;
    RecognitionQueue recognition;

    ShowToast toastHook() {
        return [this](const std::optional<std::string>& image, const std::string& title,
                      const std::optional<std::string>& subtitle) {
            toasts.push_back({image, title, subtitle});
        };
    }
};

inline std::vector<std::uint8_t> fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

}  // namespace app::testing
