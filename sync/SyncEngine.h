#pragma once
// SyncEngine: keeps one zone of records in step with a server through a Transport. It holds
// the queue of pending changes (one per record, the last one wins), the feed position and who
// we were on the server, all in one state that it hands to its delegate as JSON after every
// change (the delegate stores it and gives it back at the next start). It asks the delegate
// for each record when it sends, and tells it what it fetched and what the server made of the
// sends.
//
// An identity. Manual mode: every pass runs on the thread that calls syncOnce() (tests).
// Automatic mode: one worker thread of its own passes after each change (within 0.5 s), when
// the server announces a change, and every 60 s; after a network failure it waits longer each
// time (1 s doubling to 60 s) and keeps every change queued. Delegate calls come one at a
// time, from the worker or from the caller of add(). stop() returns without waiting for the
// server: once it has returned, the delegate is never called again; the worker ends after its
// running network call, keeping the transport alive until then.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "sync/Record.h"
#include "sync/Result.h"
#include "sync/Transport.h"

namespace syncing {

class SyncEngine;

struct StateUpdate {
    std::vector<uint8_t> serialization;
};
struct AccountChange {
    enum class Kind { signIn, signOut, switchAccounts };
    Kind kind = Kind::signIn;
};
// The zone was made again on the server (its marker changed): the engine dropped its feed
// position and its queue; everything the server had is gone.
struct ZoneReset {};
struct FetchedChanges {
    std::vector<Record> modified;
    std::vector<std::string> deleted;
};
struct FailedSave {
    Record record;  // as it was sent
    SaveResult::Outcome outcome = SaveResult::Outcome::failed;
    std::optional<Record> serverRecord;
    std::optional<Error> error;
};
struct SentChanges {
    std::vector<Record> saved;
    std::vector<FailedSave> failedSaves;
    std::vector<std::string> deleted;
    std::vector<std::string> failedDeletes;
};
struct PassEnded {
    enum class Outcome { ok, unreachable, signedOut };
    Outcome outcome = Outcome::ok;
    int pending = 0;  // changes still queued
    int skipped = 0;  // feed entries that were no readable record of ours
};

using Event =
    std::variant<StateUpdate, AccountChange, ZoneReset, FetchedChanges, SentChanges, PassEnded>;

class SyncEngineDelegate {
public:
    virtual ~SyncEngineDelegate() = default;
    virtual void handleEvent(const Event& event, SyncEngine& engine) = 0;
    // The record to send for a queued save, built from the current row; none drops the save.
    virtual std::optional<Record> recordFor(const std::string& uuid, SyncEngine& engine) = 0;
};

struct EngineConfiguration {
    std::shared_ptr<Transport> transport;
    SyncEngineDelegate* delegate = nullptr;     // must outlive stop()
    std::optional<std::vector<uint8_t>> state;  // as handed out by the last StateUpdate
    bool automatic = false;
    int pageSize = 500;
    int batchSize = 500;
    std::chrono::milliseconds settle{200};          // automatic: wait after a change
    std::chrono::milliseconds pollInterval{60000};  // automatic: pass at least this often
    std::chrono::milliseconds maxBackoff{60000};
};

class SyncEngine {
public:
    explicit SyncEngine(EngineConfiguration configuration);
    ~SyncEngine();  // stop()
    SyncEngine(const SyncEngine&) = delete;
    SyncEngine& operator=(const SyncEngine&) = delete;

    // Whether the given state bytes would be restored (false: the engine starts fresh).
    static bool isReadableState(const std::vector<uint8_t>& bytes);

    // Queues the changes in order (a uuid already queued takes the new kind), then hands the
    // new state to the delegate before returning. A change re-added while its record is being
    // sent stays queued after that send.
    void add(const std::vector<PendingChange>& changes);
    // Queues the making of the zone (checked at every pass anyway).
    void addZoneSave();
    // Runs `work` on the calling thread between delegate calls, so that the owner's own
    // bookkeeping (its watermark) and the delegate never interleave. Nothing runs once stopped.
    void runExclusive(const std::function<void()>& work);
    std::vector<PendingChange> pendingChanges() const;
    std::string feedToken() const;

    // Manual mode: one pass (account, zone, fetch every page, send every queued change).
    PassEnded syncOnce();
    // Manual mode: a pass with only one half, for tests that order two devices' steps.
    PassEnded fetchOnly();
    PassEnded sendOnly();

    void stop();
    // Tests and benchmarks: waits until the worker has ended (after stop()). True when it did
    // within the time.
    bool waitForWorker(std::chrono::milliseconds timeout);

    struct Core;

private:
    std::shared_ptr<Core> core_;
};

}  // namespace syncing
