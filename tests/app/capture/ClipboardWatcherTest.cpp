#include "app/capture/ClipboardWatcher.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QBuffer>
#include <QImage>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/settings/TourEvents.h"
#include "base/NotificationCenter.h"
#include "platform/fake/FakeKeyMonitor.h"
#include "platform/fake/FakePasteboard.h"
#include "platform/fake/FakeWorkspace.h"
#include "tests/app/capture/CaptureFixture.h"

namespace app {
namespace {

namespace types = platform::PasteboardTypes;
using platform::PasteboardBytes;
using platform::RunningApp;
using platform::fake::FakePasteboard;
using Content = FakePasteboard::Content;
using core::ClipKind;

PasteboardBytes encodeImage(const char* format, QColor color = Qt::red) {
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return PasteboardBytes(bytes.begin(), bytes.end());
}

const PasteboardBytes kGifBytes = FakePasteboard::bytes("GIF89a\x01\x00\x01\x00 gif body");

RunningApp editor() {
    return {"Editor", "org.example.Editor", 100, 1};
}
RunningApp terminal() {
    return {"Terminal", "org.gnome.Terminal", 200, 2};
}

struct WatcherFixture : ::testing::Test {
    testing::CaptureEnvironment env;
    FakePasteboard pasteboard{10};
    platform::fake::FakeWorkspace workspace;
    platform::fake::FakeKeyMonitor keys;
    std::int64_t selfWrite = -1;
    std::unique_ptr<ClipboardWatcher> watcher;
    std::vector<base::Notification> captures;
    base::NotificationCenter::Token token = 0;

    WatcherFixture() {
        token = base::NotificationCenter::defaultCenter().addObserver(
            TourEvents::didCapture, nullptr, nullptr,
            [this](const base::Notification& n) { captures.push_back(n); });
        workspace.setFrontmost(editor());
        watcher = makeWatcher();
    }
    ~WatcherFixture() override { base::NotificationCenter::defaultCenter().removeObserver(token); }

    std::unique_ptr<ClipboardWatcher> makeWatcher() {
        ClipboardWatcher::Hooks hooks;
        hooks.selfWriteChangeCount = [this] { return selfWrite; };
        hooks.recognizeText = env.recognition.hook();
        hooks.showToast = env.toastHook();
        return std::make_unique<ClipboardWatcher>(
            ClipboardWatcher::Services{pasteboard, workspace, keys, env.scheduler, env.store,
                                       env.settings, env.clock},
            std::move(hooks));
    }

    // Another application copies and the pasteboard announces it.
    void copy(Content content) {
        pasteboard.simulateForeignWrite(std::move(content));
        watcher->pasteboardDidChange();
        env.scheduler.runPending();
    }

