// The application delegate over fakes, offscreen: the launch in order, the hot keys, the
// popover's toggle and paste, the snip completion, the reopen, the launch switches, the four
// settings hooks and the popover's placement.

#include "app/shell/AppDelegate.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/capture/OCRService.h"
#include "app/capture/ScreenshotWatcher.h"
#include "app/capture/SecureInputMonitor.h"
#include "app/expander/KeywordExpander.h"
#include "app/feedback/CaptureToast.h"
#include "app/feedback/HUD.h"
#include "app/paste/PasteService.h"
#include "app/paste/StackManager.h"
#include "app/settings/AppSettings.h"
#include "app/settings/TourEvents.h"
#include "app/shell/AppPanels.h"
#include "app/shell/HotKeyCenter.h"
#include "app/shell/SettingsEffects.h"
#include "base/Clock.h"
#include "base/DefaultsStore.h"
#include "base/Log.h"
#include "base/NotificationCenter.h"
#include "core/ClipStore.h"
#include "platform/fake/FakeDirectoryWatcher.h"
#include "platform/fake/FakeFocusTracker.h"
#include "platform/fake/FakeHotKeyBackend.h"
#include "platform/fake/FakeKeyMonitor.h"
#include "platform/fake/FakeKeySender.h"
#include "platform/fake/FakeLoginItems.h"
#include "platform/fake/FakeOcr.h"
#include "platform/fake/FakePasteboard.h"
#include "platform/fake/FakeScheduler.h"
#include "platform/fake/FakeWorkspace.h"
#include "tests/app/capture/CaptureFixture.h"
#include "tests/app/support/TempFolder.h"
#include "tests/support/QtEnvironment.h"

namespace app {
namespace {

[[maybe_unused]] auto* const gQt = testsupport::addQtOffscreenEnvironment();

// The panels' seam, recording every call.
class RecordingPanels final : public AppPanels, public SyncControl {
public:
    std::vector<std::string> calls;
    bool paletteVisible = false;
    bool caretVisible = false;
    bool syncAvailable = false;
    std::function<void()> doubleTap;
    std::function<void()> organizeDone;

