#include "platform/KeyMonitorHub.h"

#include <algorithm>
#include <utility>

namespace platform {

class KeyMonitorHub::Channel final : public KeyMonitor {
public:
    Channel(KeyMonitorHub& hub, std::shared_ptr<Slot> slot) : hub_(hub), slot_(std::move(slot)) {}
    ~Channel() override {
        stop();
        auto& slots = hub_.slots_;
        slots.erase(std::remove(slots.begin(), slots.end(), slot_), slots.end());
    }

    void setHandler(Handler handler) override { slot_->handler = std::move(handler); }
    bool start() override { return hub_.startChannel(*slot_); }
    void stop() override { hub_.stopChannel(*slot_); }
    bool isRunning() const override { return slot_->running; }

private:
    KeyMonitorHub& hub_;
    std::shared_ptr<Slot> slot_;
};

KeyMonitorHub::KeyMonitorHub(KeyMonitor& source) : source_(source) {
    source_.setHandler([this](const KeyMonitorEvent& event) { deliver(event); });
}

KeyMonitorHub::~KeyMonitorHub() {
    source_.setHandler({});
    source_.stop();
}

std::unique_ptr<KeyMonitor> KeyMonitorHub::channel() {
    auto slot = std::make_shared<Slot>();
    slots_.push_back(slot);
    return std::make_unique<Channel>(*this, std::move(slot));
}

bool KeyMonitorHub::startChannel(Slot& slot) {
    if (slot.running) return true;
    // The source's own start() is a no-op while it runs, so every channel learns whether the
    // stream is live.
    if (!source_.start()) return false;
    slot.running = true;
    return true;
}

void KeyMonitorHub::stopChannel(Slot& slot) {
    if (!slot.running) return;
    slot.running = false;
    const bool anyRunning = std::any_of(slots_.begin(), slots_.end(),
                                        [](const std::shared_ptr<Slot>& s) { return s->running; });
    if (!anyRunning) source_.stop();
}

void KeyMonitorHub::deliver(const KeyMonitorEvent& event) {
    // A handler may stop or start channels, or drop one: walk a copy, and ask each slot whether
    // it still runs right before its turn, so a channel stopped by an earlier handler gets
    // nothing more.
    const std::vector<std::shared_ptr<Slot>> slots = slots_;
    for (const std::shared_ptr<Slot>& slot : slots) {
        if (!slot->running || !slot->handler) continue;
        KeyMonitor::Handler handler = slot->handler;  // the handler may replace itself
        handler(event);
    }
}

}  // namespace platform
