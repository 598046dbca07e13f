#pragma once
// What the palette tests share: the real store in a temporary folder on a virtual clock, a
// temporary defaults file, the paste stack over fakes, a recorded HUD and the model under test.

#include <sqlite3.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <unicode/locid.h>

#include "app/cards/CardStyle.h"
#include "app/feedback/HUD.h"
#include "app/palette/PickerModel.h"
#include "app/paste/PasteService.h"
#include "app/paste/StackManager.h"
#include "base/Clock.h"
#include "base/DefaultsStore.h"
#include "core/ClipStore.h"
#include "platform/fake/FakeKeySender.h"
#include "platform/fake/FakePasteboard.h"
#include "platform/fake/FakeScheduler.h"
#include "platform/fake/FakeWorkspace.h"
#include "tests/app/support/TempFolder.h"

namespace app::testing {

struct RecordingPresenter : HudPresenter {
    std::vector<std::string> lines;
    void present(const std::string& message, const std::string& symbol) override {
        lines.push_back(message + " [" + symbol + "]");
    }
    void fadeOut(double, std::function<void()> done) override { done(); }
    void dismiss() override {}
};

// Pins the collation and case rules of the tests to en_US whatever the machine's locale.
struct PinnedLocale {
    icu::Locale saved = icu::Locale::getDefault();
    PinnedLocale() {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale("en_US"), status);
    }
    ~PinnedLocale() {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(saved, status);
    }
};

struct PaletteEnvironment {
    PinnedLocale locale;
    TempFolder folder;
    base::FakeClock clock{1'700'000'000.0, 1000.0};
    platform::fake::FakeScheduler scheduler{&clock};
    core::ClipStore store{folder.path() / "data", clock};
    base::DefaultsStore defaults{folder.path() / "defaults.json"};
    platform::fake::FakePasteboard pasteboard{100};
    platform::fake::FakeKeySender keys;
    platform::fake::FakeWorkspace workspace;
    PasteService paste{pasteboard, keys, workspace, scheduler};
    StackManager stack{defaults, store, paste};
    RecordingPresenter presenter;

    PaletteEnvironment() {
        HUD::install(&scheduler, &presenter);
        CardStyle::install(&store, &workspace, &scheduler.executor());
    }
    ~PaletteEnvironment() {
        HUD::install(nullptr, nullptr);
        CardStyle::install(nullptr, nullptr, nullptr);
    }

    // A clip one second after the previous one, so that the history order is the insert order
    // reversed.
    int64_t add(const std::string& text, core::ClipKind kind = core::ClipKind::text,
                std::optional<std::string> app = std::nullopt,
                std::optional<std::string> image = std::nullopt) {
        clock.advance(1);
        const auto item = store.insert(text, kind, {.sourceApp = app, .imagePath = image});
        return item ? item->id : 0;
    }
    int64_t snippet(const std::string& name, const std::string& text,
                    std::optional<int64_t> folderId = std::nullopt) {
        clock.advance(1);
        return store.createSnippet({.name = name, .text = text, .folderId = folderId});
    }

    // The HUD lines shown so far (queued lines are delivered first).
    std::vector<std::string> hud() {
        scheduler.runPending();
        return presenter.lines;
    }

    // Direct SQL on the store's file, for rows the store's own operations never make (a
    // pinboard whose parent is gone, a parent cycle, an unknown kind).
    void sql(const std::string& statement) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((folder.path() / "data" / "quorvel.db").c_str(), &db), SQLITE_OK);
        char* error = nullptr;
        const int rc = sqlite3_exec(db, statement.c_str(), nullptr, nullptr, &error);
        const std::string message = error ? error : "";
        sqlite3_free(error);
        sqlite3_close(db);
        ASSERT_EQ(rc, SQLITE_OK) << message;
    }
};

inline std::vector<int64_t> idsOf(const std::vector<core::ClipItem>& items) {
    std::vector<int64_t> ids;
    for (const auto& item : items) ids.push_back(item.id);
    return ids;
}

}  // namespace app::testing
