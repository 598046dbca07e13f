#pragma once
// The desktop services the kit's windows use: the Workspace that key panels hand the focus back
// through and that Reduce Motion is read from. The composition root installs the program's one
// Workspace at start; tests install a fake or the real backend. Without one, key panels hand the
// focus back only to our own windows and Reduce Motion follows the desktop settings directly.
//
// Main thread only. The installed workspace is borrowed and must outlive every panel.

namespace platform {
class Workspace;
}

namespace kit {

void installWorkspace(platform::Workspace* workspace);
platform::Workspace* workspace();

}  // namespace kit
