#pragma once
// Whether the user is typing into a concealed field right now (secure keyboard entry), and
// which application holds it. On this desktop that is a focused password text field; its
// application is the holder.
//
// Identity type. current() is cheap enough to call every few seconds; main thread only unless
// a backend says otherwise.

#include <optional>
#include <string>

namespace platform {

struct SecureInputState {
    bool active = false;
    // The holder's display name; none when secure entry is off or the holder has no name.
    std::optional<std::string> holderName;

    bool operator==(const SecureInputState&) const = default;
};

class SecureInputProbe {
public:
    virtual ~SecureInputProbe() = default;
    virtual SecureInputState current() = 0;
};

}  // namespace platform
