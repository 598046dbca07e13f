// The HUD line's timing, the paste service by clip kind, and the paste stack.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <thread>

#include "app/feedback/HUD.h"
#include "app/paste/PasteService.h"
#include "app/paste/StackManager.h"
#include "app/settings/TourEvents.h"
#include "base/Clock.h"
#include "base/DefaultsStore.h"
#include "base/NotificationCenter.h"
#include "core/ClipStore.h"
#include "core/Placeholders.h"
#include "platform/fake/FakeKeySender.h"
#include "platform/fake/FakePasteboard.h"
#include "platform/fake/FakeScheduler.h"
#include "platform/fake/FakeWorkspace.h"
#include "tests/app/support/TempFolder.h"

namespace {

using platform::fake::FakePasteboard;

struct RecordingPresenter : app::HudPresenter {
    std::vector<std::string> events;
    void present(const std::string& message, const std::string& symbol) override {
        events.push_back("show " + message + " [" + symbol + "]");
    }
    void fadeOut(double seconds, std::function<void()> done) override {
        events.push_back("fade " + std::to_string(static_cast<int>(seconds * 1000)) + "ms");
        done();
    }
    void dismiss() override { events.push_back("dismiss"); }
};

struct HudFixture : ::testing::Test {
    platform::fake::FakeScheduler scheduler;
    RecordingPresenter presenter;
    HudFixture() { app::HUD::install(&scheduler, &presenter); }
    ~HudFixture() override { app::HUD::install(nullptr, nullptr); }

    // The lines shown, without the fade events.
    std::vector<std::string> lines() const {
        std::vector<std::string> shown;
        for (const auto& e : presenter.events)
            if (e.rfind("show ", 0) == 0) shown.push_back(e.substr(5));
        return shown;
    }
};

TEST_F(HudFixture, ShowsAfterTheCallerReturnsFadesAndReplacesAtOnce) {
    app::HUD::show("Copied", "doc.on.doc");
    EXPECT_TRUE(presenter.events.empty());  // queued, also from the main thread
    scheduler.runPending();
    EXPECT_EQ(lines(), (std::vector<std::string>{"Copied [doc.on.doc]"}));

    scheduler.advance(1.0);
    app::HUD::show("Second", "hand.raised");
    scheduler.runPending();
    // 1.4 s after the first line its timer must not fade the second one.
    scheduler.advance(0.5);
    EXPECT_EQ(presenter.events.size(), 2u);
    EXPECT_TRUE(app::HUD::isShowing());
    scheduler.advance(1.0);
    EXPECT_EQ(presenter.events,
              (std::vector<std::string>{"show Copied [doc.on.doc]", "show Second [hand.raised]",
                                        "fade 300ms", "dismiss"}));
    EXPECT_FALSE(app::HUD::isShowing());
}

TEST_F(HudFixture, ShowFromAnotherThreadIsQueuedToTheScheduler) {
    std::thread([] { app::HUD::show("From a worker", "checkmark"); }).join();
    scheduler.runPending();
    EXPECT_EQ(lines(), (std::vector<std::string>{"From a worker [checkmark]"}));
}

// The paste service over fakes, with the HUD recorded.
struct PasteFixture : HudFixture {
    app::testing::TempFolder folder;
    FakePasteboard pasteboard{100};
    platform::fake::FakeKeySender keys;
    platform::fake::FakeWorkspace workspace;
    app::PasteService service{pasteboard, keys, workspace, scheduler};
    int tourPastes = 0;
    base::NotificationCenter::Token tourToken = 0;

    PasteFixture() {
        workspace.setFrontmost(platform::RunningApp{"Editor", "org.gnome.TextEditor", 77, 1});
        tourToken = base::NotificationCenter::defaultCenter().addObserver(
            app::TourEvents::didPaste, nullptr, nullptr,
            [this](const base::Notification&) { ++tourPastes; });
    }
    ~PasteFixture() override {
        base::NotificationCenter::defaultCenter().removeObserver(tourToken);
    }

