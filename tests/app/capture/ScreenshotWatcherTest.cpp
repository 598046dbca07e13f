#include "app/capture/ScreenshotWatcher.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/Log.h"
#include "platform/fake/FakeDirectoryWatcher.h"
#include "platform/x11/InotifyDirectoryWatcher.h"
#include "platform/x11/QtScheduler.h"
#include "tests/app/capture/CaptureFixture.h"

namespace app {
namespace {

namespace fs = std::filesystem;

const std::vector<std::uint8_t> kShot = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 1, 2, 3};

double birthTime(const fs::path& path) {
    struct statx info {};
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_MTIME, &info) !=
        0) {
        return 0;
    }
    const auto& stamp = (info.stx_mask & STATX_BTIME) ? info.stx_btime : info.stx_mtime;
    return static_cast<double>(stamp.tv_sec) + stamp.tv_nsec / 1e9;
}

// Files get the kernel's coarse time: make sure files created from now on carry a time later
// than `after`.
void passTimestamp(const fs::path& folder, double after) {
    const fs::path probe = folder / ".probe";
    for (;;) {
        testing::writeFile(probe, {1});
        const double stamp = birthTime(probe);
        fs::remove(probe);
        if (stamp > after) return;
    }
}

struct ScreenshotFixture : ::testing::Test {
    testing::CaptureEnvironment env;
    platform::fake::FakeDirectoryWatcher folderWatch;
    fs::path shots = env.folder.path() / "Screenshots";
    std::unique_ptr<ScreenshotWatcher> watcher;
    int captures = 0;
    std::vector<std::string> logLines;

    ScreenshotFixture() {
        fs::create_directories(shots);
        base::setLogSink([this](std::string_view line) { logLines.emplace_back(line); });
        watcher = make([this] { return shots; });
    }
    ~ScreenshotFixture() override { base::setLogSink(nullptr); }

    std::unique_ptr<ScreenshotWatcher> make(std::function<fs::path()> directory) {
        ScreenshotWatcher::Hooks hooks;
        hooks.recognizeText = env.recognition.hook();
        hooks.showToast = env.toastHook();
        hooks.directory = std::move(directory);
        auto made = std::make_unique<ScreenshotWatcher>(
            ScreenshotWatcher::Services{folderWatch, env.scheduler, env.store, env.settings,
                                        env.clock},
            std::move(hooks));
        made->onCapture = [this] { ++captures; };
        return made;
    }

    // Starts with every file that exists now counting as older than the start.
    void startAfterExistingFiles() {
        double newest = 0;
        for (const auto& entry : fs::directory_iterator(shots)) {
            newest = std::max(newest, birthTime(entry.path()));
        }
        env.clock.set(std::max(newest, 1.0) + ScreenshotWatcher::kTimestampSlack);
        watcher->start();
        passTimestamp(shots, env.clock.now());
    }

    std::vector<core::ClipItem> history() { return env.store.fetchHistory(100); }
};

TEST_F(ScreenshotFixture, ScanTakesOnlyNewCompleteScreenshotFiles) {
    testing::writeFile(shots / "Screenshot before start.png", kShot);
    startAfterExistingFiles();
    ASSERT_TRUE(folderWatch.isWatching());
    EXPECT_EQ(folderWatch.path(), shots.string());

    struct Case {
        const char* name;
        bool taken;
    };
    const std::vector<Case> cases = {
        {"Screenshot from 2026-01-02.png", true}, {"Screenshot UPPER.PNG", true},
        {"screenshot lower.jpeg", true},          {"Screenshot photo.jpg", true},
        {"Screenshot plan.heic", true},           {"Holiday.png", false},
        {"Screenshot anim.gif", false},           {"Screenshot doc.pdf", false},
        {".Screenshot hidden.png", false},
    };
    for (const Case& c : cases) testing::writeFile(shots / c.name, kShot);
    fs::create_directory(shots / "Screenshot folder.png");
    // A pipe would block a reader that opened it: skipped, never opened.
    ASSERT_EQ(::mkfifo((shots / "Screenshot pipe.png").c_str(), 0600), 0);
    fs::create_symlink(shots / "Screenshot from 2026-01-02.png", shots / "Screenshot link.png");
    testing::writeFile(shots / "Screenshot empty.png", {});
    testing::writeFile(shots / "Screenshot writing.png", kShot);
    folderWatch.setBeingWritten("Screenshot writing.png", true);

    ASSERT_TRUE(folderWatch.fire());
    std::set<std::string> expected;
    for (const Case& c : cases) {
        if (c.taken) expected.insert(c.name);
    }
    EXPECT_EQ(watcher->processed(), expected);

    const auto rows = history();
    ASSERT_EQ(rows.size(), expected.size());
    for (const auto& clip : rows) {
        EXPECT_EQ(clip.kind, core::ClipKind::image);
        EXPECT_EQ(clip.sourceApp, "Screenshot");
        EXPECT_EQ(clip.sourceBundleId, std::nullopt);
        EXPECT_EQ(clip.text, "");
        const fs::path copy(*clip.imagePath);
        EXPECT_EQ(copy.parent_path(), env.store.imagesDirectory());
        EXPECT_EQ(copy.filename().string().rfind("shot-", 0), 0u);
        EXPECT_EQ(testing::fileBytes(copy), kShot);
    }
    // The upper-case extension is kept on the copy.
    EXPECT_EQ(
        std::count_if(rows.begin(), rows.end(),
                      [](const auto& c) { return fs::path(*c.imagePath).extension() == ".PNG"; }),
        1);
    ASSERT_EQ(env.toasts.size(), expected.size());
    EXPECT_EQ(env.toasts[0].title, "Screenshot captured");
    EXPECT_EQ(env.toasts[0].subtitle, "In your stowbox — reading text…");
    EXPECT_EQ(captures, static_cast<int>(expected.size()));

    // The file being written and the empty one are taken once complete, by a later scan.
    folderWatch.setBeingWritten("Screenshot writing.png", false);
    testing::writeFile(shots / "Screenshot empty.png", kShot);
    env.scheduler.advance(0.4);
    EXPECT_EQ(watcher->processed().count("Screenshot writing.png"), 1u);
    EXPECT_EQ(watcher->processed().count("Screenshot empty.png"), 1u);
    EXPECT_EQ(watcher->processed().count("Screenshot before start.png"), 0u);
    EXPECT_EQ(watcher->processed().count("Screenshot link.png"), 0u);
}

