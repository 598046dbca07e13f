#pragma once
// The value of the "{clipboard}" placeholder: the desktop clipboard's plain text, or the empty
// string when it holds no text or no GUI application object exists (the self-test runs
// without one).
//
// Any thread. The clipboard belongs to the GUI thread, so another thread asks it there and
// waits at most `timeout`: a GUI thread that is busy, or itself waiting on the asking thread,
// yields the empty string rather than a hang.

#include <chrono>
#include <string>

namespace app {

std::string clipboardText(std::chrono::milliseconds timeout = std::chrono::seconds(1));

}  // namespace app
