#pragma once
// HUD: the program's one transient confirmation line, a dark capsule with a symbol and one line
// of white text near the bottom of the main screen that shows for 1.4 s and fades out over 0.3 s.
// At most one line is shown; a new line replaces the shown one at once (no fade) and starts its
// own timer, and an old line's timer never touches a newer line.
//
// show() may be called from any thread. The work is always queued onto the main thread, also
// from the main thread, so a line appears only after the caller's current main-thread work.
// Until the application installs its scheduler and presenter, lines are dropped (the self-test
// and other headless runs have no screen to show them on).

#include <functional>
#include <string>

namespace platform {
class Scheduler;
}

namespace app {

// Puts the line on screen. Main thread only.
class HudPresenter {
public:
    virtual ~HudPresenter() = default;
    // Orders out any line shown and shows this one, fully opaque.
    virtual void present(const std::string& message, const std::string& symbol) = 0;
    // Fades the shown line to transparent over `seconds`, then calls `done`.
    virtual void fadeOut(double seconds, std::function<void()> done) = 0;
    // Orders the shown line out at once.
    virtual void dismiss() = 0;
};

class HUD {
public:
    HUD() = delete;

    static constexpr double kShowSeconds = 1.4;
    static constexpr double kFadeSeconds = 0.3;

    static void show(std::string message, std::string symbol);

    // Installs where lines go (both must outlive their use; nullptr uninstalls). Main thread.
    static void install(platform::Scheduler* scheduler, HudPresenter* presenter);
    // Whether a line is shown or fading. Main thread.
    static bool isShowing();
};

}  // namespace app
