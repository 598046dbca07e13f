#pragma once
// What the tour tests share: a store and a defaults file in a temporary folder, the settings
// object over them, a virtual-clock scheduler that also delivers the notification centre's
// main-thread observers, and a fake key sender for the paste permission.

#include <memory>
#include <optional>
#include <string>

#include "app/settings/AppSettings.h"
#include "app/tour/TourModel.h"
#include "base/Clock.h"
#include "base/DefaultsStore.h"
#include "base/NotificationCenter.h"
#include "core/ClipStore.h"
#include "platform/fake/FakeKeySender.h"
#include "platform/fake/FakeLoginItems.h"
#include "platform/fake/FakeScheduler.h"
#include "tests/app/support/TempFolder.h"

namespace app::testing {

// Records which service hooks the settings ran.
struct RecordingServices final : SettingsServices {
    int keywordStarts = 0;
    void keywordExpansionChanged(bool on) override { keywordStarts += on ? 1 : 0; }
    void floatingPillChanged(bool) override {}
    void screenshotFilesChanged(bool) override {}
    void iCloudSyncChanged(bool) override {}
    void appearanceChanged(const std::string&, const std::string&) override {}
};

struct TourEnvironment {
    TempFolder folder;
    base::FakeClock clock{1'700'000'000.0, 1000.0};
    platform::fake::FakeScheduler scheduler{&clock};
    core::ClipStore store{folder.path() / "data", clock};
    std::filesystem::path defaultsFile = folder.path() / "defaults.json";
    std::unique_ptr<base::DefaultsStore> defaults =
        std::make_unique<base::DefaultsStore>(defaultsFile);
    platform::fake::FakeLoginItems loginItems;
    std::unique_ptr<AppSettings> settings =
        std::make_unique<AppSettings>(*defaults, store, loginItems);
    RecordingServices hooks;
    base::NotificationCenter center;
    platform::fake::FakeKeySender keySender;

    TourEnvironment() { settings->setServices(&hooks); }

    TourModel::Services services() {
        return {center, scheduler.executor(), scheduler, keySender, *defaults, store, *settings};
    }
    // Posts a tour event and delivers it (observers run on the scheduler's executor).
    void post(const char* name, base::UserInfo info = {}) {
        center.post(name, nullptr, std::move(info));
        scheduler.runPending();
    }
    std::optional<int64_t> savedStep() const { return defaults->storedInteger(TourModel::stepKey); }
    bool shown() const { return defaults->boolean(TourModel::shownKey).value_or(false); }
};

}  // namespace app::testing