    std::vector<core::ClipItem> history() { return env.store.fetchHistory(100); }
};

// The whole decision chain, one copy per case, through the change signal.
struct DecisionCase {
    const char* name;
    Content content;
    std::function<void(WatcherFixture&)> before;
    // Expected outcome: nothing stored when `kind` is none.
    std::optional<ClipKind> kind;
    std::string text;
    std::optional<std::string> sourceApp;
    // Expected toast title (none: no toast) and subtitle.
    std::optional<std::string> toastTitle;
    std::optional<std::string> toastSubtitle;
    // For images: the stored file's extension.
    std::string extension;
    bool expires = false;
};

TEST_F(WatcherFixture, DecisionChainTable) {
    const std::string longText =
        "  first line\nsecond line that goes on and on and on well past the cut of the title";
    const std::filesystem::path gifFile = env.folder.path() / "Anim.GIF";
    testing::writeFile(gifFile, kGifBytes);
    const std::string otherFile = (env.folder.path() / "notes.txt").string();
    // Another program can name any path: a pipe would block a reader that opened it.
    const std::string pipeGif = (env.folder.path() / "Pipe.gif").string();
    ASSERT_EQ(::mkfifo(pipeGif.c_str(), 0600), 0);

    auto frontmost = [](std::optional<RunningApp> app) {
        return [app](WatcherFixture& f) { f.workspace.setFrontmost(app); };
    };
    auto cmdCBefore = [](double seconds, platform::Modifiers mods) {
        return [seconds, mods](WatcherFixture& f) {
            f.workspace.setFrontmost(terminal());
            f.keys.press(platform::Key::c, mods);
            f.env.scheduler.advance(seconds);
        };
    };
    const std::vector<DecisionCase> cases = {
        {"PlainText",
         {{}, "hello", {}},
         nullptr,
         ClipKind::text,
         "hello",
         "Editor",
         "hello",
         "From Editor · in stowbox"},
        {"Paused",
         {{}, "hello", {}},
         [](WatcherFixture& f) { f.env.settings.setCapturePaused(true); },
         std::nullopt},
        {"OwnWrite",
         {{}, "hello", {}},
         [](WatcherFixture& f) { f.selfWrite = f.pasteboard.changeCount() + 1; },
         std::nullopt},
        {"ConcealedMarker",
         {{}, "hunter2", {{std::string(types::concealed), {}}}},
         nullptr,
         std::nullopt},
        {"TransientMarker",
         {{}, "x", {{std::string(types::transient), {}}}},
         nullptr,
         std::nullopt},
        {"AutoGeneratedMarker",
         {{}, "x", {{std::string(types::autoGenerated), {}}}},
         nullptr,
         std::nullopt},
        {"IgnoredApp",
         {{}, "pw", {}},
         [](WatcherFixture& f) { f.env.settings.setIgnoredBundleIds({"org.example.Editor"}); },
         std::nullopt},
        {"IgnoredTerminalEvenAfterCopyKey",
         {{}, "ls", {}},
         [](WatcherFixture& f) {
             f.env.settings.setIgnoredBundleIds({"org.gnome.Terminal"});
             f.workspace.setFrontmost(terminal());
             f.keys.press(platform::Key::c, platform::kControl | platform::kShift);
         },
         std::nullopt},
        {"TerminalWithoutCopyKey", {{}, "ls", {}}, frontmost(terminal()), std::nullopt},
        {"TerminalCopyKeyExactlyOneSecond",
         {{}, "ls", {}},
         cmdCBefore(1.0, platform::kControl),
         ClipKind::text,
         "ls",
         "Terminal",
         "ls",
         "From Terminal · in stowbox"},
        {"TerminalShiftCopyKey",
         {{}, "ls", {}},
         cmdCBefore(0.5, platform::kControl | platform::kShift),
         ClipKind::text,
         "ls",
         "Terminal",
         "ls",
         "From Terminal · in stowbox"},
        {"TerminalCopyKeyTooEarly",
         {{}, "ls", {}},
         cmdCBefore(1.05, platform::kControl),
         std::nullopt},
        {"TerminalPlainCIsNoCopyKey", {{}, "ls", {}}, cmdCBefore(0.1, 0), std::nullopt},
        {"FileWithItsNameAsText",
         {{otherFile}, "notes.txt", {}},
         nullptr,
         ClipKind::file,
         otherFile,
         "Editor",
         std::nullopt},
        {"TwoFilesOneGif",
         {{gifFile.string(), otherFile}, std::nullopt, {}},
         nullptr,
         ClipKind::file,
         gifFile.string() + "\n" + otherFile,
         "Editor",
         std::nullopt},
        {"SingleGifFile",
         {{gifFile.string()}, std::nullopt, {}},
         nullptr,
         ClipKind::image,
         "",
         "Editor",
         "GIF captured",
         "From Editor",
         ".gif"},
        {"SingleGifFileUnreadable",
         {{"/nonexistent/Lost.gif"}, std::nullopt, {}},
         nullptr,
         ClipKind::file,
         "/nonexistent/Lost.gif",
         "Editor",
         std::nullopt},
        {"SingleGifPathThatIsNoFile",
         {{pipeGif}, std::nullopt, {}},
         nullptr,
         ClipKind::file,
         pipeGif,
         "Editor",
         std::nullopt},
        {"WhitespaceOnlyText", {{}, " \n\t \n", {}}, nullptr, std::nullopt},
        {"WhitespaceTextWithImage",
         {{}, "  \n", {{std::string(types::png), encodeImage("PNG")}}},
         nullptr,
         ClipKind::image,
         "",
         "Editor",
         "Image captured",
         "From Editor",
         ".png"},
        {"TextWinsOverImage",
         {{}, "https://example.org/cat.png", {{std::string(types::png), encodeImage("PNG")}}},
         nullptr,
         ClipKind::text,
         "https://example.org/cat.png",
         "Editor",
         "https://example.org/cat.png",
         "From Editor · in stowbox"},
        {"LongTextTitle",
         {{}, longText, {}},
         nullptr,
         ClipKind::text,
         longText,
         "Editor",
         "first line second line that goes on and on and o",
         "From Editor · in stowbox"},
        {"OneTimeCode",
         {{}, "482913", {}},
         nullptr,
         ClipKind::text,
         "482913",
         "Editor",
         "Secret copied — expires in 60s",
         "From Editor · in stowbox",
         "",
         true},
        {"AppWithoutName",
         {{}, "hi", {}},
         frontmost(RunningApp{"", "org.example.Nameless", 5, 5}),
         ClipKind::text,
         "hi",
         std::nullopt,
         "hi",
         std::nullopt},
        {"NoFrontmostApp",
         {{}, "hi", {}},
         frontmost(std::nullopt),
         ClipKind::text,
         "hi",
         std::nullopt,
         "hi",
         std::nullopt},
        {"GifData",
         {{}, std::nullopt, {{std::string(types::gif), kGifBytes}}},
         nullptr,
         ClipKind::image,
         "",
         "Editor",
         "GIF captured",
         "From Editor",
         ".gif"},
        {"PngData",
         {{}, std::nullopt, {{std::string(types::png), encodeImage("PNG")}}},
         nullptr,
         ClipKind::image,
         "",
         "Editor",
         "Image captured",
         "From Editor",
         ".png"},
        {"OtherBitmapConverted",
         {{}, std::nullopt, {{std::string(types::tiff), encodeImage("BMP")}}},
         nullptr,
         ClipKind::image,
         "",
         "Editor",
         "Image captured",
         "From Editor",
         ".png"},
        {"UndecodableBitmap",
         {{}, std::nullopt, {{std::string(types::tiff), FakePasteboard::bytes("not an image")}}},
         nullptr,
         std::nullopt},
        {"ToastsOff",
         {{}, "quiet", {}},
         [](WatcherFixture& f) { f.env.settings.setShowCaptureToasts(false); },
         ClipKind::text,
         "quiet",
         "Editor",
         std::nullopt},
    };

    for (const DecisionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh world per case.
        env.store.clearUnpinned();
        for (const auto& item : history()) env.store.deleteClip(item.id);
        env.settings.setCapturePaused(false);
        env.settings.setIgnoredBundleIds({});
        env.settings.setShowCaptureToasts(true);
        selfWrite = -1;
        workspace.setFrontmost(editor());
        watcher.reset();
        keys.stop();
        watcher = makeWatcher();
        watcher->start();
        env.toasts.clear();
        env.recognition.requests.clear();
        captures.clear();

        if (c.before) c.before(*this);
        copy(c.content);

        const auto rows = history();
        if (!c.kind) {
            EXPECT_TRUE(rows.empty());
            EXPECT_TRUE(env.toasts.empty());
            EXPECT_TRUE(captures.empty());
            continue;
        }
        ASSERT_EQ(rows.size(), 1u);
        const core::ClipItem& clip = rows.front();
        EXPECT_EQ(clip.kind, *c.kind);
        EXPECT_EQ(clip.text, c.text);
        EXPECT_EQ(clip.sourceApp, c.sourceApp);
        EXPECT_EQ(clip.expiresAt.has_value(), c.expires);
        ASSERT_EQ(captures.size(), 1u);
        EXPECT_EQ(*captures[0].string("kind"), std::string(core::rawValue(*c.kind)));
        if (c.toastTitle) {
            ASSERT_EQ(env.toasts.size(), 1u);
            EXPECT_EQ(env.toasts[0].title, *c.toastTitle);
            EXPECT_EQ(env.toasts[0].subtitle, c.toastSubtitle);
            EXPECT_EQ(env.toasts[0].imagePath, clip.imagePath);
        } else {
            EXPECT_TRUE(env.toasts.empty());
        }
        if (c.kind == ClipKind::image) {
            ASSERT_TRUE(clip.imagePath);
            const std::filesystem::path file(*clip.imagePath);
            EXPECT_EQ(file.parent_path(), env.store.imagesDirectory());
            EXPECT_EQ(file.extension(), c.extension);
            EXPECT_EQ(file.filename().string().rfind("clip-", 0), 0u);
            EXPECT_TRUE(std::filesystem::is_regular_file(file));
            // GIFs are never recognised; PNG images are, once stored.
            EXPECT_EQ(env.recognition.requests.size(), c.extension == ".png" ? 1u : 0u);
            if (c.extension == ".png") {
                EXPECT_FALSE(QImage(QString::fromStdString(*clip.imagePath)).isNull());
            }
        } else {
            EXPECT_TRUE(env.recognition.requests.empty());
        }
    }
}

TEST_F(WatcherFixture, PngBytesAreStoredAsTheyCame) {
    watcher->start();
    // A PNG with an extra text chunk a re-encode would drop.
    PasteboardBytes png = encodeImage("PNG");
    QImage tagged(4, 4, QImage::Format_ARGB32);
    tagged.fill(Qt::blue);
    tagged.setText("Comment", "kept");
    QByteArray raw;
    QBuffer buffer(&raw);
    buffer.open(QIODevice::WriteOnly);
    tagged.save(&buffer, "PNG", 9);
    png.assign(raw.begin(), raw.end());

    copy({{}, std::nullopt, {{std::string(types::png), png}}});
    const auto rows = history();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(testing::fileBytes(*rows[0].imagePath), png);
    // The copied GIF file is a new file in the images folder, with the same bytes.
    const auto gif = env.folder.path() / "Anim.gif";
    testing::writeFile(gif, kGifBytes);
    copy({{gif.string()}, std::nullopt, {}});
    const auto after = history();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_NE(*after[0].imagePath, gif.string());
    EXPECT_EQ(testing::fileBytes(*after[0].imagePath), kGifBytes);
}

TEST_F(WatcherFixture, PollCapturesWithoutTheSignalButNeverWhatWasThereAtStart) {
    // On the pasteboard before the watcher existed: never captured.
    pasteboard.simulateForeignWrite({{}, "before launch", {}});
    watcher = makeWatcher();
    watcher->start();
    env.scheduler.advance(0.9);
    EXPECT_TRUE(history().empty());

    // Just after the tick at 0.9 s: the next one, at 1.2 s, takes it.
    pasteboard.simulateForeignWrite({{}, "polled", {}});
    env.scheduler.advance(0.29);
    EXPECT_TRUE(history().empty());
    env.scheduler.advance(0.02);
    ASSERT_EQ(history().size(), 1u);
    EXPECT_EQ(history()[0].text, "polled");
}

TEST_F(WatcherFixture, SkippedChangeIsNeverCapturedLater) {
    watcher->start();
    env.settings.setCapturePaused(true);
    copy({{}, "while paused", {}});
    env.settings.setCapturePaused(false);
    watcher->pasteboardDidChange();
    env.scheduler.advance(5.0);
    EXPECT_TRUE(history().empty());

    // The terminal's late copy key does not revive a skipped change either.
    workspace.setFrontmost(terminal());
    copy({{}, "menu copy", {}});
    keys.press(platform::Key::c, platform::kControl);
    env.scheduler.advance(5.0);
    EXPECT_TRUE(history().empty());
}

TEST_F(WatcherFixture, OwnWriteRecordedAfterTheSignalIsStillSkipped) {
    watcher->start();
    // The signal fires inside the write, before the writer records its change count; the
    // queued check runs only after that.
    pasteboard.writeString("pasted by us");
    watcher->pasteboardDidChange();
    selfWrite = pasteboard.changeCount();
    env.scheduler.runPending();
    env.scheduler.advance(1.0);
    EXPECT_TRUE(history().empty());
}

TEST_F(WatcherFixture, CopiesInQuickSuccessionAreEachStored) {
    watcher->start();
    for (int i = 0; i < 5; ++i) {
        copy({{}, "copy " + std::to_string(i), {}});
        env.scheduler.advance(0.02);
    }
    const auto rows = history();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows.front().text, "copy 4");
    EXPECT_EQ(rows.back().text, "copy 0");
    // Several signals before the check runs queue one check, which reads the content once.
    const std::size_t readsBefore = pasteboard.contentRequests().size();
    pasteboard.simulateForeignWrite({{}, "burst", {}});
    watcher->pasteboardDidChange();
    watcher->pasteboardDidChange();
    env.scheduler.runPending();
    EXPECT_EQ(pasteboard.contentRequests().size(), readsBefore + 1);
    EXPECT_EQ(history().front().text, "burst");
}

// Content that comes after the change: the change and its source are taken when it is seen,
// the clip when the content arrives, in the order of the copies, even when a later copy is
// made while an earlier owner is still sending.
TEST_F(WatcherFixture, ContentArrivingLaterIsCapturedInTheOrderOfTheCopies) {
    watcher->start();
    pasteboard.holdReads(true);
    copy({{}, "slow owner's text", {}});
    EXPECT_EQ(watcher->pendingReads(), 1);
    EXPECT_TRUE(history().empty());
    workspace.setFrontmost(RunningApp{"Browser", "org.example.Browser", 300, 3});
    copy({{}, "copied meanwhile", {}});
    EXPECT_EQ(watcher->pendingReads(), 2);

    ASSERT_TRUE(pasteboard.answerRead());
    env.scheduler.runPending();
    ASSERT_EQ(history().size(), 1u);
    EXPECT_EQ(history()[0].text, "slow owner's text");
    EXPECT_EQ(history()[0].sourceApp, "Editor");
    ASSERT_TRUE(pasteboard.answerRead());
    env.scheduler.runPending();
    ASSERT_EQ(history().size(), 2u);
    EXPECT_EQ(history()[0].text, "copied meanwhile");
    EXPECT_EQ(history()[0].sourceApp, "Browser");
    EXPECT_EQ(watcher->pendingReads(), 0);
}

// Between a change and its content: capture paused, an owner that never sends, a password
// manager's marker. Nothing is stored, and the copy after each is.
TEST_F(WatcherFixture, ContentThatMustNotOrCannotBeKeptStoresNothing) {
    watcher->start();
    pasteboard.holdReads(true);
    Content marked{{}, "hunter2", {{std::string(types::concealed), {}}}};
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"paused meanwhile",
         [&] {
             copy({{}, "paused meanwhile", {}});
             env.settings.setCapturePaused(true);
             pasteboard.answerRead();
             env.scheduler.runPending();
             env.settings.setCapturePaused(false);
         }},
        {"owner gone",
         [&] {
             copy({{}, "never sent", {}});
             pasteboard.answerRead(/*ownerGone=*/true);
             env.scheduler.runPending();
         }},
        {"marked",
         [&] {
             copy(marked);
             pasteboard.answerRead();
             env.scheduler.runPending();
         }},
    };
    std::size_t stored = 0;
    for (const auto& [name, run] : cases) {
        SCOPED_TRACE(name);
        run();
        EXPECT_EQ(history().size(), stored);
        copy({{}, std::string("after ") + name, {}});
        pasteboard.answerRead();
        env.scheduler.runPending();
        ASSERT_EQ(history().size(), ++stored);
        EXPECT_EQ(history()[0].text, std::string("after ") + name);
    }
    // A marked copy reads its types only.
    EXPECT_FALSE(pasteboard.contentRequests().back().readMarked);
}

