#include "app/capture/SecureInputMonitor.h"

#include "platform/SecureInputProbe.h"

namespace app {

SecureInputMonitor::SecureInputMonitor(platform::SecureInputProbe& probe,
                                       platform::Scheduler& scheduler, QObject* parent)
    : QObject(parent), probe_(probe), scheduler_(scheduler) {}

SecureInputMonitor::~SecureInputMonitor() = default;

void SecureInputMonitor::start() {
    check();
    timer_ = platform::ScheduledTask(scheduler_,
                                     scheduler_.repeating(kCheckInterval, [this] { check(); }));
}

void SecureInputMonitor::check() {
    const platform::SecureInputState state = probe_.current();
    const std::optional<std::string> name = state.active ? state.holderName : std::nullopt;
    if (state.active == secureInputActive_ && name == culpritName_) return;
    if (state.active != secureInputActive_) {
        secureInputActive_ = state.active;
        emit secureInputActiveChanged(secureInputActive_);
    }
    if (name != culpritName_) {
        culpritName_ = name;
        emit culpritNameChanged();
    }
}

}  // namespace app
