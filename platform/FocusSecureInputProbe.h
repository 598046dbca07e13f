#pragma once
// The secure-input probe over a focus tracker: secure entry is on while the focused element is
// a password text field, and its application holds it.
//
// Identity type; borrows the tracker, which must outlive it. Same threading as the tracker's
// focused().

#include "platform/FocusTracker.h"
#include "platform/SecureInputProbe.h"

namespace platform {

class FocusSecureInputProbe final : public SecureInputProbe {
public:
    explicit FocusSecureInputProbe(const FocusTracker& tracker) : tracker_(tracker) {}

    SecureInputState current() override {
        SecureInputState state;
        const auto element = tracker_.focused();
        if (!element || !element->passwordText) return state;
        state.active = true;
        if (!element->applicationName.empty()) state.holderName = element->applicationName;
        return state;
    }

private:
    const FocusTracker& tracker_;
};

}  // namespace platform
