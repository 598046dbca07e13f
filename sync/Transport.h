#pragma once
// Transport: the sync engine's view of a server. One zone (database) per account, records in
// it addressed by uuid, a feed of changes read from an opaque token, and a wait for the next
// change. Back ends: MemoryServer's transport (tests) and CouchTransport (a CouchDB-compatible
// server).
//
// An identity, used by one thread at a time (the engine's worker, or the caller in manual
// mode), except interruptWait(), which any thread may call to end a running wait early.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sync/Record.h"
#include "sync/Result.h"

namespace syncing {

// Who we are on the server. Two identities differ when the server, the user, or the zone's
// life (a database deleted and made again) differ.
struct ZoneIdentity {
    std::string account;  // server and user
    std::string zone;     // the marker made together with the zone
    bool operator==(const ZoneIdentity&) const = default;
};

struct FetchPage {
    std::vector<Record> modified;
    std::vector<std::string> deleted;  // uuids
    std::string nextToken;
    bool moreComing = false;
    // Entries of the feed that were not records of ours or could not be read; they are left
    // out of `modified` and `deleted` and the token moves past them.
    int skipped = 0;
};

struct SaveResult {
    enum class Outcome {
        saved,        // `record` is the stored version (new tag, image digest)
        conflict,     // the server has another version: `serverRecord`, when it could be read
        unknownItem,  // the base version no longer exists on the server (deleted)
        failed,       // refused for another reason (`error`)
    };
    std::string uuid;
    Outcome outcome = Outcome::failed;
    std::optional<Record> record;
    std::optional<Record> serverRecord;
    std::optional<Error> error;
};

struct DeleteResult {
    std::string uuid;
    std::optional<Error> error;  // none: deleted, or it was not there
    bool existed = false;        // a live record was deleted (it will show in the feed)
};

class Transport {
public:
    virtual ~Transport() = default;

    // The account this transport signs in as: unauthorized when the server refuses the login,
    // unavailable when it cannot be reached.
    virtual Result<std::string> accountIdentity() = 0;
    // Makes sure the zone exists (creating it, and its marker, only when it is missing) and
    // returns who we are in it.
    virtual Result<ZoneIdentity> ensureZone() = 0;
    // One page of changes after `token` (empty: from the beginning), at most `limit` entries.
    virtual Result<FetchPage> fetchChanges(const std::string& token, int limit) = 0;
    // Saves each record over its tag (empty tag: the record must be new, or deleted).
    virtual Result<std::vector<SaveResult>> save(const std::vector<Record>& records) = 0;
    // Deletes whatever version the server has; an absent record counts as deleted.
    virtual Result<std::vector<DeleteResult>> deleteRecords(
        const std::vector<std::string>& uuids) = 0;
    // Blocks until the feed has changes after `token` (true), the deadline has passed or
    // interruptWait() was called (false).
    virtual Result<bool> waitForChanges(const std::string& token,
                                        std::chrono::steady_clock::time_point deadline) = 0;
    virtual void interruptWait() = 0;
};

}  // namespace syncing
