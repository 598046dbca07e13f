#include "platform/fake/FakeHotKeyBackend.h"

#include <algorithm>

namespace platform::fake {

namespace {
// The X error number the real backend reports for a grab another client holds.
constexpr int kAlreadyTakenError = 10;
}  // namespace

HotKeyRegistration FakeHotKeyBackend::registerHotKey(KeyCombo combo, HotKeyId id) {
    ++registrations_;
    if (nextError_) {
        const int error = *nextError_;
        nextError_.reset();
        return {HotKeyStatus::failed, error, 0};
    }
    const bool takenByOther =
        std::find(othersHold_.begin(), othersHold_.end(), combo) != othersHold_.end();
    const bool takenByUs = std::any_of(claims_.begin(), claims_.end(),
                                       [&](const Claim& claim) { return claim.combo == combo; });
    if (takenByOther || takenByUs) return {HotKeyStatus::alreadyTaken, kAlreadyTakenError, 0};
    claims_.push_back({combo, id});
    return {HotKeyStatus::ok, 0, static_cast<std::uint64_t>(claims_.size())};
}

bool FakeHotKeyBackend::press(KeyCombo combo) {
    auto claim = std::find_if(claims_.begin(), claims_.end(),
                              [&](const Claim& c) { return c.combo == combo; });
    if (claim == claims_.end()) return false;
    const HotKeyId id = claim->id;
    if (handler_) {
        PressHandler handler = handler_;
        handler(id);
    }
    return true;
}

void FakeHotKeyBackend::pressId(HotKeyId id) {
    if (handler_) {
        PressHandler handler = handler_;
        handler(id);
    }
}

}  // namespace platform::fake
