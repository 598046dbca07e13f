#pragma once
// LoginItems: whether the program starts when the user logs in, and the switch for it.
//
// The real backend (platform/x11/AutostartLoginItems) keeps an XDG autostart entry; the fake
// (platform/fake/FakeLoginItems) a flag. Identity type; main thread only.

#include "base/Result.h"

namespace platform {

class LoginItems {
public:
    virtual ~LoginItems() = default;
    // True when the program is set to start at login.
    virtual bool isEnabled() const = 0;
    // Registering twice, or unregistering with nothing registered, is no failure. A failure's
    // message names the file or call and is shown to the user as it stands; unavailable when
    // the system refuses (no permission, a read-only folder), io otherwise.
    virtual base::Result<void> registerMainApp() = 0;
    virtual base::Result<void> unregisterMainApp() = 0;
};

}  // namespace platform