    bool isPaletteVisible() const override { return paletteVisible; }
    void showPalette() override { calls.push_back("showPalette"), paletteVisible = true; }
    void closePalette() override { calls.push_back("closePalette"), paletteVisible = false; }
    bool isCaretPickerVisible() const override { return caretVisible; }
    void showCaretPicker() override { calls.push_back("showCaretPicker"), caretVisible = true; }
    void closeCaretPicker() override { calls.push_back("closeCaretPicker"), caretVisible = false; }
    void startDoubleTap(std::function<void()> handler) override {
        calls.push_back("startDoubleTap");
        doubleTap = std::move(handler);
    }
    void showPill() override { calls.push_back("showPill"); }
    void hidePill() override { calls.push_back("hidePill"); }
    void showOrganize(const core::ClipItem& item, OrganizeField field,
                      std::function<void()> onDone) override {
        calls.push_back("showOrganize " + item.text +
                        (field == OrganizeField::tags ? " tags" : " pinboard"));
        organizeDone = std::move(onDone);
    }
    void showTourIfNeeded() override { calls.push_back("showTourIfNeeded"); }
    void showTourFromStart() override { calls.push_back("showTourFromStart"); }
    SyncControl& sync() override { return *this; }
    bool isAvailable() const override { return syncAvailable; }
    void start() override { calls.push_back("sync.start"); }
    void stop() override { calls.push_back("sync.stop"); }
};

struct RecordingHud final : HudPresenter {
    std::vector<std::string> lines;
    void present(const std::string& message, const std::string& symbol) override {
        lines.push_back(message + " [" + symbol + "]");
    }
    void fadeOut(double, std::function<void()> done) override { done(); }
    void dismiss() override {}
};

const platform::RunningApp kEditor{"Editor", "org.gnome.TextEditor", 77, 11};

struct DelegateFixture : ::testing::Test {
    testing::TempFolder folder;
    base::FakeClock clock;
    core::ClipStore store{folder.path() / "data", clock};
    base::DefaultsStore defaults{folder.path() / "defaults.json"};
    platform::fake::FakeLoginItems loginItems;
    AppSettings settings{defaults, store, loginItems};
    platform::fake::FakeScheduler scheduler{&clock};
    platform::fake::FakePasteboard pasteboard{10};
    platform::fake::FakeWorkspace workspace;
    platform::fake::FakeKeyMonitor watcherKeys;
    platform::fake::FakeKeyMonitor expanderKeys;
    platform::fake::FakeKeySender keys;
    platform::fake::FakeHotKeyBackend hotKeyBackend;
    HotKeyCenter hotKeys{hotKeyBackend};
    platform::fake::FakeSecureInputProbe probe;
    platform::fake::FakeFocusTracker focus;
    platform::fake::FakeTextRecognizer recognizer;
    platform::fake::FakeScreenSnipper snipper;
    platform::fake::FakeDirectoryWatcher screenshotFolder;
    RecordingHud hud;
    RecordingPanels panels;
    PasteService paste{pasteboard, keys, workspace, scheduler};
    StackManager stack{defaults, store, paste};
    CaptureToast toast{scheduler};
    OCRService ocr{recognizer, snipper,
                   pasteboard, scheduler,
                   store,      [](std::function<void()> work, OCRService::Priority) { work(); }};
    ScreenshotWatcher screenshots{
        ScreenshotWatcher::Services{screenshotFolder, scheduler, store, settings, clock},
        ScreenshotWatcher::Hooks{{}, {}, [this] { return folder.path() / "shots"; }}};
    KeywordExpander expander{
        KeywordExpander::Services{store, expanderKeys, keys, workspace, scheduler.executor(),
                                  base::NotificationCenter::defaultCenter(),
                                  [] { return std::vector<std::string>{}; }, clock}};
    bool trayAvailable = true;
    std::vector<std::string> log;
    int popoverShows = 0;
    base::NotificationCenter::Token popoverToken = 0;
    std::unique_ptr<AppDelegate> delegate;

    DelegateFixture() {
        std::filesystem::create_directories(folder.path() / "shots");
        HUD::install(&scheduler, &hud);
        PasteService::install(&paste);
        StackManager::install(&stack);
        CaptureToast::install(&toast);
        OCRService::install(&ocr);
        ScreenshotWatcher::install(&screenshots);
        KeywordExpander::install(&expander);
        workspace.setFrontmost(kEditor);
        base::setLogSink([this](std::string_view line) { log.emplace_back(line); });
        popoverToken = base::NotificationCenter::defaultCenter().addObserver(
            TourEvents::popoverDidShow, nullptr, nullptr,
            [this](const base::Notification&) { ++popoverShows; });
    }
    ~DelegateFixture() override {
        delegate.reset();
        base::NotificationCenter::defaultCenter().removeObserver(popoverToken);
        base::setLogSink({});
        KeywordExpander::install(nullptr);
        ScreenshotWatcher::install(nullptr);
        OCRService::install(nullptr);
        CaptureToast::install(nullptr);
        StackManager::install(nullptr);
        PasteService::install(nullptr);
        HUD::install(nullptr, nullptr);
    }

