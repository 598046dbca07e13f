// The clipboard watcher against the real X11 clipboard: another process copies text, an image,
// a file list and a password marked by its manager; the rows that land in a temporary store are
// checked, and the program's own write is not captured again.

#include "app/capture/ClipboardWatcher.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/x11/QtScheduler.h"
#include "platform/x11/X11KeyMonitor.h"
#include "platform/x11/X11Pasteboard.h"
#include "platform/x11/X11Workspace.h"
#include "tests/app/capture/CaptureFixture.h"
#include "tests/support/QtEnvironment.h"

namespace app {
namespace {

using testsupport::HelperProcess;
using testsupport::XvfbDisplay;

auto* const x11 = testsupport::addQtX11Environment<QGuiApplication>();

struct RealCapture : ::testing::Test {
    std::unique_ptr<testing::TempFolder> folder;
    std::unique_ptr<core::ClipStore> store;
    std::unique_ptr<base::DefaultsStore> defaults;
    platform::fake::FakeLoginItems loginItems;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<platform::x11::X11Pasteboard> pasteboard;
    std::unique_ptr<platform::x11::X11Workspace> workspace;
    std::unique_ptr<platform::x11::X11KeyMonitor> keys;
    std::unique_ptr<platform::x11::QtScheduler> scheduler;
    std::unique_ptr<ClipboardWatcher> watcher;
    std::unique_ptr<HelperProcess> helper;
    std::int64_t selfWrite = -1;

    void SetUp() override {
        if (!x11->display->ok()) GTEST_SKIP() << x11->display->error();
        folder = std::make_unique<testing::TempFolder>();
        store = std::make_unique<core::ClipStore>(folder->path() / "data", base::Clock::system());
        defaults = std::make_unique<base::DefaultsStore>(folder->path() / "defaults.json");
        settings = std::make_unique<AppSettings>(*defaults, *store, loginItems);
        pasteboard = std::make_unique<platform::x11::X11Pasteboard>(5.0);
        workspace = std::make_unique<platform::x11::X11Workspace>();
        keys = std::make_unique<platform::x11::X11KeyMonitor>();
        scheduler = std::make_unique<platform::x11::QtScheduler>();
        ClipboardWatcher::Hooks hooks;
        hooks.selfWriteChangeCount = [this] { return selfWrite; };
        watcher = std::make_unique<ClipboardWatcher>(
            ClipboardWatcher::Services{*pasteboard, *workspace, *keys, *scheduler, *store,
                                       *settings, base::Clock::system()},
            std::move(hooks));
        ASSERT_TRUE(watcher->connectDesktopClipboard());
        watcher->start();
        helper = std::make_unique<HelperProcess>(x11->display->name());
        ASSERT_TRUE(helper->ok());
    }
    void TearDown() override {
        // The helper leaving gives up its clipboard; let that change arrive here, not in the
        // next test.
        const std::int64_t before = pasteboard ? pasteboard->changeCount() : 0;
        const bool helperOwned = helper && helperOwnsClipboard;
        helper.reset();
        if (helperOwned) {
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return pasteboard->changeCount() != before; }, 30000));
        }
        watcher.reset();
    }
    bool helperOwnsClipboard = false;

    // Copies in the helper and waits until the watcher has seen that change and its content.
    void foreignCopy(const std::vector<std::pair<std::string, std::string>>& formats) {
        const std::int64_t before = watcher->lastChangeCount();
        ASSERT_TRUE(helper->ownClipboard(formats));
        helperOwnsClipboard = true;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return watcher->lastChangeCount() != before && watcher->pendingReads() == 0; },
            30000));
    }

    std::vector<core::ClipItem> rows() { return store->fetchHistory(50); }

    // Owns the clipboard in xclip (kept in the foreground, serving until it is stopped) with
    // `target` read from `file`, or with `text` from its input when `file` is empty.
    bool xclipCopy(QProcess& owner, const QString& target, const QString& file,
                   const QByteArray& text = {}) {
        const QString xclip = QStandardPaths::findExecutable("xclip");
        if (xclip.isEmpty()) return false;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", QString::fromStdString(x11->display->name()));
        owner.setProcessEnvironment(environment);
        QStringList args{"-quiet", "-selection", "clipboard", "-t", target};
        if (!file.isEmpty()) args << "-i" << file;
        owner.start(xclip, args);
        if (!owner.waitForStarted()) return false;
        if (file.isEmpty()) {
            owner.write(text);
            owner.closeWriteChannel();
        }
        helperOwnsClipboard = false;
        return true;
    }

    // While the watcher waits for a copy's content: a timer on the main thread keeps firing,
    // and work posted to the main thread runs, before the content has come.
    void expectMainLoopRunsWhileTheReadIsPending() {
        ASSERT_EQ(watcher->pendingReads(), 1);
        int ticks = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (watcher->pendingReads() > 0) ++ticks;
        });
        timer.start(10);
        bool posted = false;
        QTimer::singleShot(0, [&] { posted = true; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return posted && ticks >= 3; }, 30000));
        EXPECT_EQ(watcher->pendingReads(), 1) << "the content came before the main loop ran";
    }
};