TEST_F(ScreenshotFixture, RescansAtFourTenthsAndOneAndAHalfSeconds) {
    startAfterExistingFiles();
    folderWatch.fire();
    testing::writeFile(shots / "Screenshot a.png", kShot);
    env.scheduler.advance(0.39);
    EXPECT_TRUE(history().empty());
    env.scheduler.advance(0.02);
    EXPECT_EQ(history().size(), 1u);
    testing::writeFile(shots / "Screenshot b.png", kShot);
    env.scheduler.advance(1.0);
    EXPECT_EQ(history().size(), 1u);
    env.scheduler.advance(0.1);
    EXPECT_EQ(history().size(), 2u);
    env.scheduler.advance(10.0);
    testing::writeFile(shots / "Screenshot c.png", kShot);
    env.scheduler.advance(10.0);
    EXPECT_EQ(history().size(), 2u);
}

TEST_F(ScreenshotFixture, PausedCaptureTakesTheFileAtTheNextScanAfterThePause) {
    startAfterExistingFiles();
    env.settings.setCapturePaused(true);
    testing::writeFile(shots / "Screenshot paused.png", kShot);
    folderWatch.fire();
    env.scheduler.advance(2.0);
    EXPECT_TRUE(history().empty());
    env.settings.setCapturePaused(false);
    folderWatch.fire();
    EXPECT_EQ(history().size(), 1u);
}

TEST_F(ScreenshotFixture, TakenNamesAreNeverTakenAgainEvenAfterRestart) {
    startAfterExistingFiles();
    testing::writeFile(shots / "Screenshot same.png", kShot);
    folderWatch.fire();
    ASSERT_EQ(history().size(), 1u);
    // The user deletes it and a new screenshot gets the same name.
    fs::remove(shots / "Screenshot same.png");
    startAfterExistingFiles();
    testing::writeFile(shots / "Screenshot same.png", kShot);
    folderWatch.fire();
    EXPECT_EQ(history().size(), 1u);
}

TEST_F(ScreenshotFixture, FilesSavedWhileStoppedOrBeforeRestartAreNeverTaken) {
    startAfterExistingFiles();
    watcher->stop();
    EXPECT_FALSE(watcher->isRunning());
    testing::writeFile(shots / "Screenshot while stopped.png", kShot);
    startAfterExistingFiles();
    folderWatch.fire();
    testing::writeFile(shots / "Screenshot after.png", kShot);
    folderWatch.fire();
    ASSERT_EQ(watcher->processed(), std::set<std::string>{"Screenshot after.png"});
}

TEST_F(ScreenshotFixture, FailedCopyIsNeverRetried) {
    startAfterExistingFiles();
    // The images folder is a plain file for a moment, so no copy can be made there.
    const fs::path images = env.store.imagesDirectory();
    fs::rename(images, env.folder.path() / "images-away");
    testing::writeFile(images, {0});
    testing::writeFile(shots / "Screenshot lost.png", kShot);
    folderWatch.fire();
    EXPECT_TRUE(history().empty());
    EXPECT_EQ(watcher->processed().count("Screenshot lost.png"), 1u);
    fs::remove(images);
    fs::rename(env.folder.path() / "images-away", images);
    folderWatch.fire();
    env.scheduler.advance(2.0);
    EXPECT_TRUE(history().empty());
    EXPECT_TRUE(env.toasts.empty());
}

