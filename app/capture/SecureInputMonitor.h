#pragma once
// SecureInputMonitor: tells the menu-bar window whether secure keyboard entry is on (a
// password field has the focus) and which application holds it. It checks at start() and every
// 2 seconds after, and publishes only changes: first secureInputActive, then culpritName.
//
// Identity type, main thread only; the probe and the scheduler must outlive it. Its timer stops
// with it.

#include <optional>
#include <string>

#include <QObject>

#include "platform/Scheduler.h"

namespace platform {
class SecureInputProbe;
}

namespace app {

class SecureInputMonitor : public QObject {
    Q_OBJECT
public:
    static constexpr double kCheckInterval = 2.0;

    SecureInputMonitor(platform::SecureInputProbe& probe, platform::Scheduler& scheduler,
                       QObject* parent = nullptr);
    ~SecureInputMonitor() override;
    SecureInputMonitor(const SecureInputMonitor&) = delete;
    SecureInputMonitor& operator=(const SecureInputMonitor&) = delete;

    // Checks now and every 2 seconds. Call once.
    void start();
    // One check; publishes what changed.
    void check();

    bool secureInputActive() const { return secureInputActive_; }
    const std::optional<std::string>& culpritName() const { return culpritName_; }

signals:
    void secureInputActiveChanged(bool active);
    void culpritNameChanged();

private:
    platform::SecureInputProbe& probe_;
    platform::Scheduler& scheduler_;
    bool secureInputActive_ = false;
    std::optional<std::string> culpritName_;
    platform::ScheduledTask timer_;
};

}  // namespace app
