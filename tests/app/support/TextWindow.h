#pragma once
// Runs quorvel_text_window (a plain-text editor of another process) on $DISPLAY and talks to it:
// its text, its caret, clearing it, and waiting until its text becomes a given one, with the
// moment that happened as the editor stamped it (CLOCK_MONOTONIC, the clock of
// std::chrono::steady_clock, so it compares with times taken in this process).
//
// Waiting runs this process's Qt event loop, so a QCoreApplication must exist and the key
// monitor and main executor of the code under test keep working meanwhile. Identity type; GUI
// thread only.

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

class QProcess;

namespace testsupport {

class TextWindow {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    TextWindow();  // waits up to 10 s for the window to show
    ~TextWindow();
    TextWindow(const TextWindow&) = delete;
    TextWindow& operator=(const TextWindow&) = delete;

    bool ok() const { return window_ != 0; }
    // The X window id of the editor.
    std::uint32_t window() const { return window_; }
    // The editor's process id (0 when it did not start).
    long long pid() const;

    std::optional<std::string> text();
    // The caret position in UTF-16 units.
    std::optional<int> cursor();
    bool clear();

    // Runs the event loop until the editor's text is `expected` (true) or `timeoutSeconds` pass.
    // `at`, when given, receives the moment of the change that made it so.
    bool waitForText(const std::string& expected, double timeoutSeconds, TimePoint* at = nullptr);
    // The text after the latest change seen.
    const std::string& lastText() const { return lastText_; }
    // Runs the event loop for `seconds`.
    static void pump(double seconds);

private:
    std::optional<std::string> command(const std::string& line, double timeoutSeconds = 5.0);
    void readLines();

    std::unique_ptr<QProcess> process_;
    std::string buffer_;
    std::deque<std::string> replies_;
    std::string lastText_;
    TimePoint lastChange_{};
    std::uint32_t window_ = 0;
};

}  // namespace testsupport
