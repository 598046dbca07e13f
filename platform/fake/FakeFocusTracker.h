#pragma once
// Scripted focus for tests: the test says which element has the focus and where its caret is.
// Nothing is reported while stopped, as the real tracker knows nothing then. Also a scripted
// SecureInputProbe for the monitor's tests.
//
// Identity types; main thread only.

#include <optional>

#include "platform/FocusTracker.h"
#include "platform/SecureInputProbe.h"

namespace platform::fake {

class FakeFocusTracker final : public FocusTracker {
public:
    bool start() override {
        running_ = available_;
        return running_;
    }
    void stop() override { running_ = false; }
    bool isRunning() const override { return running_; }
    std::optional<FocusedElement> focused() const override {
        return running_ ? focused_ : std::nullopt;
    }
    std::optional<ScreenRect> caretBounds() override {
        return running_ && focused_ ? caret_ : std::nullopt;
    }

    // --- test controls ---
    void setAvailable(bool available) { available_ = available; }
    void setFocused(std::optional<FocusedElement> element) { focused_ = std::move(element); }
    void setCaret(std::optional<ScreenRect> caret) { caret_ = caret; }

private:
    bool available_ = true;
    bool running_ = false;
    std::optional<FocusedElement> focused_;
    std::optional<ScreenRect> caret_;
};

class FakeSecureInputProbe final : public SecureInputProbe {
public:
    SecureInputState current() override {
        ++calls_;
        return state_;
    }
    void set(SecureInputState state) { state_ = std::move(state); }
    int calls() const { return calls_; }

private:
    SecureInputState state_;
    int calls_ = 0;
};

}  // namespace platform::fake
