#include "sync/couch/KeychainSecretStore.h"

#include <QEventLoop>

#include <qt6keychain/keychain.h>

namespace syncing {

namespace {

// Runs the job to its end on this thread.
void run(QKeychain::Job& job) {
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.start();
    loop.exec();
}

Error keyringError(const QKeychain::Job& job, const char* call) {
    // The keyring's own text names its state, never the secret.
    return makeError(ErrorCode::unavailable,
                     std::string(call) + ": " + job.errorString().toStdString());
}

}  // namespace

KeychainSecretStore::KeychainSecretStore(QString service) : service_(std::move(service)) {}

Result<std::optional<std::string>> KeychainSecretStore::password(const std::string& key) {
    QKeychain::ReadPasswordJob job(service_);
    job.setKey(QString::fromStdString(key));
    run(job);
    if (job.error() == QKeychain::EntryNotFound) return std::optional<std::string>();
    if (job.error() != QKeychain::NoError) return keyringError(job, "keyring read");
    return std::optional<std::string>(job.textData().toStdString());
}

Result<void> KeychainSecretStore::setPassword(const std::string& key, const std::string& password) {
    QKeychain::WritePasswordJob job(service_);
    job.setKey(QString::fromStdString(key));
    job.setTextData(QString::fromStdString(password));
    run(job);
    if (job.error() != QKeychain::NoError) return keyringError(job, "keyring write");
    return {};
}

Result<void> KeychainSecretStore::removePassword(const std::string& key) {
    QKeychain::DeletePasswordJob job(service_);
    job.setKey(QString::fromStdString(key));
    run(job);
    if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound)
        return keyringError(job, "keyring delete");
    return {};
}

}  // namespace syncing
