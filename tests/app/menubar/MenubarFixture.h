#pragma once
// What the popover's tests share: a real store in a temporary folder, the settings object, the
// real clipboard watcher and secure-input monitor over fakes, a fake key sender, a snippet
// importer over a scripted file picker, the HUD recorded, and MainView built over all of it.

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QCoreApplication>

#include "app/capture/ClipboardWatcher.h"
#include "app/capture/SecureInputMonitor.h"
#include "app/cards/CardStyle.h"
#include "app/exchange/FilePicker.h"
#include "app/exchange/SnippetImport.h"
#include "app/feedback/HUD.h"
#include "app/menubar/MainView.h"
#include "base/Executor.h"
#include "platform/fake/FakeFocusTracker.h"
#include "platform/fake/FakeKeyMonitor.h"
#include "platform/fake/FakeKeySender.h"
#include "platform/fake/FakePasteboard.h"
#include "platform/fake/FakeWorkspace.h"
#include "tests/app/capture/CaptureFixture.h"

namespace app::menubar::testing {

struct RecordingHud : HudPresenter {
    std::vector<std::string> lines;
    void present(const std::string& message, const std::string& symbol) override {
        lines.push_back(message + " [" + symbol + "]");
    }
    void fadeOut(double, std::function<void()> done) override { done(); }
    void dismiss() override {}
};

// Answers open requests with the queued answers; none queued: cancelled.
struct ScriptedPicker : FilePicker {
    std::deque<std::optional<QString>> answers;
    int opens = 0;
    void askForSave(const SaveRequest&, SaveHandler answer) override { answer(std::nullopt); }
    void askForOpen(const OpenRequest&, OpenHandler answer) override {
        ++opens;
        std::optional<QString> chosen;
        if (!answers.empty()) {
            chosen = answers.front();
            answers.pop_front();
        }
        answer(chosen);
    }
};

struct MenubarEnvironment {
    app::testing::CaptureEnvironment env;
    platform::fake::FakePasteboard pasteboard{10};
    platform::fake::FakeWorkspace workspace;
    platform::fake::FakeKeyMonitor keys;
    platform::fake::FakeSecureInputProbe probe;
    platform::fake::FakeKeySender keySender;
    ScriptedPicker picker;
    RecordingHud hud;
    std::unique_ptr<ClipboardWatcher> watcher;
    std::unique_ptr<SecureInputMonitor> monitor;
    std::unique_ptr<SnippetImport> importer;
    std::vector<core::ClipItem> pasted;
    int quits = 0;
    int settingsBuilt = 0;

    explicit MenubarEnvironment(double now = 1'700'000'000.0) {
        env.clock.set(now);
        watcher = std::make_unique<ClipboardWatcher>(
            ClipboardWatcher::Services{pasteboard, workspace, keys, env.scheduler, env.store,
                                       env.settings, env.clock},
            ClipboardWatcher::Hooks{});
        monitor = std::make_unique<SecureInputMonitor>(probe, env.scheduler);
        importer = std::make_unique<SnippetImport>(env.store, picker);
        keySender.setTrusted(true);
        HUD::install(&env.scheduler, &hud);
        CardStyle::install(&env.store, nullptr, &base::Executor::inlineExecutor());
    }
    ~MenubarEnvironment() {
        HUD::install(nullptr, nullptr);
        CardStyle::install(nullptr, nullptr, nullptr);
    }

    std::unique_ptr<MainView> makeView(int64_t tab = 0) {
        auto view = std::make_unique<MainView>(
            *watcher, *monitor, env.settings, tab,
            [this](const core::ClipItem& item) { pasted.push_back(item); }, env.store, keySender,
            *importer, env.scheduler,
            [this]() -> QWidget* {
                ++settingsBuilt;
                auto* placeholder = new QWidget;
                placeholder->setObjectName(QStringLiteral("settingsPlaceholder"));
                return placeholder;
            },
            [this] { ++quits; });
        watcher->reload(view->searchText().toStdString());
        return view;
    }

    // The HUD lines shown so far (the HUD queues its work).
    std::vector<std::string> hudLines() {
        env.scheduler.runPending();
        return hud.lines;
    }

    int64_t text(const std::string& text) {
        env.clock.advance(1);
        auto item = env.store.insert(text, core::ClipKind::text);
        return item ? item->id : 0;
    }
};

// Runs what the views queued onto the event loop (reloads, teardown).
inline void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

}  // namespace app::menubar::testing
