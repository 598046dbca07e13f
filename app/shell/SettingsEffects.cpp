#include "app/shell/SettingsEffects.h"

#include "app/capture/ScreenshotWatcher.h"
#include "app/expander/KeywordExpander.h"
#include "app/kit/Theme.h"
#include "app/shell/AppPanels.h"

namespace app {

void SettingsEffects::appearanceChanged(const std::string& appearanceMode,
                                        const std::string& accentName) {
    kit::setAccentName(QString::fromStdString(accentName));
    kit::applyAppearance(kit::appearanceFromString(QString::fromStdString(appearanceMode)));
}

void SettingsEffects::keywordExpansionChanged(bool on) {
    // start() stops a running expander first, so switching it on again restarts it.
    if (on)
        KeywordExpander::shared().start();
    else
        KeywordExpander::shared().stop();
}

void SettingsEffects::floatingPillChanged(bool on) {
    if (on)
        panels_.showPill();
    else
        panels_.hidePill();
}

void SettingsEffects::screenshotFilesChanged(bool on) {
    if (on)
        ScreenshotWatcher::shared().start();
    else
        ScreenshotWatcher::shared().stop();
}

void SettingsEffects::iCloudSyncChanged(bool on) {
    SyncControl& sync = panels_.sync();
    // Stopping is always safe; a sync that lost its server or password since it started must
    // still stop when the user turns it off.
    if (!on) {
        sync.stop();
        return;
    }
    if (sync.isAvailable()) sync.start();
}

}  // namespace app
