// The program's keyword expander over the desktop's real services. Kept apart from the logic so
// that tests of the logic link no X11 backend.

#include "app/settings/AppSettings.h"
#include "app/expander/KeywordExpander.h"
#include "base/Clock.h"
#include "base/Executor.h"
#include "base/NotificationCenter.h"
#include "core/ClipStore.h"
#include "platform/x11/X11KeyMonitor.h"
#include "platform/x11/X11KeySender.h"
#include "platform/x11/X11Workspace.h"

namespace app {

KeywordExpander& KeywordExpander::shared() {
    // Never destroyed: the expander outlives every caller, and its backends hold X connections
    // and a worker thread that must not be torn down during static destruction.
    static KeywordExpander* const instance = [] {
        auto* monitor = new platform::x11::X11KeyMonitor();
        // A sender of its own: its worker thread (with its own X connection) is the expander's
        // serial queue, where the pauses between an expansion's keys are slept.
        auto* sender = new platform::x11::X11KeySender();
        auto* workspace = new platform::x11::X11Workspace();
        return new KeywordExpander(Services{
            core::ClipStore::shared(), *monitor, *sender, *workspace, base::Executor::main(),
            base::NotificationCenter::defaultCenter(),
            [] { return AppSettings::shared().ignoredBundleIds(); }, base::Clock::system()});
    }();
    return *instance;
}

}  // namespace app
