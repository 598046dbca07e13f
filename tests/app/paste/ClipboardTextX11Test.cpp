// "{clipboard}" against a clipboard owner that never answers, on a private X server: the
// expansion returns after the pasteboard's one bounded wait, and later expansions of the same
// content do not ask the owner again.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>

#include <atomic>
#include <memory>
#include <thread>

#include "app/paste/ClipboardText.h"
#include "core/Placeholders.h"
#include "platform/x11/QtScheduler.h"
#include "platform/x11/X11Pasteboard.h"
#include "tests/support/QtEnvironment.h"
#include "tests/support/Wait.h"

namespace {

using testsupport::HelperProcess;

auto* const gEnv = testsupport::addQtX11Environment<QGuiApplication>();

TEST(ClipboardTextX11, AHungOwnerCostsThePasteboardsOneBoundedWait) {
    if (!gEnv->display->ok()) GTEST_SKIP() << gEnv->display->error();
    platform::x11::X11Pasteboard pasteboard;  // waits one second for an owner
    platform::x11::QtScheduler scheduler;
    app::ClipboardText text(pasteboard, scheduler);
    core::Placeholders::clipboardProvider = [&text] { return text.read(); };

    HelperProcess helper;
    ASSERT_TRUE(helper.ok());
    const auto before = pasteboard.changeCount();
    ASSERT_EQ(helper.command("clip-hang text/plain " + HelperProcess::hex("never")), "ok");
    ASSERT_TRUE(testsupport::waitUntil([&] { return pasteboard.changeCount() != before; },
                                       "the hung owner's write"));

    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(core::Placeholders::expand("[{clipboard}]"), "[]");
    // The pasteboard's bound is one second; a read through Qt's clipboard waits five per try.
    EXPECT_LT(timer.elapsed(), 4000);
    EXPECT_TRUE(pasteboard.ownerUnresponsive());
    // Only the pasteboard's probe asked the owner; the expansion itself never did.
    EXPECT_EQ(helper.nextEvent(10.0), "request-ignored");

    // A second expansion of the same content, and one asked from another thread, ask nobody.
    EXPECT_EQ(core::Placeholders::expand("[{clipboard}]"), "[]");
    std::atomic<bool> done{false};
    std::string fromWorker = "unset";
    std::thread worker([&] {
        fromWorker = core::Placeholders::expand("<{clipboard}>");
        done = true;
    });
    EXPECT_TRUE(
        testsupport::waitUntil([&] { return done.load(); }, "the read from another thread"));
    worker.join();
    EXPECT_EQ(fromWorker, "<>");
    EXPECT_EQ(helper.nextEvent(0.5), std::nullopt);
    core::Placeholders::clipboardProvider = nullptr;
}

// "{clipboard}" of an owner that lists its text at once and sends it two seconds later, while the
// capture's read of the same change is under way: the text is prepared off the main thread,
// which runs on meanwhile, and is then at hand in full, the owner asked once.
TEST(ClipboardTextX11, ASlowOwnersTextIsPreparedWhileTheMainThreadRunsOn) {
    if (!gEnv->display->ok()) GTEST_SKIP() << gEnv->display->error();
    platform::x11::X11Pasteboard pasteboard;
    platform::x11::QtScheduler scheduler;
    app::ClipboardText text(pasteboard, scheduler);

    HelperProcess helper;
    ASSERT_TRUE(helper.ok());
    const auto before = pasteboard.changeCount();
    ASSERT_EQ(helper.command("clip-slow 2000 text/plain " + HelperProcess::hex("late text")), "ok");
    ASSERT_TRUE(testsupport::waitUntil([&] { return pasteboard.changeCount() != before; },
                                       "the slow owner's write"));

    // The capture's read of the change is under way when the expansion asks.
    bool captured = false;
    pasteboard.readContent({}, scheduler, [&](platform::PasteboardContent content) {
        EXPECT_EQ(content.text, "late text");
        captured = true;
    });
    bool prepared = false;
    text.prepare([&] {
        EXPECT_TRUE(captured) << "answered in the order asked";
        prepared = true;
    });
    bool posted = false;
    QTimer::singleShot(0, [&] { posted = true; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return posted; }, "work posted meanwhile"));
    EXPECT_FALSE(prepared) << "the text came before the main loop ran";
    ASSERT_TRUE(testsupport::waitUntil([&] { return prepared; }, "the prepared text"));
    core::Placeholders::clipboardProvider = [&text] { return text.read(); };
    EXPECT_EQ(core::Placeholders::expand("[{clipboard}]"), "[late text]");
    // And for the pasteboard's own readers. The owner was asked for its text once in all.
    EXPECT_EQ(pasteboard.readString(), "late text");
    EXPECT_EQ(helper.nextEvent(1.0), "request-delayed");
    EXPECT_EQ(helper.nextEvent(0.5), std::nullopt);
    core::Placeholders::clipboardProvider = nullptr;
}

}  // namespace
