#include "tests/platform/support/XvfbDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <xcb/xcb.h>

extern char** environ;

namespace testsupport {

namespace {

using Clock = std::chrono::steady_clock;

std::string findInPath(const std::string& program) {
    if (program.find('/') != std::string::npos) return program;
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

// The environment of this process with `overrides` ("NAME=value") replacing same-named entries.
std::vector<std::string> environmentWith(const std::vector<std::string>& overrides) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        bool replaced = false;
        for (const auto& o : overrides) {
            auto name = o.substr(0, o.find('=') + 1);
            if (entry.compare(0, name.size(), name) == 0) replaced = true;
        }
        if (!replaced) env.push_back(entry);
    }
    env.insert(env.end(), overrides.begin(), overrides.end());
    return env;
}

struct Spawned {
    pid_t pid = -1;
    int stdinFd = -1;   // write end, when piped
    int stdoutFd = -1;  // read end, when piped
};

// fork + exec with the child tied to our lifetime (PR_SET_PDEATHSIG). Everything the child needs
// is built before fork, so the child only calls async-signal-safe functions. `keepFd` stays open
// in the child (for -displayfd). stderr goes to /dev/null unless `keepStderr`.
Spawned spawn(const std::string& path, const std::vector<std::string>& args,
              const std::vector<std::string>& env, bool pipes, int keepFd = -1,
              bool keepStderr = false) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    int in[2] = {-1, -1};
    int out[2] = {-1, -1};
    if (pipes && (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)) return {};
    int devnull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    pid_t parent = ::getpid();
    pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) ::_exit(127);
        if (pipes) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
        } else {
            ::dup2(devnull, 0);
            ::dup2(devnull, 1);
        }
        if (!keepStderr) ::dup2(devnull, 2);
        if (keepFd >= 0) {
            int flags = ::fcntl(keepFd, F_GETFD);
            ::fcntl(keepFd, F_SETFD, flags & ~FD_CLOEXEC);
        }
        ::execve(path.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    if (devnull >= 0) ::close(devnull);
    Spawned s;
    s.pid = pid;
    if (pipes) {
        ::close(in[0]);
        ::close(out[1]);
        if (pid < 0) {
            ::close(in[1]);
            ::close(out[0]);
            return {};
        }
        s.stdinFd = in[1];
        s.stdoutFd = out[0];
    }
    return s;
}

// SIGTERM, then SIGKILL when the process has not ended within `grace`.
void terminate(pid_t pid, std::chrono::milliseconds grace) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    auto deadline = Clock::now() + grace;
    while (Clock::now() < deadline) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

bool exited(pid_t pid) {
    int status = 0;
    return ::waitpid(pid, &status, WNOHANG) == pid;
}

// Whether a window manager has set _NET_SUPPORTING_WM_CHECK on the root window.
bool windowManagerAnnounced(xcb_connection_t* c, xcb_window_t root) {
    auto atomCookie =
        xcb_intern_atom(c, 0, std::strlen("_NET_SUPPORTING_WM_CHECK"), "_NET_SUPPORTING_WM_CHECK");
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, atomCookie, nullptr);
    if (!atom) return false;
    auto propCookie = xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1);
    free(atom);
    xcb_get_property_reply_t* prop = xcb_get_property_reply(c, propCookie, nullptr);
    bool found = prop && xcb_get_property_value_length(prop) >= 4;
    free(prop);
    return found;
}

// A window manager that has announced itself may still be starting up: openbox drops a map
// request that arrives then, and the window stays unmapped for good. A probe window that becomes
// viewable shows that it handles them; its request is repeated, at growing intervals, until then.
bool windowManagerMapsWindows(xcb_connection_t* c, xcb_window_t root, Clock::time_point deadline) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t probe = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    bool viewable = false;
    auto interval = std::chrono::milliseconds(100);
    while (!viewable && Clock::now() < deadline) {
        xcb_unmap_window(c, probe);
        xcb_map_window(c, probe);
        xcb_flush(c);
        const auto retry = std::min(deadline, Clock::now() + interval);
        while (!viewable && Clock::now() < retry) {
            xcb_get_window_attributes_reply_t* attributes =
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, probe), nullptr);
            viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            free(attributes);
            if (!viewable) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        interval = std::min(interval * 2, std::chrono::milliseconds(2000));
    }
    xcb_destroy_window(c, probe);
    xcb_flush(c);
    return viewable;
}

}  // namespace

XvfbDisplay::XvfbDisplay(Options options) {
    if (const char* d = std::getenv("DISPLAY")) previousDisplay_ = d;
    if (!startServer(options)) return;
    ::setenv("DISPLAY", name_.c_str(), 1);
    if (options.windowManager && !startWindowManager()) return;
    if (options.trayHost && !startTrayHost()) return;
    ok_ = true;
}