    AppDelegate& make(std::vector<std::string> arguments = {"quorvel"}) {
        delegate = std::make_unique<AppDelegate>(
            AppDelegate::Services{ClipboardWatcher::Services{pasteboard, workspace, watcherKeys,
                                                             scheduler, store, settings, clock},
                                  ClipboardWatcher::Hooks{}, probe, &focus, workspace, keys,
                                  scheduler, hotKeys, settings, panels,
                                  base::NotificationCenter::defaultCenter(),
                                  [this] { return trayAvailable; }},
            std::move(arguments));
        return *delegate;
    }
    AppDelegate& launch(std::vector<std::string> arguments = {"quorvel"}) {
        AppDelegate& d = make(std::move(arguments));
        d.applicationDidFinishLaunching();
        return d;
    }
    std::vector<std::string> hudLines() {
        scheduler.runPending();
        return hud.lines;
    }
    core::ClipItem stored(const std::string& text) {
        return *store.insert(text, core::ClipKind::text, {.sourceApp = std::string("Editor")});
    }
};

TEST_F(DelegateFixture, LaunchRunsInOrderAndRegistersTheFourHotKeysAsOneToFour) {
    trayAvailable = false;  // offscreen there is no tray host
    launch();
    EXPECT_EQ(log, (std::vector<std::string>{
                       "Quorvel: hotkey Shift+Super+V palette registered",
                       "Quorvel: hotkey Ctrl+Super+V caret registered",
                       "Quorvel: hotkey Alt+Super+V stack registered",
                       "Quorvel: hotkey Shift+Super+2 OCR registered",
                       "Quorvel: status item visible=0 button=ok",
                       "Quorvel: accessibility trusted=1",
                   }));
    using platform::Key;
    const std::vector<platform::fake::FakeHotKeyBackend::Claim> expected = {
        {{Key::v, platform::kShift | platform::kSuper}, {HotKeyCenter::kSignature, 1}},
        {{Key::v, platform::kControl | platform::kSuper}, {HotKeyCenter::kSignature, 2}},
        {{Key::v, platform::kAlt | platform::kSuper}, {HotKeyCenter::kSignature, 3}},
        {{Key::digit2, platform::kShift | platform::kSuper}, {HotKeyCenter::kSignature, 4}},
    };
    EXPECT_EQ(hotKeyBackend.claims(), expected);
    // Capture, secure input and focus run; with every optional setting off only the double tap
    // and the tour's offer reach the seam.
    EXPECT_TRUE(watcherKeys.isRunning());
    EXPECT_TRUE(focus.isRunning());
    EXPECT_GE(probe.calls(), 1);
    EXPECT_EQ(panels.calls, (std::vector<std::string>{"startDoubleTap", "showTourIfNeeded"}));
    EXPECT_FALSE(expander.isRunning());
    EXPECT_FALSE(screenshots.isRunning());
    EXPECT_NE(delegate->popover(), nullptr);
    EXPECT_EQ(delegate->popover()->size(), QSize(380, 480));
    EXPECT_FALSE(delegate->isPopoverShown());
}

TEST_F(DelegateFixture, ACombinationTakenByAnotherAppLeavesTheOthersWorkingWithTheirIds) {
    hotKeyBackend.holdByOtherApp({platform::Key::v, platform::kControl | platform::kSuper});
    launch();
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log[1].find("Quorvel: hotkey Ctrl+Super+V caret FAILED to register, OSStatus "), 0u);
    EXPECT_NE(log[1].find(" (already taken by another app)"), std::string::npos);
    EXPECT_EQ(hotKeyBackend.claims().size(), 3u);
    EXPECT_EQ(hotKeyBackend.claims()[2].id.id, 4u);
    hotKeyBackend.pressId({HotKeyCenter::kSignature, 1});
    EXPECT_EQ(panels.calls.back(), "showPalette");
}

TEST_F(DelegateFixture, SettingsThatAreOnStartTheirServicesAtLaunchWithoutHooks) {
    defaults.set(AppSettings::keywordExpansionKey, true);
    defaults.set(AppSettings::showFloatingPillKey, true);
    defaults.set(AppSettings::captureScreenshotFilesKey, true);
    defaults.set(AppSettings::iCloudSyncKey, true);
    struct Case {
        const char* name;
        bool syncAvailable;
        std::vector<std::string> calls;
    };
    for (const Case& c :
         {Case{"sync unavailable", false, {"startDoubleTap", "showPill", "showTourIfNeeded"}},
          Case{"sync available",
               true,
               {"startDoubleTap", "sync.start", "showPill", "showTourIfNeeded"}}}) {
        SCOPED_TRACE(c.name);
        AppSettings fresh{defaults, store, loginItems};
        panels.calls.clear();
        panels.syncAvailable = c.syncAvailable;
        delegate = std::make_unique<AppDelegate>(
            AppDelegate::Services{ClipboardWatcher::Services{pasteboard, workspace, watcherKeys,
                                                             scheduler, store, fresh, clock},
                                  ClipboardWatcher::Hooks{}, probe, &focus, workspace, keys,
                                  scheduler, hotKeys, fresh, panels,
                                  base::NotificationCenter::defaultCenter(), [] { return true; }},
            std::vector<std::string>{"quorvel"});
        delegate->applicationDidFinishLaunching();
        EXPECT_EQ(panels.calls, c.calls);
        EXPECT_TRUE(expander.isRunning());
        EXPECT_TRUE(screenshots.isRunning());
        delegate.reset();
        expander.stop();
        screenshots.stop();
    }
}

TEST_F(DelegateFixture, TheHotKeysToggleThePaletteAndCaretPickerPasteTheStackAndSnip) {
    launch();
    log.clear();
    const auto press = [this](std::uint32_t id) {
        hotKeyBackend.pressId({HotKeyCenter::kSignature, id});
    };
    press(1);
    press(1);
    press(2);
    panels.doubleTap();  // the double tap runs the same toggle
    EXPECT_EQ(panels.calls,
              (std::vector<std::string>{"startDoubleTap", "showTourIfNeeded", "showPalette",
                                        "closePalette", "showCaretPicker", "closeCaretPicker"}));
    EXPECT_EQ(log, (std::vector<std::string>{"Quorvel: palette hotkey fired",
                                             "Quorvel: palette hotkey fired"}));
    press(3);
    EXPECT_EQ(hudLines().back(), "Paste stack is empty [square.stack.3d.up.slash]");
    press(4);
    EXPECT_EQ(log.back(), "Quorvel: OCR hotkey fired");
    EXPECT_TRUE(snipper.isActive());
}

TEST_F(DelegateFixture, ASnipCompletionReloadsAndOrganizesOnlyAStoredClipWhenAsked) {
    launch();
    panels.calls.clear();
    stored("one");
    delegate->snipCompleted(std::nullopt);  // cancelled
    EXPECT_EQ(delegate->watcher().items().size(), 1u);
    EXPECT_TRUE(panels.calls.empty());

    const core::ClipItem two = stored("two");
    delegate->snipCompleted(two);
    EXPECT_EQ(panels.calls, (std::vector<std::string>{"showOrganize two tags"}));
    EXPECT_EQ(delegate->watcher().items().size(), 2u);
    stored("three");
    panels.organizeDone();  // closing the panel reloads again
    EXPECT_EQ(delegate->watcher().items().size(), 3u);

    settings.setOrganizeAfterCapture(false);
    panels.calls.clear();
    delegate->snipCompleted(two);
    EXPECT_TRUE(panels.calls.empty());
}

TEST_F(DelegateFixture, TheStatusItemTogglesThePopoverAndRemembersTheAppTheUserCameFrom) {
    launch();
    stored("hello");
    delegate->togglePopover();
    ASSERT_TRUE(delegate->isPopoverShown());
    EXPECT_EQ(delegate->appBeforePopover(), kEditor);
    EXPECT_EQ(popoverShows, 1);
    auto* list = delegate->popover()->findChild<QListWidget*>("historyListWidget");
    ASSERT_NE(list, nullptr);
    ASSERT_GE(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), "hello");

