#pragma once
// KeychainSecretStore: the sync password in the desktop's Secret Service (GNOME Keyring,
// KWallet) through qtkeychain, with its plain-file fallback turned off: without a keyring
// there is no password, never one in a file.
//
// An identity. Each call waits for the keyring on the calling thread with its own event loop
// (a QCoreApplication must exist).

#include <QString>

#include "sync/SecretStore.h"

namespace syncing {

class KeychainSecretStore final : public SecretStore {
public:
    explicit KeychainSecretStore(QString service = QStringLiteral("Quorvel sync"));

    Result<std::optional<std::string>> password(const std::string& key) override;
    Result<void> setPassword(const std::string& key, const std::string& password) override;
    Result<void> removePassword(const std::string& key) override;

private:
    QString service_;
};

}  // namespace syncing
