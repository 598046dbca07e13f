#pragma once
// In-memory KeyMonitor for tests: the test plays the user and scripts the stream. Delivery is
// synchronous (the handler runs inside the call that makes the event), which keeps tests free of
// event loops; the filtering rules are the real ones: nothing is delivered while stopped, keys
// and modifier changes are dropped while one of our own windows has the keyboard, and
// injected events are dropped.
//
// Identity type; main thread only, like the interface.

#include <string_view>
#include <vector>

#include "platform/KeyMonitor.h"

namespace platform::fake {

class FakeKeyMonitor : public KeyMonitor {
public:
    FakeKeyMonitor() = default;
    FakeKeyMonitor(const FakeKeyMonitor&) = delete;
    FakeKeyMonitor& operator=(const FakeKeyMonitor&) = delete;

    void setHandler(Handler handler) override { handler_ = std::move(handler); }
    bool start() override;
    void stop() override { running_ = false; }
    bool isRunning() const override { return running_; }

    // --- Test controls -------------------------------------------------------------------------
    // When false, start() fails as it does without a display.
    void setAvailable(bool available) { available_ = available; }
    int startCount() const { return startCount_; }
    // While set, keys and modifier changes count as typed into our own windows.
    void setOwnWindowHasKeyboard(bool ownWindow) { ownWindow_ = ownWindow; }

    // Delivers one event as the user made it; false when it was filtered out.
    bool deliver(const KeyMonitorEvent& event);
    // Delivers `event` as if it came from synthetic input (always dropped).
    bool deliverInjected(const KeyMonitorEvent& event);
    // Delivers all events in order.
    void deliver(const std::vector<KeyMonitorEvent>& events);

    // Event builders with the characters the real keyboard gives.
    // One key-down per grapheme cluster of `text`, each carrying that cluster (Shift held for
    // upper-case letters, as a keyboard would report them).
    static std::vector<KeyMonitorEvent> typing(std::string_view text);
    // A named key with modifiers: letters type their letter (upper case with Shift or Caps Lock,
    // the control character with Ctrl), digits their digit, Return "\r", Tab "\t", Space " ",
    // Backspace "\b", Escape "\x1b", forward Delete "\x7f" (a function key), arrows nothing.
    static KeyMonitorEvent keyDown(Key key, Modifiers modifiers = 0);
    // A key that is not in the named set: its characters, optionally a function key.
    static KeyMonitorEvent otherKey(std::string characters, Modifiers modifiers = 0,
                                    bool functionKey = false);
    static KeyMonitorEvent modifiersChanged(Modifiers modifiers);
    static KeyMonitorEvent mousePress(int button = 1);

    // Conveniences: deliver the built events.
    void type(std::string_view text) { deliver(typing(text)); }
    void press(Key key, Modifiers modifiers = 0) { deliver(keyDown(key, modifiers)); }
    void changeModifiers(Modifiers modifiers) { deliver(modifiersChanged(modifiers)); }
    void click(int button = 1) { deliver(mousePress(button)); }

private:
    Handler handler_;
    bool available_ = true;
    bool running_ = false;
    bool ownWindow_ = false;
    int startCount_ = 0;
};

}  // namespace platform::fake