    // A second click closes it and keeps the app noted.
    workspace.setFrontmost(platform::RunningApp{"Other", "other", 5, 5});
    delegate->togglePopover();
    EXPECT_FALSE(delegate->isPopoverShown());
    EXPECT_EQ(delegate->appBeforePopover(), kEditor);
    EXPECT_EQ(popoverShows, 1);

    // Opened while one of our windows is active: the app noted before stays.
    workspace.setThisProgramActive(true);
    delegate->togglePopover();
    EXPECT_EQ(delegate->appBeforePopover(), kEditor);
    delegate->togglePopover();
    workspace.setThisProgramActive(false);

    // The list follows the search field's text on each show.
    stored("world");
    delegate->togglePopover();
    auto* search = delegate->popover()->findChild<QLineEdit*>("searchLineEdit");
    search->setText("hel");
    delegate->togglePopover();
    delegate->togglePopover();
    EXPECT_EQ(delegate->watcher().lastSearch(), "hel");
    ASSERT_EQ(delegate->watcher().items().size(), 1u);
    EXPECT_EQ(log.front().rfind("Quorvel: hotkey", 0), 0u);
    EXPECT_NE(std::find(log.begin(), log.end(), "Quorvel: status item clicked (popover shown=1)"),
              log.end());
}

TEST_F(DelegateFixture, APopoverPasteGoesBackToTheAppFirstAndPastesAQuarterSecondLater) {
    launch();
    const core::ClipItem clip = stored("to paste");
    delegate->togglePopover();
    delegate->pasteFromPopover(clip);
    EXPECT_FALSE(delegate->isPopoverShown());
    EXPECT_EQ(workspace.activations(), (std::vector<platform::RunningApp>{kEditor}));
    EXPECT_NE(pasteboard.content().text, "to paste");
    scheduler.advance(AppDelegate::kPopoverPasteDelay);
    EXPECT_EQ(pasteboard.content().text, "to paste");
    scheduler.advance(1);  // the paste key goes out and settles

    // With no app before the popover, the paste is immediate.
    AppDelegate& fresh = make();
    fresh.applicationDidFinishLaunching();
    const core::ClipItem other = stored("at once");
    fresh.pasteFromPopover(other);
    EXPECT_EQ(pasteboard.content().text, "at once");
}

