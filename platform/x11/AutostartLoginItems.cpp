#include "platform/x11/AutostartLoginItems.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "base/Files.h"

namespace platform::x11 {

namespace {

constexpr const char* kEntryName = "quorvel.desktop";

std::filesystem::path homeDirectory() {
    const char* home = std::getenv("HOME");
    return home && *home ? std::filesystem::path(home) : std::filesystem::path("/");
}

std::filesystem::path configHome() {
    const char* value = std::getenv("XDG_CONFIG_HOME");
    // The rules say a relative value is invalid and must be ignored.
    if (value && *value == '/') return value;
    return homeDirectory() / ".config";
}

std::vector<std::filesystem::path> configDirs() {
    const char* value = std::getenv("XDG_CONFIG_DIRS");
    std::string list = value && *value ? value : "/etc/xdg";
    std::vector<std::filesystem::path> dirs;
    std::stringstream stream(list);
    std::string dir;
    while (std::getline(stream, dir, ':')) {
        if (!dir.empty() && dir.front() == '/') dirs.emplace_back(dir);
    }
    return dirs;
}

// Reads the [Desktop Entry] group's keys that decide whether an autostart entry is active.
bool entryIsActive(const std::filesystem::path& file) {
    // An entry that is no regular file (a pipe would block here) or is huge is no entry.
    const auto text = base::readFileCapped(file, 1024 * 1024);
    if (!text) return false;
    std::istringstream in(text.value());
    bool inMainGroup = false;
    bool active = true;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup) continue;
        const auto equals = line.find('=');
        if (equals == std::string::npos) continue;
        std::string key = line.substr(0, equals);
        std::string value = line.substr(equals + 1);
        while (!key.empty() && key.back() == ' ') key.pop_back();
        while (!value.empty() && value.front() == ' ') value.erase(0, 1);
        if (key == "Hidden" && value == "true") active = false;
        if (key == "X-GNOME-Autostart-enabled" && value == "false") active = false;
    }
    return active;
}

base::ErrorCode codeOf(int error) {
    return error == EACCES || error == EPERM || error == EROFS ? base::ErrorCode::unavailable
                                                               : base::ErrorCode::io;
}

base::Error describe(const std::string& what, const std::filesystem::path& path, int error) {
    return {codeOf(error), what + " " + path.string() + ": " + std::strerror(error)};
}

base::Error describe(const std::string& what, const std::filesystem::path& path,
                     const std::error_code& error) {
    return {codeOf(error.value()), what + " " + path.string() + ": " + error.message()};
}

// Writes `text` to `path` through a temporary file and a rename, so that a session starting
// meanwhile never reads half an entry.
base::Result<void> writeAtomically(const std::filesystem::path& path, const std::string& text) {
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) return describe("cannot create", path.parent_path(), error);
    const std::filesystem::path temporary = path.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return describe("cannot write", temporary, errno);
        out << text;
        out.flush();
        if (!out) {
            const int saved = errno;
            std::filesystem::remove(temporary, error);
            return describe("cannot write", temporary, saved);
        }
    }
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return describe("cannot replace", path, error);
    }
    return {};
}

}  // namespace

AutostartLoginItems::AutostartLoginItems(std::filesystem::path executable)
    : executable_(std::move(executable)) {}

std::filesystem::path AutostartLoginItems::userEntryPath() {
    return configHome() / "autostart" / kEntryName;
}

std::optional<std::filesystem::path> AutostartLoginItems::systemEntryPath() const {
    for (const std::filesystem::path& dir : configDirs()) {
        std::filesystem::path candidate = dir / "autostart" / kEntryName;
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error)) return candidate;
    }
    return std::nullopt;
}

std::filesystem::path AutostartLoginItems::executable() const {
    if (!executable_.empty()) return executable_;
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path("quorvel") : self;
}

std::string AutostartLoginItems::execValue(std::string_view program) {
    // Quoting rules of the Exec key: inside double quotes, '"', '`', '$' and '\' take a
    // backslash; '%' starts a field code anywhere, so a literal one is doubled.
    std::string quoted = "\"";
    for (char c : program) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    quoted += '"';
    // Then the escapes of every string value in a desktop entry.
    std::string value;
    for (char c : quoted) {
        switch (c) {
            case '\\':
                value += "\\\\";
                break;
            case '\n':
                value += "\\n";
                break;
            case '\t':
                value += "\\t";
                break;
            case '\r':
                value += "\\r";
                break;
            default:
                value += c;
        }
    }
    return value;
}

std::string AutostartLoginItems::entryText(std::string_view program, bool hidden) {
    std::string text = "[Desktop Entry]\nType=Application\nName=Quorvel\n";
    text += "Comment=Clipboard history and snippet expander\n";
    text += "Exec=" + execValue(program) + "\n";
    text += "Terminal=false\nNoDisplay=true\n";
    text += hidden ? "Hidden=true\nX-GNOME-Autostart-enabled=false\n"
                   : "X-GNOME-Autostart-enabled=true\n";
    return text;
}

bool AutostartLoginItems::isEnabled() const {
    std::error_code error;
    const std::filesystem::path user = userEntryPath();
    // A user entry overrides a system entry of the same name, whatever it says.
    if (std::filesystem::exists(user, error)) return entryIsActive(user);
    if (auto system = systemEntryPath()) return entryIsActive(*system);
    return false;
}

base::Result<void> AutostartLoginItems::registerMainApp() {
    return writeAtomically(userEntryPath(), entryText(executable().string(), false));
}

base::Result<void> AutostartLoginItems::unregisterMainApp() {
    const std::filesystem::path user = userEntryPath();
    if (systemEntryPath()) return writeAtomically(user, entryText(executable().string(), true));
    std::error_code error;
    std::filesystem::remove(user, error);
    if (error) return describe("cannot remove", user, error);
    return {};
}

}  // namespace platform::x11
