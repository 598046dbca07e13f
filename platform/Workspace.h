#pragma once
// The desktop's applications as the program sees them: which one the user works in, bringing a
// remembered one back to the front, an application's icon, and the Reduce Motion preference.
//
// The frontmost application is the application of the last active window that is not one of
// ours: while one of our panels has the keyboard, it is still the application the user came
// from. It is nothing only when no other application's window has been active since start.
//
// The app id is the application's stable identity, used in the lists of ignored apps and of
// terminals: the desktop-file id where the window tells it or the desktop files know it
// ("org.gnome.Terminal", "firefox-esr"), else the window's class name ("XTerm").
//
// Identity type. Main thread only.

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

struct RunningApp {
    // The application's display name ("Terminal", "Firefox ESR"); may be empty when unknown.
    std::string name;
    // Empty when unknown.
    std::string appId;
    // 0 when unknown.
    std::int64_t pid = 0;
    // Opaque reference to the window that was active, used by activate(); 0 when none.
    std::uint64_t window = 0;

    bool operator==(const RunningApp&) const = default;
};

class Workspace {
public:
    virtual ~Workspace() = default;

    // The application of the last active window that is not ours (see above).
    virtual std::optional<RunningApp> frontmostApp() = 0;
    // Whether the window that is active right now belongs to this program.
    virtual bool thisProgramIsActive() = 0;
    // The native id of this program's window that is active right now; nothing when the active
    // window is not ours (or none is). The server's view, which Qt's own may trail.
    virtual std::optional<std::uint64_t> activeOwnWindow() = 0;
    // Whether `app` is this program (the same process).
    virtual bool isThisProgram(const RunningApp& app) const = 0;

    // Brings the remembered application's window to the front and gives it the keyboard.
    // False when that window is gone or the request could not be sent.
    virtual bool activate(const RunningApp& app) = 0;

    // The icon of the application with that id: an icon-theme name ("utilities-terminal") or
    // an absolute path to an image file; nothing when the id is unknown or has no icon.
    virtual std::optional<std::string> iconForAppId(const std::string& appId) = 0;

    // True when the user asked the desktop for fewer animations.
    virtual bool reduceMotion() = 0;

    // Hands a web address to the desktop's default browser, or a file to the application the
    // desktop opens it with. Nothing is run by the program itself: the desktop's opener
    // decides. False when the request could not be handed over (the program does not learn
    // whether the opened application succeeded).
    virtual bool openUrl(const std::string& url) = 0;
    virtual bool openFile(const std::string& path) = 0;
};

}  // namespace platform
