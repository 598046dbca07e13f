#pragma once
// A LoginItems for tests: a flag in memory, the calls it received, and a failure the test can
// set for every following switch. Identity type; main thread only, like the interface.

#include <optional>
#include <string>
#include <vector>

#include "platform/LoginItems.h"

namespace platform::fake {

class FakeLoginItems final : public LoginItems {
public:
    bool isEnabled() const override { return enabled; }
    base::Result<void> registerMainApp() override { return change("register", true); }
    base::Result<void> unregisterMainApp() override { return change("unregister", false); }

    // --- test controls ---
    bool enabled = false;
    // While set, every switch fails with it and changes nothing.
    std::optional<base::Error> failure;
    // "register" and "unregister", in order.
    std::vector<std::string> calls;

private:
    base::Result<void> change(const char* call, bool enable) {
        calls.emplace_back(call);
        if (failure) return *failure;
        enabled = enable;
        return {};
    }
};

}  // namespace platform::fake