bool XvfbDisplay::startServer(const Options& options) {
    std::string xvfb = findInPath("Xvfb");
    if (xvfb.empty()) {
        error_ = "Xvfb not found in PATH";
        return false;
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        error_ = "pipe failed";
        return false;
    }
    std::string screen =
        std::to_string(options.width) + "x" + std::to_string(options.height) + "x24";
    Spawned s = spawn(xvfb,
                      {"Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp", "-screen",
                       "0", screen, "-noreset"},
                      environmentWith({}), false, fds[1]);
    ::close(fds[1]);
    if (s.pid <= 0) {
        ::close(fds[0]);
        error_ = "could not start Xvfb";
        return false;
    }
    serverPid_ = s.pid;

    // Xvfb writes the display number followed by a newline once it accepts connections.
    std::string digits;
    auto deadline = Clock::now() + std::chrono::seconds(15);
    while (Clock::now() < deadline && digits.find('\n') == std::string::npos) {
        pollfd p{fds[0], POLLIN, 0};
        int left = int(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
        if (::poll(&p, 1, left > 0 ? left : 0) <= 0) break;
        char buf[32];
        ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        digits.append(buf, size_t(n));
    }
    ::close(fds[0]);
    if (digits.find('\n') == std::string::npos) {
        error_ = "Xvfb did not report a display number";
        terminate(serverPid_, std::chrono::milliseconds(500));
        serverPid_ = -1;
        return false;
    }
    number_ = std::atoi(digits.c_str());
    name_ = ":" + std::to_string(number_);
    return true;
}

bool XvfbDisplay::startWindowManager() {
    std::string openbox = findInPath("openbox");
    if (openbox.empty()) {
        error_ = "openbox not found in PATH";
        return false;
    }
    Spawned s =
        spawn(openbox, {"openbox", "--sm-disable"}, environmentWith({"DISPLAY=" + name_}), false);
    if (s.pid <= 0) {
        error_ = "could not start openbox";
        return false;
    }
    wmPid_ = s.pid;
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(name_.c_str(), &screenNumber);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        error_ = "cannot connect to " + name_;
        return false;
    }
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    bool announced = false;
    auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!(announced = windowManagerAnnounced(c, root)) && Clock::now() < deadline) {
        if (exited(wmPid_)) {
            wmPid_ = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const bool maps =
        announced && windowManagerMapsWindows(c, root, Clock::now() + std::chrono::seconds(30));
    xcb_disconnect(c);
    if (!announced)
        error_ = "openbox did not start on " + name_;
    else if (!maps)
        error_ = "openbox on " + name_ + " does not map windows";
    return maps;
}

bool XvfbDisplay::startTrayHost() {
    std::string trayer = findInPath("trayer");
    if (trayer.empty()) {
        error_ = "trayer not found in PATH";
        return false;
    }
    Spawned s = spawn(trayer,
                      {"trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
                       "--height", "24", "--SetDockType", "true", "--SetPartialStrut", "true"},
                      environmentWith({"DISPLAY=" + name_}), false);
    if (s.pid <= 0) {
        error_ = "could not start trayer";
        return false;
    }
    trayPid_ = s.pid;
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(name_.c_str(), &screenNumber);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        error_ = "cannot connect to " + name_;
        return false;
    }
    const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber);
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, uint16_t(selection.size()), selection.c_str()), nullptr);
    bool owned = false;
    auto deadline = Clock::now() + std::chrono::seconds(15);
    while (atom && Clock::now() < deadline) {
        xcb_get_selection_owner_reply_t* owner =
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr);
        owned = owner && owner->owner != 0;
        free(owner);
        if (owned || exited(trayPid_)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    free(atom);
    xcb_disconnect(c);
    if (!owned) {
        error_ = "trayer did not take the system tray on " + name_;
        return false;
    }
    return true;
}

XvfbDisplay::~XvfbDisplay() {
    terminate(trayPid_, std::chrono::milliseconds(1000));
    terminate(wmPid_, std::chrono::milliseconds(1000));
    terminate(serverPid_, std::chrono::milliseconds(2000));
    if (serverPid_ > 0) {
        if (previousDisplay_) {
            ::setenv("DISPLAY", previousDisplay_->c_str(), 1);
        } else {
            ::unsetenv("DISPLAY");
        }
    }
}

// --- HelperProcess ---------------------------------------------------------------------------

