#pragma once
// MemorySecretStore: a SecretStore in memory for tests; setAvailable(false) plays a desktop
// without a keyring. Internally locked.

#include <map>
#include <mutex>

#include "sync/SecretStore.h"

namespace syncing {

class MemorySecretStore final : public SecretStore {
public:
    Result<std::optional<std::string>> password(const std::string& key) override {
        std::lock_guard lock(mutex_);
        if (!available_) return makeError(ErrorCode::unavailable, "no keyring");
        const auto found = values_.find(key);
        if (found == values_.end()) return std::optional<std::string>();
        return std::optional<std::string>(found->second);
    }
    Result<void> setPassword(const std::string& key, const std::string& password) override {
        std::lock_guard lock(mutex_);
        if (!available_) return makeError(ErrorCode::unavailable, "no keyring");
        values_[key] = password;
        return {};
    }
    Result<void> removePassword(const std::string& key) override {
        std::lock_guard lock(mutex_);
        if (!available_) return makeError(ErrorCode::unavailable, "no keyring");
        values_.erase(key);
        return {};
    }
    void setAvailable(bool available) {
        std::lock_guard lock(mutex_);
        available_ = available;
    }

private:
    std::mutex mutex_;
    std::map<std::string, std::string> values_;
    bool available_ = true;
};

}  // namespace syncing
