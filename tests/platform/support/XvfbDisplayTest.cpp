// The X11 test support itself: a private display comes up, the helper answers on it, and two
// helpers contend for the clipboard as two applications would.

#include "tests/platform/support/XvfbDisplay.h"

#include <cstdlib>

#include <gtest/gtest.h>

namespace {

using testsupport::HelperProcess;
using testsupport::XvfbDisplay;

TEST(XvfbDisplay, SetsDisplayForTheProcessAndRestoresIt) {
    const char* before = std::getenv("DISPLAY");
    std::string saved = before ? before : "";
    {
        XvfbDisplay display;
        if (!display.ok()) GTEST_SKIP() << display.error();
        ASSERT_NE(std::getenv("DISPLAY"), nullptr);
        EXPECT_EQ(display.name(), std::getenv("DISPLAY"));
        EXPECT_FALSE(display.hasWindowManager());
    }
    const char* after = std::getenv("DISPLAY");
    EXPECT_EQ(saved, after ? after : "");
}

TEST(XvfbDisplay, HelperShowsWindowUnderWindowManager) {
    XvfbDisplay display({.windowManager = true});
    if (!display.ok()) GTEST_SKIP() << display.error();
    EXPECT_TRUE(display.hasWindowManager());
    HelperProcess helper;
    ASSERT_TRUE(helper.ok());
    EXPECT_NE(helper.showWindow("probe", "Probe", "Probe window ✓"), 0u);
    EXPECT_EQ(helper.command("pid"), "ok " + std::to_string(helper.pid()));
    EXPECT_EQ(helper.command("no-such-command"), "err unknown command");
}

TEST(XvfbDisplay, SecondClipboardOwnerTakesItFromTheFirst) {
    XvfbDisplay display;
    if (!display.ok()) GTEST_SKIP() << display.error();
    HelperProcess first;
    HelperProcess second;
    ASSERT_TRUE(first.ok() && second.ok());
    ASSERT_TRUE(first.ownClipboard({{"text/plain", "one"}}));
    ASSERT_TRUE(second.ownClipboard({{"text/plain", "two"}}));
    EXPECT_EQ(first.nextEvent(), "clip-lost");
}

TEST(XvfbDisplay, HexRoundTrip) {
    std::string bytes("\x00\x7f\x80\xff text", 9);
    EXPECT_EQ(HelperProcess::unhex(HelperProcess::hex(bytes)), bytes);
}

}  // namespace