HelperProcess::HelperProcess(const std::string& display) {
    // A helper that has exited must not take the test down with it on the next command.
    ::signal(SIGPIPE, SIG_IGN);
    std::string target = display;
    if (target.empty()) {
        const char* d = std::getenv("DISPLAY");
        target = d ? d : "";
    }
    Spawned s =
        spawn(QUORVEL_X11_HELPER_PATH, {"quorvel_x11_helper"},
              environmentWith({"DISPLAY=" + target, "QT_QPA_PLATFORM=xcb"}), true, -1, true);
    if (s.pid <= 0) return;
    pid_ = s.pid;
    toChild_ = s.stdinFd;
    fromChild_ = s.stdoutFd;
    auto line = readLine(20.0);
    if (!line || *line != "ready") dead_ = true;
}

HelperProcess::~HelperProcess() {
    quit();
}

void HelperProcess::quit() {
    if (pid_ <= 0) return;
    if (toChild_ >= 0) {
        static const char kQuit[] = "quit\n";
        [[maybe_unused]] auto n = ::write(toChild_, kQuit, sizeof kQuit - 1);
        ::close(toChild_);
        toChild_ = -1;
    }
    auto deadline = Clock::now() + std::chrono::seconds(2);
    bool gone = false;
    while (!(gone = exited(pid_)) && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!gone) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    if (fromChild_ >= 0) ::close(fromChild_);
    fromChild_ = -1;
    pid_ = -1;
    dead_ = true;
}

std::optional<std::string> HelperProcess::readLine(double timeoutSeconds) {
    auto deadline = Clock::now() + std::chrono::microseconds(int64_t(timeoutSeconds * 1e6));
    for (;;) {
        auto nl = buffer_.find('\n');
        if (nl != std::string::npos) {
            std::string line = buffer_.substr(0, nl);
            buffer_.erase(0, nl + 1);
            return line;
        }
        if (fromChild_ < 0) return std::nullopt;
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return std::nullopt;
        pollfd p{fromChild_, POLLIN, 0};
        int r = ::poll(&p, 1, int(left));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return std::nullopt;
        char buf[4096];
        ssize_t n = ::read(fromChild_, buf, sizeof buf);
        if (n <= 0) {
            dead_ = true;
            return std::nullopt;
        }
        buffer_.append(buf, size_t(n));
    }
}

std::string HelperProcess::command(const std::string& line, double timeoutSeconds) {
    if (!ok() || toChild_ < 0) return {};
    std::string out = line + "\n";
    size_t written = 0;
    while (written < out.size()) {
        ssize_t n = ::write(toChild_, out.data() + written, out.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            dead_ = true;
            return {};
        }
        written += size_t(n);
    }
    auto deadline = Clock::now() + std::chrono::microseconds(int64_t(timeoutSeconds * 1e6));
    for (;;) {
        double left = std::chrono::duration<double>(deadline - Clock::now()).count();
        if (left <= 0) return {};
        auto reply = readLine(left);
        if (!reply) return {};
        if (reply->rfind("event ", 0) == 0) {
            events_.push_back(reply->substr(6));
            continue;
        }
        return *reply;
    }
}

std::optional<std::string> HelperProcess::nextEvent(double timeoutSeconds) {
    auto deadline = Clock::now() + std::chrono::microseconds(int64_t(timeoutSeconds * 1e6));
    for (;;) {
        if (!events_.empty()) {
            std::string e = events_.front();
            events_.pop_front();
            return e;
        }
        double left = std::chrono::duration<double>(deadline - Clock::now()).count();
        if (left <= 0) return std::nullopt;
        auto line = readLine(left);
        if (!line) return std::nullopt;
        if (line->rfind("event ", 0) == 0) events_.push_back(line->substr(6));
    }
}

bool HelperProcess::ownClipboard(const std::vector<std::pair<std::string, std::string>>& formats) {
    std::string line = "clip";
    for (const auto& [mime, data] : formats) line += " " + mime + " " + hex(data);
    return command(line) == "ok";
}

uint32_t HelperProcess::showWindow(const std::string& instance, const std::string& wmClass,
                                   const std::string& title, const std::string& appId) {
    std::string line = "window " + instance + " " + wmClass + " " + hex(title);
    if (!appId.empty()) line += " " + appId;
    std::string reply = command(line, 20.0);
    if (reply.rfind("ok ", 0) != 0) return 0;
    return uint32_t(std::strtoul(reply.c_str() + 3, nullptr, 10));
}

std::string HelperProcess::hex(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

std::string HelperProcess::unhex(std::string_view hexText) {
    auto value = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    for (size_t i = 0; i + 1 < hexText.size(); i += 2) {
        int hi = value(hexText[i]);
        int lo = value(hexText[i + 1]);
        if (hi < 0 || lo < 0) break;
        out.push_back(char(hi * 16 + lo));
    }
    return out;
}

}  // namespace testsupport