TEST_F(DelegateFixture, ReopenShowsThePaletteWithTheLineTheTourOrThePopoverWithoutATray) {
    struct Case {
        const char* name;
        bool tourShown;
        bool tray;
        bool paletteVisible;
        std::vector<std::string> calls;
        bool hudLine;
        bool popover;
    };
    const Case cases[] = {
        {"after the tour", true, true, false, {"showPalette"}, true, false},
        {"palette already up", true, true, true, {}, true, false},
        {"before the tour", false, true, false, {"showTourIfNeeded"}, false, false},
        {"no tray", true, false, false, {}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        defaults.set("onboardingShown", c.tourShown);
        trayAvailable = c.tray;
        launch();
        panels.calls.clear();
        panels.paletteVisible = c.paletteVisible;
        hud.lines.clear();
        log.clear();
        EXPECT_FALSE(delegate->applicationShouldHandleReopen(false));
        EXPECT_EQ(log.front(), "Quorvel: reopen event (visible windows=0)");
        EXPECT_EQ(panels.calls, c.calls);
        const std::vector<std::string> line = {
            "Quorvel is running in your menu bar \u00b7 Shift+Super+V opens this palette "
            "[menubar.arrow.up.rectangle]"};
        EXPECT_EQ(hudLines(), c.hudLine ? line : std::vector<std::string>{});
        EXPECT_EQ(delegate->isPopoverShown(), c.popover);
        delegate.reset();
    }
}

TEST_F(DelegateFixture, LaunchSwitchesActHalfASecondLater) {
    launch({"quorvel", "--picker", "--popover", "--tour"});
    EXPECT_EQ(panels.calls.back(), "showTourFromStart");
    log.clear();
    scheduler.advance(0.49);
    EXPECT_FALSE(delegate->isPopoverShown());
    scheduler.advance(0.02);
    EXPECT_TRUE(delegate->isPopoverShown());
    EXPECT_TRUE(panels.paletteVisible);
    // "--picker" toggles without the hot key's line.
    EXPECT_EQ(std::count(log.begin(), log.end(), "Quorvel: palette hotkey fired"), 0);
}

TEST_F(DelegateFixture, ThePopoversQuitButtonAndTheTrayMenuEndTheLoop) {
    launch();
    delegate->togglePopover();
    auto* quit = delegate->popover()->findChild<QPushButton*>("quitButton");
    ASSERT_NE(quit, nullptr);
    QTimer::singleShot(0, quit, [quit] { quit->click(); });
    QTimer::singleShot(5000, [] { QCoreApplication::exit(3); });
    EXPECT_EQ(QCoreApplication::exec(), 0);

    QMenu* menu = delegate->statusItem()->contextMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    QAction* action = menu->actions().front();
    EXPECT_EQ(action->text(), "Quit Quorvel");
    QTimer::singleShot(0, action, [action] { action->trigger(); });
    QTimer::singleShot(5000, [] { QCoreApplication::exit(3); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
}

TEST_F(DelegateFixture, EachServiceSettingSwitchesItsServiceEveryTime) {
    SettingsEffects effects(panels);
    settings.setServices(&effects);
    settings.setKeywordExpansion(true);
    const int starts = expanderKeys.startCount();
    settings.setKeywordExpansion(true);  // restarts
    EXPECT_EQ(expanderKeys.startCount(), starts + 1);
    EXPECT_TRUE(expander.isRunning());
    settings.setKeywordExpansion(false);
    settings.setKeywordExpansion(false);
    EXPECT_FALSE(expander.isRunning());

    settings.setCaptureScreenshotFiles(true);
    settings.setCaptureScreenshotFiles(true);
    EXPECT_TRUE(screenshots.isRunning());
    settings.setCaptureScreenshotFiles(false);
    settings.setCaptureScreenshotFiles(false);
    EXPECT_FALSE(screenshots.isRunning());

    settings.setShowFloatingPill(true);
    settings.setShowFloatingPill(false);
    settings.setShowFloatingPill(false);
    settings.setICloudSync(true);   // unavailable: saved, nothing started
    settings.setICloudSync(false);  // stopping is always asked for
    panels.syncAvailable = true;
    settings.setICloudSync(true);
    settings.setICloudSync(false);
    EXPECT_EQ(panels.calls, (std::vector<std::string>{"showPill", "hidePill", "hidePill",
                                                      "sync.stop", "sync.start", "sync.stop"}));
    settings.setServices(nullptr);
}

TEST(PopoverPlacement, CentredUnderTheAnchorAboveABottomPanelAndInsideTheArea) {
    const QRect area(0, 24, 1280, 776);  // a tray panel at the top
    struct Case {
        const char* name;
        QRect anchor;
        QRect frame;
    };
    const Case cases[] = {
        {"under an icon mid-screen", QRect(600, 0, 24, 24), QRect(421, 24, 380, 480)},
        {"icon at the right edge", QRect(1256, 0, 24, 24), QRect(900, 24, 380, 480)},
        {"icon at the left edge", QRect(0, 0, 24, 24), QRect(0, 24, 380, 480)},
        {"icon in a bottom panel", QRect(600, 776, 24, 24), QRect(421, 296, 380, 480)},
        {"click under the top", QRect(700, 100, 1, 1), QRect(510, 101, 380, 480)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(popoverFrame(c.anchor, kPopoverSize, area), c.frame);
    }
    const QRect bottomArea(0, 0, 1280, 776);
    EXPECT_EQ(popoverFrame(QRect(600, 776, 24, 24), kPopoverSize, bottomArea),
              QRect(421, 296, 380, 480));
}

TEST(PopoverPlacement, TheAnchorIsTheIconElseTheClickElseTheTopRightCorner) {
    const QRect area(0, 0, 1280, 800);
    EXPECT_EQ(popoverAnchor(QRect(10, 0, 24, 24), QPoint(5, 5), area), QRect(10, 0, 24, 24));
    EXPECT_EQ(popoverAnchor(QRect(), QPoint(5, 6), area), QRect(5, 6, 1, 1));
    EXPECT_EQ(popoverAnchor(QRect(), std::nullopt, area), QRect(1279, 0, 1, 1));
    // The corner anchor puts the popover at the top right of the area.
    EXPECT_EQ(popoverFrame(popoverAnchor(QRect(), std::nullopt, area), kPopoverSize, area),
              QRect(900, 1, 380, 480));
}

}  // namespace
}  // namespace app
