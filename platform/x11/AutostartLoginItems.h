#pragma once
// The login items over the XDG autostart file $XDG_CONFIG_HOME/autostart/quorvel.desktop (else
// ~/.config/autostart/): registering writes it atomically with an Exec line escaped by the
// Desktop Entry rules; unregistering removes it, or, when a system-wide autostart entry of the
// same name exists in $XDG_CONFIG_DIRS (else /etc/xdg), writes a user entry with Hidden=true,
// which is how the rules let a user switch off a system entry.
//
// An identity; main thread only. The folders are looked up at every call, so a test can point
// XDG_CONFIG_HOME at a temporary folder. Plain C++: no Qt, no X11.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/LoginItems.h"

namespace platform::x11 {

class AutostartLoginItems final : public LoginItems {
public:
    // `executable`: the program to start; empty means the running executable.
    explicit AutostartLoginItems(std::filesystem::path executable = {});

    bool isEnabled() const override;
    base::Result<void> registerMainApp() override;
    base::Result<void> unregisterMainApp() override;

    // The user's autostart file.
    static std::filesystem::path userEntryPath();
    // The Exec value for one program path, escaped for a desktop entry: the path quoted, with
    // '"', '`', '$' and '\' escaped inside the quotes, '%' doubled, and then the string-value
    // escapes (\\, \n, \t, \r) applied.
    static std::string execValue(std::string_view program);
    // The whole desktop entry for `program`.
    static std::string entryText(std::string_view program, bool hidden);

private:
    std::filesystem::path executable() const;
    std::optional<std::filesystem::path> systemEntryPath() const;

    std::filesystem::path executable_;
};

}  // namespace platform::x11
