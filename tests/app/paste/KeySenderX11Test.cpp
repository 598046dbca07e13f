// The XTest key sender typing long mixed texts into a plain-text editor of another process (a
// Qt widget application under a window manager, which reads the key map again on every change
// notice and may fall behind the keys): every text arrives exactly, also when the user taps a
// key of the physical keyboard in the middle of one.

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <QGuiApplication>

#include "platform/x11/X11KeySender.h"
#include "tests/app/support/TextWindow.h"
#include "tests/platform/X11Input.h"
#include "tests/platform/support/MixedText.h"
#include "tests/support/QtEnvironment.h"

namespace {

using testsupport::TextWindow;

auto* const env = testsupport::addQtX11Environment<QGuiApplication>({.windowManager = true});

class KeySenderX11Test : public ::testing::Test {
protected:
    // One editor for the whole suite: it starts in seconds.
    static void SetUpTestSuite() {
        if (!env->display->ok()) return;
        window = new TextWindow();
        input = new testsupport::X11Input();
    }
    static void TearDownTestSuite() {
        delete input;
        delete window;
        input = nullptr;
        window = nullptr;
    }
    void SetUp() override {
        if (!env->display->ok()) GTEST_SKIP() << env->display->error();
        ASSERT_TRUE(window->ok());
        ASSERT_TRUE(input->ok());
        input->focus(window->window());
        ASSERT_TRUE(input->waitForFocus(window->window()));
        ASSERT_TRUE(window->clear());
    }

    // Types `text` (with a tap of the user's 'z' after `userKeyAfterMs`, when given), waits
    // until the sender is done and the editor holds `expected` (when empty: until it holds as
    // many bytes as were typed and stops changing), and returns what it holds then.
    std::string typeAndRead(const std::string& text, const std::string& expected,
                            unsigned userKeyAfterMs = 0) {
        std::atomic<bool> done{false};
        sender.send({platform::KeyStep::type(text)}, [&done] { done = true; });
        if (userKeyAfterMs > 0) {
            TextWindow::pump(userKeyAfterMs / 1000.0);
            input->userTap(input->keycode('z'));
        }
        for (int i = 0; i < 3000 && !done; ++i) TextWindow::pump(0.01);
        if (!expected.empty()) {
            window->waitForText(expected, 5);
            return window->text().value_or("");
        }
        // A busy editor may still be behind the keys.
        const std::size_t typed = text.size() + (userKeyAfterMs > 0 ? 1 : 0);
        std::string now = window->text().value_or("");
        for (int i = 0; i < 50 && now.size() < typed; ++i) {
            TextWindow::pump(0.1);
            now = window->text().value_or("");
        }
        for (std::string before; before != now;) {
            before = now;
            TextWindow::pump(0.3);
            now = window->text().value_or("");
        }
        return now;
    }

    static inline TextWindow* window = nullptr;
    static inline testsupport::X11Input* input = nullptr;
    platform::x11::X11KeySender sender;
};

TEST_F(KeySenderX11Test, LongMixedTextsArriveExactly) {
    // More distinct characters than the map has empty keycodes, so keycodes are lent again.
    for (std::uint32_t seed = 1; seed <= 3; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        ASSERT_TRUE(window->clear());
        const testsupport::MixedText mixed = testsupport::mixedText(seed, 200);
        EXPECT_EQ(typeAndRead(mixed.text, mixed.text), mixed.text);
    }
}

TEST_F(KeySenderX11Test, UserKeyInTheMiddleOfATextLeavesItIntact) {
    const testsupport::MixedText mixed = testsupport::mixedText(7, 200);
    std::string arrived = typeAndRead(mixed.text, {}, 200);
    // The user's key lands somewhere in the text (in either case, should it meet our Shift).
    const auto userKeys =
        std::count_if(arrived.begin(), arrived.end(), [](char c) { return c == 'z' || c == 'Z'; });
    EXPECT_EQ(userKeys, 1);
    std::erase_if(arrived, [](char c) { return c == 'z' || c == 'Z'; });
    EXPECT_EQ(arrived, mixed.text);
}

// An editor that stops reading for a while in the middle of a text (a busy program, a loaded
// machine) reads the key map when it wakes: a keycode given another character meanwhile would
// type that one for the keys still waiting in its queue.
TEST_F(KeySenderX11Test, AnEditorThatStallsMidTextStillGetsEveryCharacter) {
    const long long editor = window->pid();
    ASSERT_GT(editor, 0);
    for (std::uint32_t seed = 11; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        ASSERT_TRUE(window->clear());
        const testsupport::MixedText mixed = testsupport::mixedText(seed, 200);
        std::atomic<bool> done{false};
        sender.send({platform::KeyStep::type(mixed.text)}, [&done] { done = true; });
        TextWindow::pump(0.05);
        ::kill(static_cast<pid_t>(editor), SIGSTOP);
        TextWindow::pump(0.8);
        ::kill(static_cast<pid_t>(editor), SIGCONT);
        for (int i = 0; i < 3000 && !done; ++i) TextWindow::pump(0.01);
        window->waitForText(mixed.text, 10);
        EXPECT_EQ(window->text().value_or(""), mixed.text);
    }
}

// Whether `actual` is `expected` (ASCII) with at most one character changed or missing.
bool atMostOneCharacterOff(const std::string& expected, const std::string& actual) {
    std::size_t head = 0;
    while (head < expected.size() && head < actual.size() && expected[head] == actual[head]) ++head;
    if (head == expected.size() && head == actual.size()) return true;
    const std::size_t skip = expected.size() == actual.size() ? 1 : 0;
    if (expected.size() != actual.size() + 1 - skip) return false;
    return expected.compare(head + 1, std::string::npos, actual, head + skip, std::string::npos) ==
           0;
}

TEST_F(KeySenderX11Test, ModifierTheUserPressesInTheMiddleDoesNotChangeTheText) {
    // Held from then on, Shift would make capitals of the text's own keys, Ctrl shortcuts. Only
    // the character going out at the very moment of the press may be caught by it.
    for (const unsigned long modifier : {0xffe1ul, 0xffe3ul}) {  // Shift_L, Control_L
        SCOPED_TRACE(modifier);
        ASSERT_TRUE(window->clear());
        const std::string text = "the quick brown fox jumps over the lazy dog, then naps. ";
        const unsigned code = input->keycode(modifier);
        std::atomic<bool> done{false};
        sender.send({platform::KeyStep::type(text + text)}, [&done] { done = true; });
        TextWindow::pump(0.1);
        input->userKey(code, true);
        for (int i = 0; i < 3000 && !done; ++i) TextWindow::pump(0.01);
        input->userKey(code, false);
        window->waitForText(text + text, 2);
        EXPECT_TRUE(atMostOneCharacterOff(text + text, window->text().value_or("")))
            << window->lastText();
    }
}

}  // namespace
