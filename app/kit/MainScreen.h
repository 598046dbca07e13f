#pragma once
// The screen our floating windows open on: the screen of the application the user works in
// (its active window's centre), else the screen under the pointer, else the primary screen.
// The palette, the Edit and Organize panels, the capture toast and the HUD share it, so on a
// second monitor they all open where the user is looking.
//
// Free functions; main thread only.

#include <QRect>

class QScreen;

namespace platform {
class Workspace;
}

namespace kit {

// `workspace` none takes the kit's installed one; none at all skips the first rule.
QScreen* mainScreen(platform::Workspace* workspace = nullptr);
// The main screen's available geometry; the 1200 x 800 rectangle at the origin without a screen.
QRect mainScreenFrame(platform::Workspace* workspace = nullptr);

}  // namespace kit
