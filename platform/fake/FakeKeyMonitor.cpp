#include "platform/fake/FakeKeyMonitor.h"

#include <cctype>

#include "base/Text.h"

namespace platform::fake {

bool FakeKeyMonitor::start() {
    if (!available_) return false;
    if (!running_) ++startCount_;
    running_ = true;
    return true;
}

bool FakeKeyMonitor::deliver(const KeyMonitorEvent& event) {
    if (!running_) return false;
    if (ownWindow_ && event.type != KeyMonitorEvent::Type::mousePress) return false;
    // Copy the handler: it may replace itself or stop the monitor while running.
    Handler handler = handler_;
    if (handler) handler(event);
    return true;
}

bool FakeKeyMonitor::deliverInjected(const KeyMonitorEvent&) {
    return false;
}

void FakeKeyMonitor::deliver(const std::vector<KeyMonitorEvent>& events) {
    for (const KeyMonitorEvent& event : events) deliver(event);
}

std::vector<KeyMonitorEvent> FakeKeyMonitor::typing(std::string_view text) {
    std::vector<KeyMonitorEvent> events;
    for (std::string& cluster : base::text::graphemes(text)) {
        KeyMonitorEvent event;
        event.type = KeyMonitorEvent::Type::keyDown;
        if (cluster.size() == 1) {
            const auto c = static_cast<unsigned char>(cluster[0]);
            if (std::isupper(c)) event.modifiers = kShift;
            if (std::isalpha(c)) event.key = static_cast<Key>(std::tolower(c) - 'a');
            if (std::isdigit(c))
                event.key = static_cast<Key>(static_cast<int>(Key::digit0) + (c - '0'));
            if (c == ' ') event.key = Key::space;
        }
        event.characters = std::move(cluster);
        events.push_back(std::move(event));
    }
    return events;
}

KeyMonitorEvent FakeKeyMonitor::keyDown(Key key, Modifiers modifiers) {
    KeyMonitorEvent event;
    event.type = KeyMonitorEvent::Type::keyDown;
    event.key = key;
    event.modifiers = modifiers;
    const auto index = static_cast<int>(key);
    if (key >= Key::a && key <= Key::z) {
        const char lower = static_cast<char>('a' + index);
        if (modifiers & kControl) {
            event.characters = std::string(1, static_cast<char>(lower - 'a' + 1));
        } else if (((modifiers & kShift) != 0) != ((modifiers & kCapsLock) != 0)) {
            event.characters = std::string(1, static_cast<char>(lower - 'a' + 'A'));
        } else {
            event.characters = std::string(1, lower);
        }
        return event;
    }
    if (key >= Key::digit0 && key <= Key::digit9) {
        event.characters =
            std::string(1, static_cast<char>('0' + (index - static_cast<int>(Key::digit0))));
        return event;
    }
    switch (key) {
        case Key::returnKey:
        case Key::keypadEnter:
            event.characters = "\r";
            break;
        case Key::tab:
            event.characters = "\t";
            break;
        case Key::space:
            event.characters = " ";
            break;
        case Key::deleteKey:
            event.characters = "\b";
            break;
        case Key::escape:
            event.characters = "\x1b";
            break;
        case Key::forwardDelete:
            event.characters = "\x7f";
            event.functionKey = true;
            break;
        default:
            break;  // arrows type nothing
    }
    return event;
}

KeyMonitorEvent FakeKeyMonitor::otherKey(std::string characters, Modifiers modifiers,
                                         bool functionKey) {
    KeyMonitorEvent event;
    event.type = KeyMonitorEvent::Type::keyDown;
    event.modifiers = modifiers;
    event.characters = std::move(characters);
    event.functionKey = functionKey;
    return event;
}

KeyMonitorEvent FakeKeyMonitor::modifiersChanged(Modifiers modifiers) {
    KeyMonitorEvent event;
    event.type = KeyMonitorEvent::Type::modifiersChanged;
    event.modifiers = modifiers;
    return event;
}

KeyMonitorEvent FakeKeyMonitor::mousePress(int button) {
    KeyMonitorEvent event;
    event.type = KeyMonitorEvent::Type::mousePress;
    event.button = button;
    return event;
}

}  // namespace platform::fake
