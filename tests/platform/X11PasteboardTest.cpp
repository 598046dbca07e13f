// The pasteboard against the real X11 clipboard: another client (the helper process) owns the
// clipboard with text, PNG, a URI list and the password-manager marker; our pasteboard sees each
// change once, maps the formats to the program's types and reads each one. Our own writes are
// counted once and read back as written; a hung owner costs one bounded wait, not one per read.

#include "platform/x11/X11Pasteboard.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#include "tests/platform/PasteboardContract.h"
#include "tests/support/QtEnvironment.h"
#include "tests/support/Wait.h"

namespace {

namespace Types = platform::PasteboardTypes;
using platform::PasteboardBytes;
using platform::x11::X11Pasteboard;
using testsupport::HelperProcess;
using testsupport::XvfbDisplay;

// How long an owner may take to answer before it counts as hung: generous where the owner is
// expected to answer, so that a loaded machine does not turn a slow answer into a missed one.
constexpr double kPatient = 5.0;

auto* const env = testsupport::addQtX11Environment<QGuiApplication>();

bool contains(const std::vector<std::string>& list, std::string_view item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

PasteboardBytes bytes(const std::string& s) {
    return PasteboardBytes(s.begin(), s.end());
}

std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class X11PasteboardTest : public testing::Test {
protected:
    void SetUp() override {
        if (!env->display->ok()) GTEST_SKIP() << env->display->error();
        helper = std::make_unique<HelperProcess>();
        ASSERT_TRUE(helper->ok());
        dir = std::filesystem::temp_directory_path() / ("quorvel-pb-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        // The next test starts from a quiet clipboard: the helper's ownership ends now, and its
        // announcement is taken here rather than in the next test.
        if (helper && helper->ok()) {
            bool changed = false;
            QObject context;
            QObject::connect(QGuiApplication::clipboard(), &QClipboard::changed, &context,
                             [&] { changed = true; });
            if (helper->command("clear-clip") == "ok")
                testsupport::waitUntil([&] { return changed; }, "changed");
        }
        helper.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // The helper takes the clipboard; returns once our count has moved.
    void foreignCopy(X11Pasteboard& pb,
                     const std::vector<std::pair<std::string, std::string>>& formats) {
        auto before = pb.changeCount();
        ASSERT_TRUE(helper->ownClipboard(formats));
        ASSERT_TRUE(testsupport::waitUntil([&] { return pb.changeCount() != before; },
                                           "pb.changeCount() != before"));
    }

    std::string pngFile(const std::string& name) {
        QImage image(4, 3, QImage::Format_RGB32);
        image.fill(Qt::red);
        auto path = (dir / name).string();
        EXPECT_TRUE(image.save(QString::fromStdString(path), "PNG"));
        return path;
    }

    std::unique_ptr<HelperProcess> helper;
    std::filesystem::path dir;
};

TEST_F(X11PasteboardTest, SeesEachForeignChangeOnceAndReadsEachType) {
    X11Pasteboard pb(kPatient);
    const std::string png = readFile(pngFile("foreign.png"));
    const std::string text = "Grüße, 世界 😀\nline two";
    const auto start = pb.changeCount();

    foreignCopy(pb, {{"text/plain", text}});
    EXPECT_EQ(pb.readString(), text);
    EXPECT_EQ(pb.types(), (std::vector<std::string>{std::string(Types::string)}));

    foreignCopy(pb, {{"image/png", png}});
    auto types = pb.types();
    EXPECT_TRUE(contains(types, Types::png));
    EXPECT_FALSE(contains(types, Types::string));
    EXPECT_EQ(pb.readData(Types::png), bytes(png));
    EXPECT_EQ(pb.readData(Types::gif), std::nullopt);
    EXPECT_EQ(pb.readString(), std::nullopt);

    // A file manager's copy: local files as file URLs; a web link in the same list is left out.
    foreignCopy(pb,
                {{"text/uri-list",
                  "file:///tmp/a%20b.txt\r\nhttps://example.org/x\r\nfile:///tmp/%C3%BC.png\r\n"},
                 {"x-special/gnome-copied-files", "copy\nfile:///tmp/a%20b.txt"}});
    EXPECT_EQ(pb.readFilePaths(), (std::vector<std::string>{"/tmp/a b.txt", "/tmp/ü.png"}));
    EXPECT_TRUE(contains(pb.types(), Types::fileURL));
    // As text ("{clipboard}"), the decoded paths, not the URIs Qt would make the text.
    EXPECT_EQ(pb.readString(), "/tmp/a b.txt\n/tmp/ü.png");

    // A password manager's copy carries its marker.
    foreignCopy(pb, {{"text/plain", "hunter2"}, {"x-kde-passwordManagerHint", "secret"}});
    types = pb.types();
    EXPECT_TRUE(contains(types, Types::concealed));
    EXPECT_TRUE(contains(types, Types::string));
    for (const char* protocol : {"TARGETS", "TIMESTAMP", "MULTIPLE", "SAVE_TARGETS",
                                 "application/x-qt-image", "UTF8_STRING"})
        EXPECT_FALSE(contains(types, protocol)) << protocol;

    // Four writes, four changes: none counted twice, none missed.
    EXPECT_EQ(pb.changeCount(), start + 4);
}

TEST_F(X11PasteboardTest, OnlyGnomeFileListAndOtherImageFormatsMap) {
    X11Pasteboard pb(kPatient);
    foreignCopy(pb, {{"x-special/gnome-copied-files", "cut\nfile:///srv/report.pdf"},
                     {"image/bmp", "BMdata"},
                     {"text/html", "<b>x</b>"}});
    EXPECT_EQ(pb.readFilePaths(), (std::vector<std::string>{"/srv/report.pdf"}));
    auto types = pb.types();
    EXPECT_TRUE(contains(types, Types::fileURL));
    EXPECT_TRUE(contains(types, Types::tiff));  // BMP goes the TIFF way
    EXPECT_TRUE(contains(types, "text/html"));
    EXPECT_EQ(pb.readData(Types::tiff), bytes("BMdata"));
    EXPECT_EQ(pb.readData("text/html"), bytes("<b>x</b>"));
}

TEST_F(X11PasteboardTest, OwnWritesCountOnceAndReadBack) {
    X11Pasteboard pb(kPatient);
    const auto start = pb.changeCount();
    contract::expectOwnWritesRoundTrip(pb, dir, pngFile("own.png"));
    if (HasFatalFailure()) return;

    // The events our own writes cause afterwards add nothing: the next foreign copy is the next
    // count.
    QCoreApplication::processEvents();
    foreignCopy(pb, {{"text/plain", "after"}});
    EXPECT_EQ(pb.changeCount(), start + 7);
    EXPECT_EQ(pb.readString(), "after");
}

// What another program (xclip) reads from us, while our event loop serves the selection.
std::string otherProgramReads(const QString& selection, const QString& target) {
    QProcess xclip;
    xclip.start("xclip", {"-o", "-selection", selection, "-t", target});
    if (!xclip.waitForStarted(5000)) return "(xclip is not installed)";
    QElapsedTimer timer;
    timer.start();
    while (xclip.state() != QProcess::NotRunning && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return xclip.readAllStandardOutput().toStdString();
}

// A file list pasted as text (a terminal, a text field) is its paths, not file:// URIs; the
// primary selection carries its own text and leaves the clipboard and its count alone.
TEST_F(X11PasteboardTest, OtherProgramsReadFilesAsPathsAndThePrimarySelection) {
    X11Pasteboard pb(kPatient);
    ASSERT_TRUE(pb.writeFilePaths({"/tmp/a b.txt", "/tmp/\u00fc.png"}));
    EXPECT_EQ(otherProgramReads("clipboard", "UTF8_STRING"), "/tmp/a b.txt\n/tmp/\u00fc.png");
    EXPECT_EQ(otherProgramReads("clipboard", "text/uri-list"),
              "file:///tmp/a%20b.txt\r\nfile:///tmp/%C3%BC.png\r\n");

    const auto count = pb.changeCount();
    ASSERT_TRUE(pb.writePrimaryString("echo \u2713"));
    EXPECT_EQ(otherProgramReads("primary", "UTF8_STRING"), "echo \u2713");
    EXPECT_EQ(pb.changeCount(), count);
    EXPECT_EQ(pb.readFilePaths(), (std::vector<std::string>{"/tmp/a b.txt", "/tmp/\u00fc.png"}));
}

TEST_F(X11PasteboardTest, OwnerQuittingEmptiesTheClipboard) {
    X11Pasteboard pb(kPatient);
    foreignCopy(pb, {{"text/plain", "short-lived"}});
    auto before = pb.changeCount();
    helper->quit();
    ASSERT_TRUE(testsupport::waitUntil([&] { return pb.changeCount() != before; },
                                       "pb.changeCount() != before"));
    EXPECT_EQ(pb.changeCount(), before + 1);
    EXPECT_TRUE(pb.types().empty());
    EXPECT_EQ(pb.readString(), std::nullopt);
}

TEST_F(X11PasteboardTest, AnEarlierOwnerQuittingAfterOurWriteChangesNothing) {
    X11Pasteboard pb(kPatient);
    foreignCopy(pb, {{"text/plain", "theirs"}});
    // The owner is on its way out while we write.
    helper->command("quit", 0.05);
    ASSERT_TRUE(pb.writeString("ours"));
    const auto own = pb.changeCount();
    helper->quit();
    // Whatever the server says about the old owner's end arrives now; the content stays ours.
    testsupport::settle(std::chrono::milliseconds(600));
    EXPECT_EQ(pb.changeCount(), own);
    EXPECT_EQ(pb.readString(), "ours");
}

// Another program copies, and we write before Qt has heard of it: Qt claims with an older time
// and the server refuses. The write fails, the copy is there to read, and later copies count.
// Qt itself goes on believing it owns the clipboard, which made every later change pass for a
// late notice (capture stopped until our next write).
TEST_F(X11PasteboardTest, AWriteThatLosesToACopyElsewhereFailsAndLaterCopiesCount) {
    X11Pasteboard pb(kPatient);
    foreignCopy(pb, {{"text/plain", "first"}});
    ASSERT_TRUE(helper->ownClipboard({{"text/plain", "theirs"}}));  // our loop does not run
    const auto before = pb.changeCount();
    EXPECT_FALSE(pb.writeString("ours"));
    EXPECT_EQ(pb.changeCount(), before);
    // The copy's own notice counts it.
    ASSERT_TRUE(testsupport::waitUntil([&] { return pb.changeCount() != before; },
                                       "pb.changeCount() != before"));
    EXPECT_EQ(pb.changeCount(), before + 1);
    EXPECT_EQ(pb.readString(), "theirs");

    foreignCopy(pb, {{"text/plain", "later"}});
    EXPECT_EQ(pb.readString(), "later");

    // Our next write takes the clipboard as usual.
    EXPECT_TRUE(pb.writeString("ours again"));
    EXPECT_EQ(pb.readString(), "ours again");
}

// The same race on the primary selection, which a terminal's Shift+Insert pastes: a refused
// write says so, and once Qt has heard of the other selection our write takes.
TEST_F(X11PasteboardTest, APrimaryWriteThatLosesToASelectionElsewhereFails) {
    X11Pasteboard pb(kPatient);
    foreignCopy(pb, {{"text/plain", "first"}});
    ASSERT_EQ(helper->command("primary text/plain " + HelperProcess::hex("selected")), "ok");
    EXPECT_FALSE(pb.writePrimaryString("ours"));
    testsupport::settle(std::chrono::milliseconds(300));
    EXPECT_TRUE(pb.writePrimaryString("ours"));
}

// We hold the clipboard; another program copies and quits before Qt has heard of either. Qt
// finds no owner when it learns of its loss and goes on believing it holds the clipboard; what
// follows still counts.
TEST_F(X11PasteboardTest, AnOwnerThatCameAndWentUnheardLeavesLaterCopiesCounting) {
    X11Pasteboard pb(kPatient);
    ASSERT_TRUE(pb.writeString("ours"));
    const auto own = pb.changeCount();
    ASSERT_TRUE(helper->ownClipboard({{"text/plain", "brief"}}));  // our loop does not run
    helper->quit();
    helper = std::make_unique<HelperProcess>();
    ASSERT_TRUE(helper->ok());
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return pb.changeCount() != own; }, "pb.changeCount() != own"));
    EXPECT_TRUE(pb.types().empty());

    foreignCopy(pb, {{"text/plain", "later"}});
    EXPECT_EQ(pb.readString(), "later");
}

TEST_F(X11PasteboardTest, HungOwnerCostsOneBoundedWaitPerChange) {
    X11Pasteboard pb;  // the default patience of one second
    auto before = pb.changeCount();
    ASSERT_EQ(helper->command("clip-hang text/plain " + HelperProcess::hex("never")), "ok");
    ASSERT_TRUE(testsupport::waitUntil([&] { return pb.changeCount() != before; },
                                       "pb.changeCount() != before"));

    EXPECT_TRUE(pb.types().empty());  // one short wait for the owner
    EXPECT_TRUE(pb.ownerUnresponsive());
    // The one question the owner left unanswered was our probe's; Qt never asked.
    EXPECT_EQ(helper->nextEvent(10.0), "request-ignored");
    // Later reads of the same change do not ask the owner again.
    EXPECT_EQ(pb.readString(), std::nullopt);
    EXPECT_EQ(pb.readData(Types::png), std::nullopt);
    EXPECT_TRUE(pb.readFilePaths().empty());
    EXPECT_TRUE(pb.types().empty());
    EXPECT_EQ(helper->nextEvent(0.5), std::nullopt);

    // The next change is read normally again.
    foreignCopy(pb, {{"text/plain", "answering again"}});
    EXPECT_FALSE(pb.ownerUnresponsive());
    EXPECT_EQ(pb.readString(), "answering again");
}

}  // namespace
