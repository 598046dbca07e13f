// The XTest key sender against a real X server: text in any script arrives in a test window
// exactly, presses carry their modifiers, and keys the user still holds do not leak into them.

#include "platform/x11/X11KeySender.h"

#include <future>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/platform/KeySenderContract.h"
#include "tests/platform/X11Input.h"
#include "tests/platform/support/XvfbDisplay.h"

namespace {

using platform::Key;
using platform::KeyScript;
using platform::KeyStep;
using testsupport::HelperProcess;

constexpr unsigned long kControlL = 0xffe3;

class X11KeySenderTest : public testing::Test {
public:
    std::string receivedText(std::size_t expectedBytes) { return received(expectedBytes); }

protected:
    void SetUp() override {
        if (!display_.ok()) GTEST_SKIP() << display_.error();
        helper_ = std::make_unique<HelperProcess>();
        ASSERT_TRUE(helper_->ok());
        window_ = helper_->showWindow("target", "Target", "Target");
        ASSERT_NE(window_, 0u);
        input_ = std::make_unique<testsupport::X11Input>();
        ASSERT_TRUE(input_->ok());
        input_->focus(window_);
        ASSERT_TRUE(input_->waitForFocus(window_));
    }

    // Sends the script and waits until the sender has finished it.
    void sendAndWait(platform::KeySender& sender, KeyScript script) {
        std::promise<void> done;
        sender.send(std::move(script), [&] { done.set_value(); });
        ASSERT_EQ(done.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    }

    // The text of the key presses the window received, until `expected` bytes arrived or the
    // events stop.
    std::string received(std::size_t expectedBytes) {
        std::string text;
        while (text.size() < expectedBytes) {
            auto event = helper_->nextEvent(3.0);
            if (!event) break;
            if (event->rfind("key ", 0) == 0) text += HelperProcess::unhex(event->substr(4));
        }
        // Anything more would be a duplicate or a stray key.
        while (auto extra = helper_->nextEvent(0.3)) {
            if (extra->rfind("key ", 0) == 0) text += HelperProcess::unhex(extra->substr(4));
        }
        return text;
    }

    testsupport::XvfbDisplay display_;
    std::unique_ptr<HelperProcess> helper_;
    std::unique_ptr<testsupport::X11Input> input_;
    std::uint32_t window_ = 0;
};

TEST_F(X11KeySenderTest, IsTrustedWhereTheDisplayHasXTest) {
    platform::x11::X11KeySender sender;
    EXPECT_TRUE(sender.isTrusted());
}

TEST_F(X11KeySenderTest, TypesTextInAnyScriptExactly) {
    struct Case {
        const char* name;
        std::string text;
        std::string arrives;  // the toolkit reports Return as "\r"
    };
    const Case cases[] = {
        {"latin", "Hello, World! ~`|{}", "Hello, World! ~`|{}"},
        {"accents and cyrillic", "Grüße, café — привет мир", "Grüße, café — привет мир"},
        {"cjk and narrow no-break space", "日本語のテキスト 5:46\u202FPM",
         "日本語のテキスト 5:46\u202FPM"},
        {"emoji beyond the basic plane", "ok 😀👍🏽🇩🇪 done",
         "ok 😀👍🏽🇩🇪 done"},
        // More distinct characters than one key-map change carries.
        {"long with many distinct characters",
         "The quick brown fox jumps over the lazy dog 0123456789 ÀÉÎÕÜ",
         "The quick brown fox jumps over the lazy dog 0123456789 ÀÉÎÕÜ"},
        {"line breaks and tabs", "a\nb\tc\r\nd", "a\rb\tc\rd"},
        {"control characters dropped", std::string("x\x01y\x7fz"), "xyz"},
    };
    platform::x11::X11KeySender sender;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sendAndWait(sender, {KeyStep::type(c.text)});
        EXPECT_EQ(received(c.arrives.size()), c.arrives);
    }
}

TEST_F(X11KeySenderTest, PressesKeysWithModifiersInScriptOrder) {
    platform::x11::X11KeySender sender;
    sendAndWait(sender,
                {KeyStep::press({Key::a, platform::kShift}), KeyStep::press(Key::b),
                 KeyStep::pause(std::chrono::microseconds(2000)), KeyStep::press(Key::deleteKey),
                 KeyStep::type("é"), KeyStep::press(Key::returnKey), KeyStep::press(Key::digit2)});
    EXPECT_EQ(received(6), "Ab\bé\r2");
}

TEST_F(X11KeySenderTest, ScriptsSentTogetherDoNotInterleave) {
    platform::x11::X11KeySender sender;
    std::promise<void> done;
    sender.send({KeyStep::type("first "), KeyStep::pause(std::chrono::microseconds(20000)),
                 KeyStep::type("one ")});
    sender.send({KeyStep::type("second")}, [&] { done.set_value(); });
    ASSERT_EQ(done.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(received(16), "first one second");
}

TEST_F(X11KeySenderTest, ModifierTheUserHoldsIsReleasedFirst) {
    const unsigned control = input_->keycode(kControlL);
    ASSERT_NE(control, 0u);
    input_->userKey(control, true);  // still held from the hot key that started the paste
    platform::x11::X11KeySender sender;
    sendAndWait(sender, {KeyStep::type("hi"), KeyStep::press(Key::c)});
    // Held Ctrl would have made them Ctrl+H, Ctrl+I and Ctrl+C.
    EXPECT_EQ(received(3), "hic");
    input_->userKey(control, false);
}

TEST_F(X11KeySenderTest, CapsLockLeavesTheTextAsWrittenAndStaysOn) {
    constexpr unsigned long kCapsLock = 0xffe5;
    const unsigned caps = input_->keycode(kCapsLock);
    ASSERT_NE(caps, 0u);
    input_->userTap(caps);
    platform::x11::X11KeySender sender;
    sendAndWait(sender, {KeyStep::type("aB1! éÉ ßж")});
    EXPECT_EQ(received(14), "aB1! éÉ ßж");
    // The user's own keys are capitals again.
    input_->userTap(input_->keycode('x'));
    EXPECT_EQ(received(1), "X");
    input_->userTap(caps);
}

TEST_F(X11KeySenderTest, LentKeycodesGoBackEmptyAndOthersChangesAreKept) {
    constexpr unsigned long kCheck = 0x01002713, kCross = 0x01002717;  // U+2713, U+2717
    platform::x11::X11KeySender sender;
    sendAndWait(sender, {KeyStep::type("✓✗")});
    EXPECT_EQ(received(6), "✓✗");
    const unsigned check = input_->keycode(kCheck);
    const unsigned cross = input_->keycode(kCross);
    ASSERT_NE(check, 0u);
    ASSERT_NE(cross, 0u);

    // Another program gives one of those keycodes a key of its own.
    input_->setKeysym(check, 'q');
    sendAndWait(sender, {KeyStep::type("✓")});
    EXPECT_EQ(received(3), "✓");

    // Idle, the sender empties what it lent, and leaves the other program's key alone.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (input_->keysymAt(cross) != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(input_->keysymAt(cross), 0u);
    EXPECT_EQ(input_->keysymAt(check), static_cast<unsigned long>('q'));
    EXPECT_EQ(input_->keycode(kCheck), 0u);
}

// The helper window reports each key's text; Return's is a carriage return.
struct X11KeySenderWorld : contract::KeySenderWorld {
    explicit X11KeySenderWorld(X11KeySenderTest& test) : test(test) {}
    X11KeySenderTest& test;
    platform::x11::X11KeySender keys;
    platform::KeySender& sender() override { return keys; }
    std::string received(std::size_t expectedBytes) override {
        std::string text = test.receivedText(expectedBytes);
        for (char& c : text) {
            if (c == '\r') c = '\n';
        }
        return text;
    }
};

TEST_F(X11KeySenderTest, KeepsTheKeySenderContract) {
    X11KeySenderWorld world(*this);
    contract::expectKeySenderContract(world);
}

TEST(X11KeySenderWithoutDisplay, IsUntrustedAndStillCompletes) {
    platform::x11::X11KeySender sender(":none-such");
    EXPECT_FALSE(sender.isTrusted());
    bool completed = false;
    sender.send({KeyStep::type("x")}, [&] { completed = true; });
    EXPECT_TRUE(completed);
}

}  // namespace
