#pragma once
// Test support for X11 backends: a private Xvfb display (optionally with openbox for EWMH) and a
// second client process on it.
//
// XvfbDisplay starts `Xvfb -displayfd <fd> -nolisten tcp -screen 0 WxHx24`, so the server picks a
// free display number itself (tests run in parallel), sets DISPLAY for this process (the previous
// value comes back in the destructor) and, when asked, runs openbox on it and waits until the
// window manager has announced itself (_NET_SUPPORTING_WM_CHECK) and maps windows (a probe
// window got mapped: openbox drops map requests while it starts up). The destructor ends openbox
// and Xvfb. Children get PR_SET_PDEATHSIG, so a test killed by a timeout leaves no server behind.
// Identity type; one per test process is the intended use; not thread-safe.
//
// Qt binds to DISPLAY when the QGuiApplication is created, and exits the process when its X
// connection breaks. So: start the display first, create the application after it, and destroy
// the application before the display. A gtest Environment does this cleanly:
//
//   struct X11Env : testing::Environment {
//       void SetUp() override { display = std::make_unique<testsupport::XvfbDisplay>(
//                                   testsupport::XvfbDisplay::Options{.windowManager = true});
//                               if (display->ok()) app = std::make_unique<QGuiApplication>(...); }
//       void TearDown() override { app.reset(); display.reset(); }
//   };
//   static auto* env = testing::AddGlobalTestEnvironment(new X11Env);
//   // in each test: if (!display->ok()) GTEST_SKIP() << display->error();
//
// HelperProcess runs the test-only program `quorvel_x11_helper` on a display. It speaks a line
// protocol on stdin/stdout; every command gets exactly one reply line beginning "ok" or "err";
// unsolicited lines begin "event " and are queued for nextEvent(). Binary and free text travel as
// lower-case hex. Commands:
//   clip <mime> <hex> [<mime> <hex> ...]  own CLIPBOARD with exactly these formats (plus TARGETS
//                                         and TIMESTAMP; text/plain is also offered as
//                                         UTF8_STRING), claimed with a fresh server time -> "ok"
//   clip-hang <mime> <hex> ...            own CLIPBOARD but never answer a request (a hung app)
//   clip-slow <ms> <mime> <hex> ...       own CLIPBOARD, answer TARGETS at once and each request
//                                         for content <ms> milliseconds later (a negative <ms>:
//                                         never; each then gives "event request-ignored",
//                                         otherwise "event request-delayed")
//   primary <mime> <hex> ...              own PRIMARY (text selected in the helper); its formats
//                                         are then the ones served for either selection
//   clear-clip                            give up CLIPBOARD ownership -> "ok", or "ok not-owner"
//                                         when another client had taken it
//   window <instance> <class> <title-hex> [<app-id>]
//                                         show a 320x200 window with WM_CLASS (instance, class),
//                                         that title and, when given, _GTK_APPLICATION_ID; waits
//                                         until it is exposed; Qt sets _NET_WM_PID  -> "ok <xid>"
//   activate                              request activation of the window           -> "ok"
//   pid                                   -> "ok <pid>"
//   quit                                  exit 0 (no reply guaranteed)
// Events: "event key <hex of the key's text>" for each key press with text in the window;
//         "event clip-lost" when another client takes CLIPBOARD from the helper;
//         "event request-ignored" for each request a clip-hang owner leaves unanswered.

#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/Timeouts.h"

namespace testsupport {

class XvfbDisplay {
public:
    struct Options {
        bool windowManager = false;  // run openbox (EWMH: _NET_ACTIVE_WINDOW, stacking)
        // Run trayer, a system tray host (a panel at the top right): QSystemTrayIcon is
        // available and its icon docks there. Ready once the tray selection has an owner.
        bool trayHost = false;
        int width = 1280;
        int height = 800;
    };

    XvfbDisplay() : XvfbDisplay(Options{}) {}
    explicit XvfbDisplay(Options options);
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    // False when Xvfb (or the requested window manager) is missing or did not start; then
    // error() says why and DISPLAY is left as it was. Tests skip on !ok().
    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }
    // ":N"
    const std::string& name() const { return name_; }
    int number() const { return number_; }
    bool hasWindowManager() const { return wmPid_ > 0; }
    bool hasTrayHost() const { return trayPid_ > 0; }

private:
    bool startServer(const Options& options);
    bool startWindowManager();
    bool startTrayHost();

    bool ok_ = false;
    std::string error_;
    std::string name_;
    int number_ = -1;
    pid_t serverPid_ = -1;
    pid_t wmPid_ = -1;
    pid_t trayPid_ = -1;
    std::optional<std::string> previousDisplay_;
};

class HelperProcess {
public:
    // Starts quorvel_x11_helper on `display` (default: the current DISPLAY) with
    // QT_QPA_PLATFORM=xcb and waits up to 20 s for it to report ready.
    explicit HelperProcess(const std::string& display = {});
    ~HelperProcess();  // quit, then SIGKILL after 2 s
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    bool ok() const { return pid_ > 0 && !dead_; }
    pid_t pid() const { return pid_; }

    // Sends one command line and returns its reply line ("ok ..." / "err ..."), or "" when the
    // helper died or did not answer in time. Event lines read meanwhile are queued.
    std::string command(const std::string& line, double timeoutSeconds = kWaitSeconds);
    // Next "event ..." line without the "event " prefix, or nullopt after the timeout.
    std::optional<std::string> nextEvent(double timeoutSeconds = kWaitSeconds);

    // Conveniences over command().
    bool ownClipboard(const std::vector<std::pair<std::string, std::string>>& formats);
    // The window's X id, or 0 on failure.
    uint32_t showWindow(const std::string& instance, const std::string& wmClass,
                        const std::string& title, const std::string& appId = {});

    // Asks the helper to exit and waits for it (SIGKILL after 2 s). Idempotent.
    void quit();

    static std::string hex(std::string_view bytes);
    static std::string unhex(std::string_view hex);

private:
    std::optional<std::string> readLine(double timeoutSeconds);

    pid_t pid_ = -1;
    int toChild_ = -1;
    int fromChild_ = -1;
    bool dead_ = false;
    std::string buffer_;
    std::deque<std::string> events_;
};

}  // namespace testsupport
