#pragma once
// One global key stream shared by every consumer. A KeyMonitor serves one consumer (one handler,
// and stop() ends the stream for whoever holds it), yet the program opens the desktop's stream
// once: the hub hands each consumer (keyword expander, clipboard watcher, double tap) a channel
// of its own over the one source monitor. A channel behaves as a monitor of its own: it has its
// own handler and is started and stopped on its own; the source runs while at least one channel
// does. Events reach the running channels in the order the channels were made.
//
// Identity type; borrows the source, which must outlive the hub; channels must not outlive the
// hub. Main thread only, like the interface.

#include <memory>
#include <vector>

#include "platform/KeyMonitor.h"

namespace platform {

class KeyMonitorHub {
public:
    explicit KeyMonitorHub(KeyMonitor& source);
    ~KeyMonitorHub();
    KeyMonitorHub(const KeyMonitorHub&) = delete;
    KeyMonitorHub& operator=(const KeyMonitorHub&) = delete;

    // A new channel, stopped, without a handler.
    std::unique_ptr<KeyMonitor> channel();

    KeyMonitor& source() const { return source_; }

private:
    class Channel;
    struct Slot {
        KeyMonitor::Handler handler;
        bool running = false;
    };

    bool startChannel(Slot& slot);
    void stopChannel(Slot& slot);
    void deliver(const KeyMonitorEvent& event);

    KeyMonitor& source_;
    std::vector<std::shared_ptr<Slot>> slots_;
};

}  // namespace platform
