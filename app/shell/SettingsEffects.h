#pragma once
// What AppSettings applies through its services: the appearance and accent (made the theme's
// process-wide ones, which repaints every window), and the four settings that switch a service
// at once: keyword expansion (the expander restarts or
// stops), the floating pill (shown or hidden through the panels' seam), screenshot files (the
// screenshot watcher starts anew or stops) and sync (started when it can run, stopped
// always). AppSettings calls these after saving each assignment, also of an equal value; the
// launch starts the same services itself and runs none of these.
//
// Identity type over the panels' seam, which must outlive it; reaches the installed expander
// and screenshot watcher. Main thread only.

#include "app/settings/AppSettings.h"

namespace app {

class AppPanels;

class SettingsEffects final : public SettingsServices {
public:
    explicit SettingsEffects(AppPanels& panels) : panels_(panels) {}

    void appearanceChanged(const std::string& appearanceMode,
                           const std::string& accentName) override;
    void keywordExpansionChanged(bool on) override;
    void floatingPillChanged(bool on) override;
    void screenshotFilesChanged(bool on) override;
    void iCloudSyncChanged(bool on) override;

private:
    AppPanels& panels_;
};

}  // namespace app
