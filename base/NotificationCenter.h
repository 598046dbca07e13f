#pragma once
// A process-wide notification centre. post() is synchronous on the posting thread: observers
// registered with the inline executor have run when post() returns; observers registered with
// another executor (the main one) get the notification queued there, so the poster never
// waits for another thread. Any thread may post, add and remove observers at any time; an
// observer removed before a queued delivery runs does not receive it. Callbacks run without any
// internal lock held, so they may post, add or remove observers.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/Executor.h"

namespace base {

using NotificationValue = std::variant<std::monostate, bool, int64_t, double, std::string>;
using UserInfo = std::map<std::string, NotificationValue>;

struct Notification {
    std::string name;
    const void* sender = nullptr;  // identity only; never dereferenced by the centre
    UserInfo userInfo;

    // Typed look-ups into userInfo; none when absent or of another type.
    const std::string* string(const std::string& key) const;
    std::optional<bool> boolean(const std::string& key) const;
    std::optional<int64_t> integer(const std::string& key) const;
};

class NotificationCenter {
public:
    using Token = uint64_t;
    using Callback = std::function<void(const Notification&)>;

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    static NotificationCenter& defaultCenter();

    // sender nullptr observes every sender. executor nullptr means inline. The executor must
    // outlive the observer.
    Token addObserver(std::string name, const void* sender, Executor* executor, Callback callback);
    void removeObserver(Token token);
    void post(const Notification& notification);
    void post(std::string name, const void* sender = nullptr, UserInfo userInfo = {});

private:
    struct Observer;
    mutable std::mutex mutex_;
    std::map<Token, std::shared_ptr<Observer>> observers_;
    Token next_ = 1;
};

}  // namespace base