TEST_F(WatcherFixture, RepeatedCopyStillAnnouncesWithThePreviewOfTheCopy) {
    watcher->start();
    copy({{}, "same", {}});
    copy({{}, "same", {}});
    EXPECT_EQ(history().size(), 1u);
    EXPECT_EQ(env.toasts.size(), 2u);
    ASSERT_EQ(captures.size(), 2u);
    EXPECT_EQ(*captures[1].string("preview"), "same");

    // Cut to 28 characters with line feeds as spaces.
    copy({{}, "  copied one\nwith a second line that is long", {}});
    EXPECT_EQ(*captures.back().string("preview"), "copied one with a second lin");
}

TEST_F(WatcherFixture, CapturedPreviewNamesTheClipJustCapturedNotThePinnedHead) {
    watcher->start();
    // A pinned clip and a snippet head the list, as the tour's sample greeting does.
    auto pinned = env.store.insert("pinned one", ClipKind::text);
    ASSERT_TRUE(pinned);
    env.store.setPinned(pinned->id, true);
    env.store.createSnippet(
        {.name = "Sample greeting", .text = "Hello from Quorvel", .keyword = std::string(":hi")});
    copy({{}, "fresh", {}});
    watcher->reload("zzz");  // a search in force that the copy does not match
    copy({{}, "second", {}});
    copy({{}, "second", {}});  // refreshed, not stored again
    copy({{}, std::nullopt, {{std::string(types::png), encodeImage("PNG")}}});
    ASSERT_EQ(captures.size(), 4u);
    EXPECT_EQ(*captures[0].string("preview"), "fresh");
    EXPECT_EQ(*captures[1].string("preview"), "second");
    EXPECT_EQ(*captures[2].string("preview"), "second");
    EXPECT_EQ(*captures[3].string("preview"), "\U0001F5BC Image");
    EXPECT_EQ(watcher->items().size(), 0u);
}

