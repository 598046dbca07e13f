#pragma once
// SecretStore: where the sync password lives (the desktop's Secret Service through
// KeychainSecretStore; MemorySecretStore in tests). Never a defaults file, a log line or a URL.
//
// An identity; any thread, one call at a time per instance.

#include <optional>
#include <string>

#include "sync/Result.h"

namespace syncing {

class SecretStore {
public:
    virtual ~SecretStore() = default;
    // none: no password stored under `key`; unavailable: no keyring answers (or it is locked).
    virtual Result<std::optional<std::string>> password(const std::string& key) = 0;
    virtual Result<void> setPassword(const std::string& key, const std::string& password) = 0;
    virtual Result<void> removePassword(const std::string& key) = 0;
};

}  // namespace syncing