    std::string file(const std::string& name, const std::string& bytes) {
        auto path = folder.path() / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    static core::ClipItem clip(core::ClipKind kind, std::string text,
                               std::optional<std::string> imagePath = std::nullopt) {
        core::ClipItem item;
        item.id = 1;
        item.kind = kind;
        item.text = std::move(text);
        item.imagePath = std::move(imagePath);
        return item;
    }
};

TEST_F(PasteFixture, WritesEachKindInItsForm) {
    const std::string a = file("a.txt", "a");
    const std::string b = file("b.txt", "b");
    const std::string gif = file("anim.GIF", "GIF89a-bytes");
    const std::string png = file("shot.png", std::string("\x89PNG\r\n\x1a\n", 8) + "rest");
    const std::string gone = (folder.path() / "gone.png").string();

    core::ClipItem snippet = clip(core::ClipKind::text, "Hi {uuid|uppercase} {cursor}");
    snippet.name = "greeting";

    struct Case {
        const char* what;
        core::ClipItem item;
        FakePasteboard::Content expected;
    };
    const std::vector<Case> cases = {
        {"blank lines and a missing file are left out, order kept",
         clip(core::ClipKind::file,
              b + "\n\n" + (folder.path() / "missing").string() + "\n" + a + "\n"),
         {{b, a}, b + "\n" + a, {}}},  // as text: the paths, one a line
        {"GIF by extension in any case",
         clip(core::ClipKind::image, "", gif),
         {{gif},
          std::nullopt,
          {{std::string(platform::PasteboardTypes::gif), FakePasteboard::bytes("GIF89a-bytes")}}}},
        {"an image whose file is gone pastes its text",
         clip(core::ClipKind::image, "recognised", gone),
         {{}, "recognised", {}}},
        {"a history clip is written unexpanded",
         clip(core::ClipKind::text, "{date} {cursor}"),
         {{}, "{date} {cursor}", {}}},
        {"an empty text is still written", clip(core::ClipKind::ocr, ""), {{}, "", {}}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(service.paste(c.item, false)) << c.what;
        EXPECT_EQ(pasteboard.content(), c.expected) << c.what;
        EXPECT_EQ(service.selfWriteChangeCount(), pasteboard.changeCount()) << c.what;
    }

    ASSERT_TRUE(service.paste(clip(core::ClipKind::image, "", png), false));
    EXPECT_TRUE(pasteboard.ownsContent());
    EXPECT_EQ(service.selfWriteChangeCount(), pasteboard.changeCount());

    ASSERT_TRUE(service.paste(snippet, false));
    const std::string& text = *pasteboard.content().text;
    EXPECT_EQ(text.size(), std::string("Hi  {cursor}").size() + 36);
    EXPECT_EQ(text.substr(text.size() - 9), " {cursor}");
    EXPECT_EQ(text.find("{uuid"), std::string::npos);

    // Copy only: no key, no tour event.
    scheduler.advance(1);
    EXPECT_TRUE(keys.output().empty());
    EXPECT_EQ(tourPastes, 0);
}

// A snippet with "{clipboard}" is expanded and written once the fetcher has the text, never
// before; a paste asked meanwhile waits behind it, and the paste key follows each in turn.
TEST_F(PasteFixture, ClipboardSnippetIsWrittenOnceItsTextIsAtHand) {
    std::vector<std::function<void()>> fetches;
    service.setClipboardFetcher(
        [&](std::function<void()> done) { fetches.push_back(std::move(done)); });
    core::Placeholders::clipboardProvider = [] { return std::string("fetched"); };
    core::ClipItem snippet = clip(core::ClipKind::text, "[{clipboard}]");
    snippet.name = "with the clipboard";
    pasteboard.simulateForeignWrite({{}, std::string("fetched"), {}});
    const std::int64_t before = pasteboard.changeCount();

    ASSERT_TRUE(service.paste(snippet, false));
    EXPECT_EQ(pasteboard.changeCount(), before) << "written before its text was at hand";
    ASSERT_EQ(fetches.size(), 1u);
    fetches[0]();
    EXPECT_EQ(pasteboard.content().text, "[fetched]");
    EXPECT_EQ(service.selfWriteChangeCount(), pasteboard.changeCount());

    ASSERT_TRUE(service.paste(snippet, true));
    ASSERT_TRUE(service.paste(clip(core::ClipKind::text, "next"), true));
    const int writes = pasteboard.ownWriteCount();
    ASSERT_EQ(fetches.size(), 2u);
    fetches[1]();
    EXPECT_EQ(pasteboard.ownWriteCount(), writes + 1);
    EXPECT_EQ(pasteboard.content().text, "[fetched]");
    scheduler.advance(2);
    EXPECT_EQ(pasteboard.content().text, "next");
    EXPECT_EQ(tourPastes, 2);

    // Several clips at once (the palette's multi-select) wait for it the same way.
    core::ClipItem plain = clip(core::ClipKind::text, "plain");
    ASSERT_TRUE(service.pasteJoined({plain, snippet}, false));
    EXPECT_EQ(pasteboard.content().text, "next");
    ASSERT_EQ(fetches.size(), 3u);
    fetches[2]();
    EXPECT_EQ(pasteboard.content().text, "plain\n[fetched]");
    EXPECT_TRUE(service.pasteJoined({plain, plain}, false)) << "no fetch without the placeholder";
    EXPECT_EQ(fetches.size(), 3u);
    EXPECT_EQ(pasteboard.content().text, "plain\nplain");
    core::Placeholders::clipboardProvider = nullptr;
}

TEST_F(PasteFixture, NothingToWriteLeavesTheClipboardAsItWas) {
    pasteboard.simulateForeignWrite({{}, std::string("the user's text"), {}});
    const int64_t before = pasteboard.changeCount();
    const std::string broken = file("broken.png", "not an image");
    pasteboard.rejectImages(true);

    EXPECT_FALSE(
        service.paste(clip(core::ClipKind::file, (folder.path() / "x").string() + "\n"), true));
    EXPECT_FALSE(
        service.paste(clip(core::ClipKind::image, "", broken), true));  // rejected inside the write
    scheduler.advance(1);
    EXPECT_EQ(pasteboard.changeCount(), before);
    EXPECT_EQ(pasteboard.content().text, "the user's text");
    EXPECT_EQ(service.selfWriteChangeCount(), -1);
    EXPECT_TRUE(keys.output().empty());
    EXPECT_EQ(tourPastes, 0);
    EXPECT_EQ(lines(),
              (std::vector<std::string>{"Original file no longer exists [questionmark.folder]"}));
}

// The ids the workspace reports for the terminals Debian packages: the desktop-file ids their
// packages install (found through StartupWMClass or the file's name), and the window classes
// that stand in when no desktop file is installed. xterm and urxvt were missing, so the terminal
// copy-key rule never applied to them.
TEST(PasteServiceTerminals, DebianTerminalsAreKnownByTheIdsTheirDesktopFilesGive) {
    for (const char* id : {"debian-xterm",
                           "debian-uxterm",
                           "XTerm",
                           "UXTerm",
                           "rxvt-unicode",
                           "URxvt",
                           "st",
                           "St",
                           "org.gnome.Terminal",
                           "org.gnome.Console",
                           "org.kde.konsole",
                           "xfce4-terminal",
                           "mate-terminal",
                           "lxterminal",
                           "qterminal",
                           "qterminal-drop",
                           "terminator",
                           "com.gexperts.Tilix",
                           "kitty",
                           "Alacritty",
                           "sakura",
                           "guake",
                           "tilda",
                           "terminology",
                           "cool-retro-term",
                           "foot",
                           "footclient",
                           "deepin-terminal",
                           "org.kde.yakuake",
                           "xiterm+thai"}) {
        EXPECT_TRUE(app::PasteService::isTerminal(platform::RunningApp{.appId = id})) << id;
    }
    for (const char* id : {"firefox-esr", "org.gnome.TextEditor", "", "xterm-like"})
        EXPECT_FALSE(app::PasteService::isTerminal(platform::RunningApp{.appId = id})) << id;
}

TEST_F(PasteFixture, PasteKeyFollowsAfterTheDelayWithTheTerminalVariant) {
    ASSERT_TRUE(service.paste(clip(core::ClipKind::text, "hello"), true));
    EXPECT_EQ(tourPastes, 1);  // posted at once, before the key
    scheduler.advance(0.14);
    EXPECT_TRUE(keys.output().empty());
    scheduler.advance(0.02);
    EXPECT_EQ(keys.transcript(), (std::vector<std::string>{"press Ctrl+V"}));

    keys.clearOutput();
    scheduler.advance(1);
    const std::string png = file("shot.png", std::string("\x89PNG\r\n\x1a\n", 8) + "rest");
    workspace.setFrontmost(platform::RunningApp{"Terminal", "org.gnome.Terminal", 88, 2});
    workspace.setThisProgramActive(true);  // the palette still has the keyboard
    ASSERT_TRUE(service.paste(clip(core::ClipKind::image, "", png), true));
    EXPECT_EQ(pasteboard.content().text, png);  // the path, not the image
    scheduler.advance(0.2);
    EXPECT_EQ(keys.transcript(), (std::vector<std::string>{"press Ctrl+Shift+V"}));
    ASSERT_EQ(workspace.activations().size(), 1u);  // the terminal got the keyboard back first
    EXPECT_EQ(workspace.activations()[0].appId, "org.gnome.Terminal");
}

// xterm and urxvt bind no key to the clipboard, and Ctrl+V there is the tty's "literal next":
// they get Shift+Insert with the clip's text also in the primary selection; other terminals
// keep Ctrl+Shift+V and the primary selection is left alone.
TEST_F(PasteFixture, EachTerminalGetsItsOwnPasteKey) {
    struct Case {
        const char* appId;
        const char* key;
        bool ownsPrimary;
    };
    int n = 0;
    for (const Case& c :
         {Case{"debian-xterm", "press Shift+Insert", true},
          Case{"URxvt", "press Shift+Insert", true}, Case{"st", "press Ctrl+Shift+V", false},
          Case{"org.kde.konsole", "press Ctrl+Shift+V", false},
          Case{"firefox-esr", "press Ctrl+V", false}}) {
        SCOPED_TRACE(c.appId);
        const std::string text = "echo " + std::to_string(++n);
        pasteboard.writePrimaryString("before");
        keys.clearOutput();
        workspace.setFrontmost(platform::RunningApp{"App", c.appId, 90, 3});
        ASSERT_TRUE(service.paste(clip(core::ClipKind::text, text), true));
        scheduler.advance(1);
        EXPECT_EQ(keys.transcript(), (std::vector<std::string>{c.key}));
        EXPECT_EQ(pasteboard.primary(), c.ownsPrimary ? text : "before");
        EXPECT_EQ(pasteboard.content().text, text);
    }

    // Nothing the primary selection could carry: no key, so none reaches the shell.
    keys.clearOutput();
    workspace.setFrontmost(platform::RunningApp{"XTerm", "XTerm", 91, 4});
    pasteboard.simulateForeignWrite({.data = {{"public.png", FakePasteboard::bytes("png")}}});
    service.sendCmdVIfAllowed();
    scheduler.advance(1);
    EXPECT_TRUE(keys.output().empty());
    EXPECT_FALSE(service.isPasting());
}

TEST_F(PasteFixture, WithoutSyntheticInputItAsksAndExplains) {
    keys.setTrusted(false);
    ASSERT_TRUE(service.paste(clip(core::ClipKind::text, "hello"), true));
    scheduler.advance(1);
    EXPECT_EQ(pasteboard.content().text, "hello");
    EXPECT_TRUE(keys.output().empty());
    EXPECT_EQ(keys.trustRequests(), 1);
    EXPECT_EQ(tourPastes, 1);
    EXPECT_EQ(lines(),
              (std::vector<std::string>{
                  "Copied \u2014 press Ctrl+V (grant Accessibility to auto-paste) [hand.raised]"}));
}

TEST_F(PasteFixture, TwoQuickPastesEachPasteTheirOwnClip) {
    // What was on the clipboard at each paste key.
    std::vector<std::string> pastedTexts;
    keys.setManualRun(true);
    ASSERT_TRUE(service.paste(clip(core::ClipKind::text, "first"), true));
    scheduler.advance(0.05);
    ASSERT_TRUE(service.paste(clip(core::ClipKind::text, "second"), true));
    EXPECT_EQ(pasteboard.content().text, "first");  // the second write waits its turn
    for (int step = 0; step < 40; ++step) {
        scheduler.advance(0.05);
        if (keys.pendingCount() > 0) {
            pastedTexts.push_back(*pasteboard.content().text);
            keys.runPending();
        }
    }
    EXPECT_EQ(pastedTexts, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(keys.transcript(), (std::vector<std::string>{"press Ctrl+V", "press Ctrl+V"}));
    EXPECT_EQ(tourPastes, 2);
    EXPECT_FALSE(service.isPasting());
}

struct StackFixture : PasteFixture {
    base::FakeClock clock;
    core::ClipStore store{folder.path() / "data", clock};
    base::DefaultsStore defaults{folder.path() / "defaults.json"};

    int64_t text(const std::string& t) {
        clock.advance(1);
        auto item = store.insert(t, core::ClipKind::text);
        return item ? item->id : 0;
    }
};

TEST_F(StackFixture, PastesOldestFirstAndDropsDeletedClips) {
    const int64_t five = text("five"), seven = text("seven"), nine = text("nine");
    app::StackManager stack(defaults, store, service);
    stack.add(five);
    stack.add(seven);
    stack.add(nine);
    stack.add(seven);  // already stacked: nothing changes, nothing shown
    store.deleteClip(seven);

    stack.pasteNext();
    scheduler.advance(1);
    EXPECT_EQ(pasteboard.content().text, "five");
    stack.pasteNext();
    scheduler.advance(1);
    EXPECT_EQ(pasteboard.content().text, "nine");
    stack.pasteNext();
    scheduler.advance(1);
    EXPECT_EQ(lines(), (std::vector<std::string>{
                           "Added to stack (1) [square.stack.3d.up]",
                           "Added to stack (2) [square.stack.3d.up]",
                           "Added to stack (3) [square.stack.3d.up]",
                           "Pasted \u2014 2 left in stack [square.stack.3d.up]",
                           "Stack finished [square.stack.3d.up]",
                           "Paste stack is empty [square.stack.3d.up.slash]",
                       }));
    EXPECT_EQ(keys.transcript().size(), 2u);
}

TEST_F(StackFixture, SurvivesRestartAndIgnoresMalformedEntries) {
    defaults.set(
        app::StackManager::kDefaultsKey,
        std::vector<std::string>{"12", "+3", "x", "4.5", "-2", "", "99999999999999999999", "12"});
    app::StackManager loaded(defaults, store, service);
    EXPECT_EQ(loaded.itemIds(), (std::vector<int64_t>{12, 3, -2, 12}));
    // Loading writes nothing back.
    EXPECT_EQ(defaults.stringList(app::StackManager::kDefaultsKey)->size(), 8u);

    loaded.remove(12);
    loaded.add(40);
    app::StackManager restarted(defaults, store, service);
    EXPECT_EQ(restarted.itemIds(), (std::vector<int64_t>{3, -2, 40}));
    EXPECT_TRUE(restarted.contains(40));
}

TEST_F(StackFixture, AFileClipWithNoFilesLeftIsDroppedWithoutAPastedLine) {
    auto item = store.insert((folder.path() / "vanished.txt").string(), core::ClipKind::file);
    ASSERT_TRUE(item);
    const int64_t after = text("after");
    app::StackManager stack(defaults, store, service);
    stack.add(item->id);
    stack.add(after);
    stack.pasteNext();
    scheduler.advance(1);
    EXPECT_EQ(stack.itemIds(), (std::vector<int64_t>{after}));
    EXPECT_TRUE(keys.output().empty());
    ASSERT_FALSE(lines().empty());
    EXPECT_EQ(lines().back(), "Original file no longer exists [questionmark.folder]");
}

// The key sender finishes the paste key on its own thread after the service is gone: the
// completion only posts back to the main thread, which finds the service gone and does nothing
// (it used to read the service's flag on the sender's thread while the main thread cleared it).
TEST_F(PasteFixture, APasteKeyFinishingAfterTheServiceIsGoneDoesNothing) {
    keys.setManualRun(true);
    {
        app::PasteService early{pasteboard, keys, workspace, scheduler};
        ASSERT_TRUE(early.paste(clip(core::ClipKind::text, "first"), true));
        ASSERT_TRUE(early.paste(clip(core::ClipKind::text, "queued"), true));
        scheduler.advance(app::PasteService::kPasteDelay);
        ASSERT_EQ(keys.pendingCount(), 1u);  // the paste key is out on the sender
    }
    std::thread sender([this] { keys.runPending(); });
    sender.join();
    scheduler.advance(5);
    // The queued paste of the gone service never wrote.
    EXPECT_EQ(pasteboard.content().text, "first");
    EXPECT_EQ(keys.scriptCount(), 1);
}

}  // namespace
