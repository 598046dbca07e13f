#pragma once
// CouchTransport: the Transport over a CouchDB-compatible server (CouchDB, pouchdb-server). The
// zone is the database the settings' URL names; a record is a document whose _id is the uuid,
// whose body is RecordCodec's, and whose _rev is the change tag; an image is the attachment
// "image". Login is HTTP Basic with the user and the keyring's password, sent only in the
// Authorization header: plain http is refused for any host but this machine's loopback, no
// certificate error is ignored, and redirects are not followed.
//
// An identity. Requests run synchronously on the calling thread, each with its own event loop
// (the engine's worker, or the caller in manual mode; a QCoreApplication must exist);
// interruptWait() may come from any thread.

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include "sync/Transport.h"

class QEventLoop;
class QIODevice;
class QNetworkAccessManager;

namespace syncing {

class CouchTransport final : public Transport {
public:
    struct Settings {
        QString url;  // the database, e.g. https://example.org/quorvel or http://127.0.0.1:5984/q
        QString user;
        QString password;
        QString downloads;  // folder for fetched images (made 0700)
        std::chrono::milliseconds requestTimeout{30000};
        std::chrono::milliseconds longpollLimit{25000};
        int maxBatchBytes = 8 * 1024 * 1024;
        // Tests: certificates to trust besides the system's (never a way to skip the check).
        QList<QSslCertificate> extraCertificates;
    };

    // invalidArgument when the URL cannot be used: not http(s), plain http to a host other
    // than loopback, credentials inside the URL, or no database name.
    static Result<std::shared_ptr<CouchTransport>> create(Settings settings);
    ~CouchTransport() override;

    // Whether plain http may go to this host (127.0.0.0/8, ::1, localhost).
    static bool isLoopbackHost(const QString& host);

    Result<std::string> accountIdentity() override;
    Result<ZoneIdentity> ensureZone() override;
    Result<FetchPage> fetchChanges(const std::string& token, int limit) override;
    Result<std::vector<SaveResult>> save(const std::vector<Record>& records) override;
    Result<std::vector<DeleteResult>> deleteRecords(const std::vector<std::string>& uuids) override;
    Result<bool> waitForChanges(const std::string& token,
                                std::chrono::steady_clock::time_point deadline) override;
    void interruptWait() override;

    struct Reply;

private:
    explicit CouchTransport(Settings settings);

    Reply request(const QByteArray& verb, const QUrl& url, const QByteArray& body = {},
                  std::chrono::milliseconds timeout = std::chrono::milliseconds(0),
                  QIODevice* sink = nullptr, bool interruptible = false);
    QUrl databaseUrl(const QString& suffix = {}, const QString& query = {}) const;
    QNetworkAccessManager& manager();
    Result<std::string> download(const std::string& id, const std::string& rev);
    Result<Record> readDocument(const QByteArray& json, bool withImage);
    Result<std::optional<Record>> fetchServerRecord(const std::string& id);
    Result<std::vector<SaveResult>> saveBatch(const std::vector<Record>& records, bool inlineAll);

    Settings settings_;
    QUrl database_;
    QUrl root_;
    QString databaseName_;
    QByteArray authorization_;
    bool isAdmin_ = false;

    std::unique_ptr<QNetworkAccessManager> manager_;
    std::thread::id managerThread_;

    std::mutex waitMutex_;
    QPointer<QEventLoop> waitLoop_;
    bool interrupted_ = false;
    uint64_t downloadCounter_ = 0;
};

}  // namespace syncing