TEST_F(RealCapture, ForeignCopiesLandInTheStoreAndMarkedOnesDoNot) {
    foreignCopy({{"text/plain", "copied from another process"}});
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows()[0].kind, core::ClipKind::text);
    EXPECT_EQ(rows()[0].text, "copied from another process");

    QImage image(64, 32, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    foreignCopy({{"image/png", png.toStdString()}});
    ASSERT_EQ(rows().size(), 2u);
    EXPECT_EQ(rows()[0].kind, core::ClipKind::image);
    const auto stored = testing::fileBytes(*rows()[0].imagePath);
    EXPECT_EQ(std::string(stored.begin(), stored.end()), png.toStdString());

    const auto a = folder->path() / "report one.txt";
    const auto b = folder->path() / "b.txt";
    testing::writeFile(a, {'a'});
    testing::writeFile(b, {'b'});
    foreignCopy({{"text/uri-list", "file://" + folder->path().string() + "/report%20one.txt\r\n" +
                                       "file://" + b.string() + "\r\n"},
                 {"text/plain", "report one.txt"}});
    ASSERT_EQ(rows().size(), 3u);
    EXPECT_EQ(rows()[0].kind, core::ClipKind::file);
    EXPECT_EQ(rows()[0].text, a.string() + "\n" + b.string());

    foreignCopy({{"text/plain", "hunter2"}, {"x-kde-passwordManagerHint", "secret"}});
    EXPECT_EQ(rows().size(), 3u);
}

// A client that has just started copies at once, many times over: every copy is stored. In
// turn the program holds the clipboard when the client copies (as after a paste), so that the
// client's claim takes it from us, or writes right after the client's claim, before it has heard
// of it (a paste at the moment of a copy): the server refuses that write, the client's copy stays
// on the clipboard, and it and every later copy are stored.
TEST_F(RealCapture, FirstCopyOfAFreshClientIsCaptured) {
    helper.reset();
    for (int round = 0; round < 12; ++round) {
        const std::string text = "fresh client copy " + std::to_string(round);
        if (round % 3 == 1) {
            ASSERT_TRUE(pasteboard->writeString("ours " + std::to_string(round)));
            selfWrite = pasteboard->changeCount();
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return watcher->lastChangeCount() == selfWrite; }, 8000));
        }
        helper = std::make_unique<HelperProcess>(x11->display->name());
        ASSERT_TRUE(helper->ok());
        ASSERT_TRUE(helper->ownClipboard({{"text/plain", text}}));
        helperOwnsClipboard = true;
        if (round % 3 == 2) {
            // As the paste service does: only a write that took place is the program's own.
            const bool wrote = pasteboard->writeString("ours " + std::to_string(round));
            EXPECT_FALSE(wrote) << "round " << round;
            if (wrote) selfWrite = pasteboard->changeCount();
        }
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const auto history = rows();
                return !history.empty() && history[0].text == text;
            },
            8000))
            << "round " << round;
        const std::int64_t before = pasteboard->changeCount();
        helper.reset();
        helperOwnsClipboard = false;
        EXPECT_TRUE(QTest::qWaitFor([&] { return pasteboard->changeCount() != before; }, 30000));
    }
}

// A TIFF-only copy, as xclip makes it: decoded by Qt's TIFF reader and stored as PNG. Without
// the image-formats plugins the copy was dropped without a word.
TEST_F(RealCapture, ATiffCopiedByXclipIsStoredAsPng) {
    const QString xclip = QStandardPaths::findExecutable("xclip");
    if (xclip.isEmpty()) GTEST_SKIP() << "xclip is not installed (scripts/install-deps.sh)";
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(QColor(200, 80, 20));
    const QString tiff = QString::fromStdString((folder->path() / "copied.tiff").string());
    ASSERT_TRUE(image.save(tiff, "TIFF")) << "no TIFF writer: qt6-image-formats-plugins";

    const std::int64_t before = watcher->lastChangeCount();
    QProcess owner;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", QString::fromStdString(x11->display->name()));
    owner.setProcessEnvironment(environment);
    // -quiet keeps xclip in the foreground, serving the selection until it is stopped.
    owner.start(xclip, {"-quiet", "-selection", "clipboard", "-t", "image/tiff", "-i", tiff});
    ASSERT_TRUE(owner.waitForStarted());
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher->lastChangeCount() != before; }, 30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rows().empty(); }, 30000));
    const core::ClipItem clip = rows()[0];
    EXPECT_EQ(clip.kind, core::ClipKind::image);
    ASSERT_TRUE(clip.imagePath.has_value());
    const auto stored = testing::fileBytes(*clip.imagePath);
    ASSERT_GE(stored.size(), 8u);
    EXPECT_EQ(std::string(stored.begin(), stored.begin() + 4), "\x89PNG");
    QImage back;
    ASSERT_TRUE(back.load(QString::fromStdString(*clip.imagePath)));
    EXPECT_EQ(back.size(), image.size());
    owner.kill();
    owner.waitForFinished();
}

