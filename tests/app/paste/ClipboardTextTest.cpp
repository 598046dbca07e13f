// The "{clipboard}" source over a scripted pasteboard: plain text only, read on the main thread
// directly and for other threads through the main scheduler, never hanging either.

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "app/paste/ClipboardText.h"
#include "core/Placeholders.h"
#include "platform/fake/FakePasteboard.h"
#include "platform/fake/FakeScheduler.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using platform::fake::FakePasteboard;

struct ClipboardTextTest : ::testing::Test {
    FakePasteboard pasteboard;
    platform::fake::FakeScheduler scheduler;
    ClipboardText text{pasteboard, scheduler, 10s};

    void copy(std::string value) {
        FakePasteboard::Content content;
        content.text = std::move(value);
        pasteboard.simulateForeignWrite(content);
    }
};

TEST_F(ClipboardTextTest, PlainTextOnlyThroughThePlaceholder) {
    copy("héllo");
    core::Placeholders::clipboardProvider = [this] { return text.read(); };
    EXPECT_EQ(core::Placeholders::expand("[{clipboard}]"), "[héllo]");

    // An image and no text gives the empty string.
    FakePasteboard::Content image;
    image.data = {{std::string(platform::PasteboardTypes::png), FakePasteboard::bytes("PNG")}};
    pasteboard.simulateForeignWrite(image);
    EXPECT_EQ(core::Placeholders::expand("[{clipboard}]"), "[]");

    // A file copy gives its paths, one a line, never file:// URIs.
    pasteboard.simulateForeignWrite({.filePaths = {"/tmp/a b.txt", "/tmp/ü.txt"}});
    EXPECT_EQ(core::Placeholders::expand("[{clipboard}]"), "[/tmp/a b.txt\n/tmp/ü.txt]");
    core::Placeholders::clipboardProvider = nullptr;
    EXPECT_EQ(scheduler.pendingCount(), 0u);  // the main thread reads directly
}

TEST_F(ClipboardTextTest, OtherThreadsAreAnsweredOnTheMainThreadOrGetEmptyInTime) {
    copy("from the main thread");
    std::string seen;
    std::atomic<bool> answered{false};
    std::thread worker([&] {
        seen = text.read();
        answered = true;
    });
    // Plays the main thread's event loop until the worker has its answer.
    while (!answered) {
        scheduler.runPending();
        std::this_thread::sleep_for(1ms);
    }
    worker.join();
    EXPECT_EQ(seen, "from the main thread");

    // A main thread that never turns (busy, or waiting on this very thread) yields "" after the
    // timeout, not a hang; the late request then finds its answer discarded.
    ClipboardText impatient{pasteboard, scheduler, 50ms};
    std::string blocked = "unset";
    std::thread waiting([&] { blocked = impatient.read(); });
    waiting.join();
    EXPECT_EQ(blocked, "");
    scheduler.runPending();
}

// What an expansion prepared comes from the owner's answer, read off the main thread; it stands
// until the count moves, and a password manager's copy still gives its text.
TEST_F(ClipboardTextTest, PreparedTextStandsUntilTheCountMoves) {
    copy("slow text");
    pasteboard.holdReads(true);
    bool done = false;
    text.prepare([&] { done = true; });
    scheduler.runPending();
    EXPECT_FALSE(done) << "the owner has not answered yet";
    ASSERT_TRUE(pasteboard.answerRead());
    scheduler.runPending();
    EXPECT_TRUE(done);
    const int reads = pasteboard.readCount();
    EXPECT_EQ(text.read(), "slow text");
    EXPECT_EQ(pasteboard.readCount(), reads) << "answered from what was prepared";

    // An owner that sent nothing in time: empty for that change, the next change reads anew.
    copy("never sent");
    text.prepare({});
    ASSERT_TRUE(pasteboard.answerRead(/*ownerGone=*/true));
    scheduler.runPending();
    EXPECT_EQ(text.read(), "");
    copy("next");
    EXPECT_EQ(text.read(), "next");

    // An owner still silent when the bound is up: the expansion goes on with the empty text,
    // and the text that comes after all stands for its change.
    copy("very late");
    int calls = 0;
    text.prepare([&] { ++calls; });
    scheduler.advance(ClipboardText::kPrepareBound);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(text.read(), "");
    ASSERT_TRUE(pasteboard.answerRead());
    scheduler.runPending();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(text.read(), "very late");

    pasteboard.holdReads(false);
    FakePasteboard::Content secret;
    secret.text = "hunter2";
    secret.data = {{std::string(platform::PasteboardTypes::concealed), {}}};
    pasteboard.simulateForeignWrite(secret);
    text.prepare({});
    scheduler.runPending();
    EXPECT_EQ(text.read(), "hunter2");
}

}  // namespace
}  // namespace app
