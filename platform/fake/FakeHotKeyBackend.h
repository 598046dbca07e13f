#pragma once
// In-memory HotKeyBackend for tests. The test plays the other applications (holdByOtherApp)
// and the user (press). A press is delivered synchronously to the press handler, once, when
// this program holds the combination; a combination held by another application never reaches
// us. Identity type; main thread only.

#include <optional>
#include <vector>

#include "platform/HotKeyBackend.h"

namespace platform::fake {

class FakeHotKeyBackend : public HotKeyBackend {
public:
    struct Claim {
        KeyCombo combo;
        HotKeyId id;
        bool operator==(const Claim&) const = default;
    };

    FakeHotKeyBackend() = default;
    FakeHotKeyBackend(const FakeHotKeyBackend&) = delete;
    FakeHotKeyBackend& operator=(const FakeHotKeyBackend&) = delete;

    void setPressHandler(PressHandler handler) override {
        handler_ = std::move(handler);
        ++handlerSets_;
    }
    HotKeyRegistration registerHotKey(KeyCombo combo, HotKeyId id) override;

    // --- Test controls -------------------------------------------------------------------------
    // Another application holds `combo`: our registration of it reports already taken.
    void holdByOtherApp(KeyCombo combo) { othersHold_.push_back(combo); }
    // The next registration fails with this error number (not "already taken").
    void failNextRegistration(int errorCode) { nextError_ = errorCode; }

    // The user presses `combo`; true when it reached our press handler.
    bool press(KeyCombo combo);
    // A press event that carries `id`, whatever was registered (as a stray event would).
    void pressId(HotKeyId id);

    const std::vector<Claim>& claims() const { return claims_; }  // successful, in order
    int registrationCount() const { return registrations_; }      // all attempts
    int handlerSets() const { return handlerSets_; }              // setPressHandler calls

private:
    PressHandler handler_;
    std::vector<KeyCombo> othersHold_;
    std::vector<Claim> claims_;
    std::optional<int> nextError_;
    int registrations_ = 0;
    int handlerSets_ = 0;
};

}  // namespace platform::fake