TEST_F(RealCapture, OwnWriteIsNotCapturedAgain) {
    const std::int64_t before = watcher->lastChangeCount();
    ASSERT_TRUE(pasteboard->writeString("written by us"));
    selfWrite = pasteboard->changeCount();
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher->lastChangeCount() != before; }, 30000));
    QTest::qWait(400);
    EXPECT_TRUE(rows().empty());

    // The next foreign copy is captured as usual.
    foreignCopy({{"text/plain", "theirs"}});
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows()[0].text, "theirs");
}

// Owners that answer TARGETS at once but send the text seconds later: each copy is stored when
// its text comes, and the main thread is never held up meanwhile (a read through Qt held it for
// as long as the owner took).
TEST_F(RealCapture, SlowOwnersAreStoredAndNeverHoldUpTheMainThread) {
    for (int delay : {2000, 8000}) {
        SCOPED_TRACE(delay);
        const std::string text = "sent after " + std::to_string(delay) + " ms";
        const std::int64_t before = watcher->lastChangeCount();
        ASSERT_EQ(helper->command("clip-slow " + std::to_string(delay) + " text/plain " +
                                  HelperProcess::hex(text)),
                  "ok");
        helperOwnsClipboard = true;
        ASSERT_TRUE(QTest::qWaitFor([&] { return watcher->lastChangeCount() != before; }, 30000));
        expectMainLoopRunsWhileTheReadIsPending();
        EXPECT_TRUE(rows().empty() || rows()[0].text != text);
        ASSERT_TRUE(QTest::qWaitFor([&] { return watcher->pendingReads() == 0; }, 30000));
        ASSERT_FALSE(rows().empty());
        EXPECT_EQ(rows()[0].text, text);
        EXPECT_EQ(rows()[0].kind, core::ClipKind::text);
    }
    EXPECT_EQ(rows().size(), 2u);
}

// An owner that lists its content and never sends it: nothing is stored, nothing waits for it,
// and the next copy, made in another program, is stored at once.
TEST_F(RealCapture, AHungOwnerStoresNothingAndTheNextCopyIsStored) {
    const std::int64_t before = watcher->lastChangeCount();
    ASSERT_EQ(helper->command("clip-slow -1 text/plain " + HelperProcess::hex("never sent")), "ok");
    helperOwnsClipboard = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher->lastChangeCount() != before; }, 30000));
    EXPECT_EQ(helper->nextEvent(10.0), "request-ignored");  // the text was asked for
    expectMainLoopRunsWhileTheReadIsPending();

    QProcess owner;
    if (!xclipCopy(owner, "UTF8_STRING", {}, "copied after the hung one"))
        GTEST_SKIP() << "xclip is not installed (scripts/install-deps.sh)";
    // Before the hung owner's bound is up: the read of its content ends when it loses the
    // clipboard.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !rows().empty(); }, 5000));
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows()[0].text, "copied after the hung one");
    EXPECT_EQ(watcher->pendingReads(), 0);
    owner.kill();
    owner.waitForFinished();
}

// An image of several megabytes comes in pieces (INCR): stored byte for byte.
TEST_F(RealCapture, ALargeImageComesInPiecesAndIsStoredAsItCame) {
    QImage image(900, 700, QImage::Format_RGB32);
    std::uint32_t seed = 12345;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            line[x] = 0xff000000u | (seed >> 8);
        }
    }
    const QString file = QString::fromStdString((folder->path() / "large.png").string());
    ASSERT_TRUE(image.save(file, "PNG"));
    const auto png = testing::fileBytes(file.toStdString());
    ASSERT_GT(png.size(), 1024u * 1024u);

    const std::int64_t before = watcher->lastChangeCount();
    QProcess owner;
    if (!xclipCopy(owner, "image/png", file))
        GTEST_SKIP() << "xclip is not installed (scripts/install-deps.sh)";
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return watcher->lastChangeCount() != before && watcher->pendingReads() == 0; },
        30000));
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows()[0].kind, core::ClipKind::image);
    ASSERT_TRUE(rows()[0].imagePath.has_value());
    EXPECT_TRUE(testing::fileBytes(*rows()[0].imagePath) == png);
    owner.kill();
    owner.waitForFinished();
}

}  // namespace
}  // namespace app