TEST_F(ScreenshotFixture, RecognisedTextIsWrittenBackAndAnnounced) {
    startAfterExistingFiles();
    testing::writeFile(shots / "Screenshot text.png", kShot);
    testing::writeFile(shots / "Screenshot blank.png", kShot);
    folderWatch.fire();
    ASSERT_EQ(env.recognition.requests.size(), 2u);
    EXPECT_EQ(captures, 2);
    env.recognition.requests[0].completion("Quarterly numbers");
    env.recognition.requests[1].completion("");
    EXPECT_EQ(captures, 3);
    int withText = 0;
    for (const auto& clip : history()) withText += clip.text == "Quarterly numbers";
    EXPECT_EQ(withText, 1);
}

TEST_F(ScreenshotFixture, MissingFolderLogsAndStaysStopped) {
    watcher = make([this] { return env.folder.path() / "nowhere"; });
    watcher->start();
    EXPECT_FALSE(watcher->isRunning());
    ASSERT_FALSE(logLines.empty());
    EXPECT_EQ(logLines.back(), "Quorvel: cannot watch screenshot folder " +
                                   (env.folder.path() / "nowhere").string());

    watcher = make([this] { return shots; });
    watcher->start();
    EXPECT_EQ(logLines.back(), "Quorvel: watching screenshot folder " + shots.string());
}

TEST_F(ScreenshotFixture, ScansListTheFolderAsItIsNow) {
    const fs::path other = env.folder.path() / "Elsewhere";
    fs::create_directories(other);
    fs::path current = shots;
    watcher = make([&current] { return current; });
    startAfterExistingFiles();
    // The folder setting moves while watching: the old folder's events list the new one.
    current = other;
    testing::writeFile(other / "Screenshot moved.png", kShot);
    testing::writeFile(shots / "Screenshot old place.png", kShot);
    folderWatch.fire();
    EXPECT_EQ(watcher->processed(), std::set<std::string>{"Screenshot moved.png"});
}

TEST(ScreenshotFolder, PicturesScreenshotsThenPicturesThenDesktop) {
    testing::TempFolder home;
    const fs::path config = home.path() / "config";
    fs::create_directories(config);
    {
        std::ofstream dirs(config / "user-dirs.dirs");
        dirs << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n";
    }
    testing::ScopedEnv homeEnv("HOME", home.path().string());
    testing::ScopedEnv configEnv("XDG_CONFIG_HOME", config.string());

    EXPECT_EQ(ScreenshotWatcher::defaultDirectory(), home.path() / "Schreibtisch");
    fs::create_directories(home.path() / "Bilder");
    EXPECT_EQ(ScreenshotWatcher::defaultDirectory(), home.path() / "Bilder");
    fs::create_directories(home.path() / "Bilder" / "Screenshots");
    EXPECT_EQ(ScreenshotWatcher::defaultDirectory(), home.path() / "Bilder" / "Screenshots");
}

// The watcher over the real inotify backend and the Qt event loop: a screenshot tool that
// writes its file slowly gets it taken once, complete.
TEST(ScreenshotWatcherInotify, SlowlyWrittenFileIsTakenOnceComplete) {
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    testing::TempFolder folder;
    const fs::path shots = folder.path() / "shots";
    fs::create_directories(shots);
    core::ClipStore store(folder.path() / "data", base::Clock::system());
    base::DefaultsStore defaults(folder.path() / "defaults.json");
    platform::fake::FakeLoginItems loginItems;
    AppSettings settings(defaults, store, loginItems);
    platform::x11::QtScheduler scheduler;
    platform::x11::InotifyDirectoryWatcher inotify;

    ScreenshotWatcher::Hooks hooks;
    hooks.directory = [&] { return shots; };
    ScreenshotWatcher watcher({inotify, scheduler, store, settings, base::Clock::system()},
                              std::move(hooks));
    int captures = 0;
    watcher.onCapture = [&] { ++captures; };
    watcher.start();
    ASSERT_TRUE(watcher.isRunning());

    std::vector<std::uint8_t> body(256 * 1024);
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<std::uint8_t>(i * 7);
    const fs::path file = shots / "Screenshot slow.png";
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    // Write in pieces, letting the event loop (and every rescan it schedules) run in between.
    const std::size_t piece = body.size() / 8;
    for (std::size_t offset = 0; offset < body.size(); offset += piece) {
        ASSERT_EQ(::write(fd, body.data() + offset, piece), static_cast<ssize_t>(piece));
        QTest::qWait(250);
        EXPECT_EQ(captures, 0);
    }
    ::close(fd);
    EXPECT_TRUE(QTest::qWaitFor([&] { return captures == 1; }, 30000));
    const auto rows = store.fetchHistory(10);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(testing::fileBytes(*rows[0].imagePath), body);
    // The later rescans take nothing more.
    QTest::qWait(1700);
    EXPECT_EQ(store.fetchHistory(10).size(), 1u);
}

}  // namespace
}  // namespace app