TEST_F(WatcherFixture, RecognisedTextIsWrittenBackWithTheSearchInForce) {
    watcher->start();
    copy({{}, std::nullopt, {{std::string(types::png), encodeImage("PNG")}}});
    copy({{}, std::nullopt, {{std::string(types::png), encodeImage("PNG", Qt::green)}}});
    ASSERT_EQ(env.recognition.requests.size(), 2u);
    const auto rows = history();

    watcher->reload("invoice");
    // rows[0] is the newer image, the second request.
    env.recognition.requests[1].completion("Invoice 42");
    EXPECT_EQ(env.store.clip(rows[0].id)->text, "Invoice 42");
    ASSERT_EQ(watcher->items().size(), 1u);
    EXPECT_EQ(watcher->lastSearch(), "invoice");

    // An empty result changes nothing; a result after the watcher is gone is dropped.
    env.recognition.requests[0].completion("");
    EXPECT_EQ(env.store.clip(rows[1].id)->text, "");
    watcher.reset();
    env.recognition.requests[0].completion("late text");
    EXPECT_EQ(env.store.clip(rows[1].id)->text, "");
}

TEST_F(WatcherFixture, SweepRemovesExpiredSecretsAndRefreshesTheList) {
    watcher->start();
    copy({{}, "482913", {}});
    copy({{}, "ordinary", {}});
    ASSERT_EQ(watcher->items().size(), 2u);
    int refreshes = 0;
    QObject::connect(watcher.get(), &ClipboardWatcher::itemsChanged, [&] { ++refreshes; });
    env.scheduler.advance(59.0);
    EXPECT_EQ(refreshes, 0);
    env.scheduler.advance(11.0);
    EXPECT_EQ(refreshes, 1);
    ASSERT_EQ(watcher->items().size(), 1u);
    EXPECT_EQ(watcher->items()[0].text, "ordinary");

    // Age retention runs at each sweep.
    env.settings.setRetentionDays(1);
    env.clock.advance(2 * 86400.0);
    env.scheduler.advance(10.0);
    EXPECT_TRUE(history().empty());
}

TEST_F(WatcherFixture, StartLoadsTheHistoryAndTodaysCount) {
    env.store.insert("older", ClipKind::text);
    env.store.insert("newer", ClipKind::text);
    watcher->start();
    ASSERT_EQ(watcher->items().size(), 2u);
    EXPECT_EQ(watcher->items()[0].text, "newer");
    EXPECT_EQ(watcher->capturedToday(), 2);
    EXPECT_EQ(watcher->lastSearch(), "");
    EXPECT_TRUE(keys.isRunning());
}

}  // namespace
}  // namespace app
