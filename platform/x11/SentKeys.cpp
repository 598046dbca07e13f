#include "platform/x11/SentKeys.h"

#include <algorithm>

namespace platform::x11 {

bool SentKeys::Reader::consume(std::uint8_t keycode, bool press) {
    const Clock::time_point now = Clock::now();
    std::lock_guard lock(mutex_);
    while (!notes_.empty() && now - notes_.front().at > kStaleAfter) notes_.pop_front();
    const auto it = std::find_if(notes_.begin(), notes_.end(), [&](const Note& note) {
        return note.keycode == keycode && note.press == press;
    });
    if (it == notes_.end()) return false;
    notes_.erase(it);
    return true;
}

std::shared_ptr<SentKeys::Reader> SentKeys::reader() {
    auto reader = std::make_shared<Reader>();
    std::lock_guard lock(mutex_);
    std::erase_if(readers_, [](const std::weak_ptr<Reader>& r) { return r.expired(); });
    readers_.push_back(reader);
    return reader;
}

void SentKeys::note(std::uint8_t keycode, bool press) {
    const Clock::time_point now = Clock::now();
    std::lock_guard lock(mutex_);
    for (const std::weak_ptr<Reader>& weak : readers_) {
        const std::shared_ptr<Reader> reader = weak.lock();
        if (!reader) continue;
        std::lock_guard readerLock(reader->mutex_);
        while (!reader->notes_.empty() && now - reader->notes_.front().at > kStaleAfter)
            reader->notes_.pop_front();
        reader->notes_.push_back({keycode, press, now});
    }
}

}  // namespace platform::x11
