#include "base/NotificationCenter.h"

#include <atomic>

namespace base {

// Shared between the centre and any delivery queued on another executor, so a queued delivery
// can see that its observer was removed (or the centre destroyed) before it ran.
struct NotificationCenter::Observer {
    std::string name;
    const void* sender = nullptr;
    Executor* executor = nullptr;
    Callback callback;
    std::atomic<bool> active{true};
};

const std::string* Notification::string(const std::string& key) const {
    auto it = userInfo.find(key);
    if (it == userInfo.end()) return nullptr;
    return std::get_if<std::string>(&it->second);
}

std::optional<bool> Notification::boolean(const std::string& key) const {
    auto it = userInfo.find(key);
    if (it == userInfo.end()) return std::nullopt;
    if (const bool* value = std::get_if<bool>(&it->second)) return *value;
    return std::nullopt;
}

std::optional<int64_t> Notification::integer(const std::string& key) const {
    auto it = userInfo.find(key);
    if (it == userInfo.end()) return std::nullopt;
    if (const int64_t* value = std::get_if<int64_t>(&it->second)) return *value;
    return std::nullopt;
}

NotificationCenter::NotificationCenter() = default;

NotificationCenter::~NotificationCenter() {
    std::lock_guard lock(mutex_);
    for (auto& [token, observer] : observers_) observer->active.store(false);
}

NotificationCenter& NotificationCenter::defaultCenter() {
    // Never destroyed: observers may be removed, and notifications posted, from static
    // destructors of other translation units.
    static NotificationCenter* center = new NotificationCenter;
    return *center;
}

NotificationCenter::Token NotificationCenter::addObserver(std::string name, const void* sender,
                                                          Executor* executor, Callback callback) {
    auto observer = std::make_shared<Observer>();
    observer->name = std::move(name);
    observer->sender = sender;
    observer->executor = executor == &Executor::inlineExecutor() ? nullptr : executor;
    observer->callback = std::move(callback);
    std::lock_guard lock(mutex_);
    Token token = next_++;
    observers_.emplace(token, std::move(observer));
    return token;
}

void NotificationCenter::removeObserver(Token token) {
    std::shared_ptr<Observer> observer;
    {
        std::lock_guard lock(mutex_);
        auto it = observers_.find(token);
        if (it == observers_.end()) return;
        observer = std::move(it->second);
        observers_.erase(it);
    }
    observer->active.store(false);
}

void NotificationCenter::post(const Notification& notification) {
    // Snapshot the matching observers, then call them with the lock released: callbacks may
    // post, add or remove observers, and a queued executor must never be entered under our lock.
    std::vector<std::shared_ptr<Observer>> targets;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [token, observer] : observers_) {
            if (observer->name != notification.name) continue;
            if (observer->sender != nullptr && observer->sender != notification.sender) continue;
            targets.push_back(observer);
        }
    }
    std::shared_ptr<const Notification> queued;
    for (const auto& observer : targets) {
        // An earlier callback of this same post may have removed this observer.
        if (!observer->active.load()) continue;
        if (observer->executor == nullptr) {
            observer->callback(notification);
            continue;
        }
        if (!queued) queued = std::make_shared<const Notification>(notification);
        observer->executor->execute([observer, queued] {
            if (observer->active.load()) observer->callback(*queued);
        });
    }
}

void NotificationCenter::post(std::string name, const void* sender, UserInfo userInfo) {
    Notification notification;
    notification.name = std::move(name);
    notification.sender = sender;
    notification.userInfo = std::move(userInfo);
    post(notification);
}

}  // namespace base
