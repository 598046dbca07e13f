#pragma once
// MemoryServer: an in-memory server with the Transport contract, for tests and benchmarks. It
// keeps what a CouchDB-compatible server keeps: one database per user, documents as JSON text
// with revisions, deletions as tombstones, images as attachments, and a feed ordered by
// sequence in which every document appears once, at its latest change (our own saves
// included). Documents are read back through the same codec as CouchTransport uses, so bad
// input injected here meets the same checks.
//
// MemoryTransport is one device's connection. Faults are set per transport and per call; each
// is used once. Test controls live on these classes only.
//
// Both are identities, internally locked; any thread.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sync/Transport.h"

namespace syncing {

class MemoryTransport;

class MemoryServer : public std::enable_shared_from_this<MemoryServer> {
public:
    static std::shared_ptr<MemoryServer> create();

    // A device's transport, signed in as `user`, downloading images into `downloads` (made
    // 0700 on first use).
    std::shared_ptr<MemoryTransport> connect(const std::string& user,
                                             const std::filesystem::path& downloads);

    // ---- test controls ----
    // Stores a document as given (any text, valid JSON or not) under `id` in the user's
    // database, optionally with an attachment "image" of these bytes (`announcedLength`
    // overrides the length the feed announces).
    void inject(const std::string& user, const std::string& id, const std::string& bodyText,
                const std::optional<std::vector<uint8_t>>& image = std::nullopt,
                std::optional<int64_t> announcedLength = std::nullopt);
    void injectDeletion(const std::string& user, const std::string& id);
    // Deletes the user's database and makes it again, empty, with a new marker.
    void resetZone(const std::string& user);
    // Live documents in the user's database.
    std::vector<std::string> liveIds(const std::string& user) const;
    std::optional<std::string> documentText(const std::string& user, const std::string& id) const;
    int64_t saveCalls() const;

    MemoryServer(const MemoryServer&) = delete;
    MemoryServer& operator=(const MemoryServer&) = delete;

private:
    MemoryServer() = default;
    friend class MemoryTransport;

    struct Document {
        std::string bodyText;  // without _id, _rev, _attachments
        std::string rev;
        bool deleted = false;
        int64_t seq = 0;
        std::optional<std::vector<uint8_t>> image;
        std::string imageDigest;
        std::optional<int64_t> announcedLength;
        int generation = 0;
    };
    struct Database {
        std::string marker;
        int64_t seq = 0;
        std::map<std::string, Document> documents;
    };

    Database& databaseLocked(const std::string& user);
    void storeLocked(Database& database, const std::string& id, Document document);
    std::string newRevLocked(int generation);

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, Database> databases_;
    std::string serverUuid_;
    uint64_t counter_ = 0;
    int64_t saveCalls_ = 0;
};

class MemoryTransport final : public Transport {
public:
    enum class Call { identity, zone, fetch, save, remove, wait, imageDownload };
    enum class Fault {
        lostResponse,       // the call is carried out, the answer never arrives
        conflict,           // another writer changes the first record just before a save
        interleavedChange,  // the test's hook (another device's work) runs before the call
        slowReply,          // the answer comes late (a short real delay)
        unavailable,        // the server cannot be reached; nothing happens
        unauthorized,       // the server refuses the login
        accountSwitch,      // the device is now signed in as another user
        zoneReset,          // the database was deleted and made again just before the call
        rejected,           // a save: every record is refused (as a validation would)
    };

    MemoryTransport(std::shared_ptr<MemoryServer> server, std::string user,
                    std::filesystem::path downloads);

    // The fault hits the call of that kind after `after` more such calls have gone through.
    void failNext(Call call, Fault fault, int after = 0);
    void setInterleaveHook(std::function<void()> hook);
    void setUser(const std::string& user);
    const std::string& user() const { return user_; }
    // Calls made so far, per kind.
    int calls(Call call) const;

    Result<std::string> accountIdentity() override;
    Result<ZoneIdentity> ensureZone() override;
    Result<FetchPage> fetchChanges(const std::string& token, int limit) override;
    Result<std::vector<SaveResult>> save(const std::vector<Record>& records) override;
    Result<std::vector<DeleteResult>> deleteRecords(const std::vector<std::string>& uuids) override;
    Result<bool> waitForChanges(const std::string& token,
                                std::chrono::steady_clock::time_point deadline) override;
    void interruptWait() override;

private:
    // Applies a fault set for this call; an error means the call fails before it starts.
    std::optional<Error> before(Call call, std::optional<Fault>* lateFault = nullptr);
    std::optional<Fault> takeFault(Call call);
    Result<std::string> downloadLocked(const std::string& id, const MemoryServer::Document& doc);
    Result<Record> readLocked(const std::string& id, const MemoryServer::Document& doc,
                              bool download);

    std::shared_ptr<MemoryServer> server_;
    std::string user_;
    std::filesystem::path downloads_;
    mutable std::mutex faultMutex_;
    struct Pending {
        Call call;
        Fault fault;
        int after;
    };
    std::deque<Pending> faults_;
    std::function<void()> interleave_;
    std::map<Call, int> calls_;
    bool interrupted_ = false;  // under server_->mutex_
    uint64_t downloadCounter_ = 0;
};

// The digest the in-memory server gives an attachment.
std::string memoryDigest(const std::vector<uint8_t>& bytes);

}  // namespace syncing
