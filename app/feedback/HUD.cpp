#include "app/feedback/HUD.h"

#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/Scheduler.h"

namespace app {
namespace {

struct State {
    std::mutex mutex;  // guards scheduler and presenter against show() from other threads
    platform::Scheduler* scheduler = nullptr;
    HudPresenter* presenter = nullptr;
    // Main thread only: the generation of the line on screen, 0 when none.
    std::uint64_t shown = 0;
    std::uint64_t nextGeneration = 1;
};

State& state() {
    static State s;
    return s;
}

void presentOnMain(const std::string& message, const std::string& symbol) {
    State& s = state();
    platform::Scheduler* scheduler;
    HudPresenter* presenter;
    {
        std::lock_guard lock(s.mutex);
        scheduler = s.scheduler;
        presenter = s.presenter;
    }
    if (!scheduler || !presenter) return;
    const std::uint64_t generation = s.nextGeneration++;
    s.shown = generation;
    presenter->present(message, symbol);
    scheduler->postAfter(HUD::kShowSeconds, [generation] {
        State& st = state();
        if (st.shown != generation || !st.presenter) return;  // replaced or uninstalled
        st.presenter->fadeOut(HUD::kFadeSeconds, [generation] {
            State& inner = state();
            if (inner.shown != generation || !inner.presenter) return;
            inner.presenter->dismiss();
            inner.shown = 0;
        });
    });
}

}  // namespace

void HUD::show(std::string message, std::string symbol) {
    State& s = state();
    platform::Scheduler* scheduler;
    {
        std::lock_guard lock(s.mutex);
        scheduler = s.scheduler;
    }
    if (!scheduler) return;
    scheduler->post([message = std::move(message), symbol = std::move(symbol)] {
        presentOnMain(message, symbol);
    });
}

void HUD::install(platform::Scheduler* scheduler, HudPresenter* presenter) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.scheduler = scheduler;
    s.presenter = presenter;
    s.shown = 0;
}

bool HUD::isShowing() {
    return state().shown != 0;
}

}  // namespace app
