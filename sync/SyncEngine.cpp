#include "sync/SyncEngine.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "base/Log.h"

namespace syncing {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

struct Entry {
    PendingChange change;
    uint64_t generation = 0;
};

struct State {
    std::string account;
    std::string zone;
    std::string token;
    bool zoneSavePending = false;
    std::vector<Entry> pending;
    // Deletions we sent that the feed has not shown us yet: the feed shows our own changes
    // too, and our own deletion, fetched after the clip was restored here, would delete it
    // again.
    std::set<std::string> sentDeletions;
};

constexpr int kStateVersion = 1;

std::vector<uint8_t> serialize(const State& state) {
    json pending = json::array();
    for (const auto& entry : state.pending) {
        pending.push_back({entry.change.kind == PendingChange::Kind::save ? "save" : "delete",
                           entry.change.uuid});
    }
    const json object = {{"version", kStateVersion},
                         {"account", state.account},
                         {"zone", state.zone},
                         {"token", state.token},
                         {"zoneSave", state.zoneSavePending},
                         {"pending", pending},
                         {"sentDeletions", state.sentDeletions}};
    const std::string text = object.dump(-1, ' ', false, json::error_handler_t::replace);
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::optional<State> deserialize(const std::vector<uint8_t>& bytes) {
    const json object = json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (!object.is_object()) return std::nullopt;
    const auto version = object.find("version");
    if (version == object.end() || !version->is_number_integer() ||
        version->get<int64_t>() != kStateVersion)
        return std::nullopt;
    State state;
    const auto text = [&](const char* key, std::string& into) {
        const auto found = object.find(key);
        if (found == object.end() || !found->is_string()) return false;
        into = found->get<std::string>();
        return true;
    };
    if (!text("account", state.account) || !text("zone", state.zone) || !text("token", state.token))
        return std::nullopt;
    if (const auto zoneSave = object.find("zoneSave");
        zoneSave != object.end() && zoneSave->is_boolean())
        state.zoneSavePending = zoneSave->get<bool>();
    if (const auto sent = object.find("sentDeletions"); sent != object.end() && sent->is_array()) {
        for (const auto& uuid : *sent) {
            if (uuid.is_string()) state.sentDeletions.insert(uuid.get<std::string>());
        }
    }
    const auto pending = object.find("pending");
    if (pending == object.end() || !pending->is_array()) return std::nullopt;
    for (const auto& item : *pending) {
        if (!item.is_array() || item.size() != 2 || !item[0].is_string() || !item[1].is_string())
            return std::nullopt;
        const std::string kind = item[0].get<std::string>();
        if (kind != "save" && kind != "delete") return std::nullopt;
        state.pending.push_back(
            {{kind == "save" ? PendingChange::Kind::save : PendingChange::Kind::remove,
              item[1].get<std::string>()},
             0});
    }
    return state;
}

}  // namespace

struct SyncEngine::Core : std::enable_shared_from_this<SyncEngine::Core> {
    EngineConfiguration config;
    SyncEngine* owner = nullptr;

    // Held for every delegate call, so that calls come one at a time and a state handed out
    // later is never overtaken by an earlier one. Recursive: the delegate may add() from
    // inside an event.
    std::recursive_mutex delegateMutex;
    SyncEngineDelegate* delegate = nullptr;  // none once stopped

    mutable std::mutex stateMutex;
    State state;
    uint64_t nextGeneration = 1;
    std::unordered_map<std::string, size_t> index;  // uuid -> position in state.pending

    // Only the pass's thread reads and writes these.
    bool signedIn = false;
    bool signedOut = false;

    std::atomic<bool> stopped{false};
    std::atomic<bool> wake{false};
    std::mutex wakeMutex;
    std::condition_variable wakeCondition;
    std::mutex workerMutex;
    std::condition_variable workerCondition;
    bool workerRunning = false;

    void reindexLocked() {
        index.clear();
        for (size_t i = 0; i < state.pending.size(); ++i) index[state.pending[i].change.uuid] = i;
    }

    void addLocked(const PendingChange& change) {
        const auto found = index.find(change.uuid);
        if (found != index.end()) {
            state.pending[found->second] = {change, nextGeneration++};
        } else {
            index[change.uuid] = state.pending.size();
            state.pending.push_back({change, nextGeneration++});
        }
    }

    // Removes each entry only when it was not queued again since its generation was read.
    void settleLocked(const std::vector<std::pair<std::string, uint64_t>>& settled) {
        std::unordered_map<std::string, uint64_t> done;
        for (const auto& [uuid, generation] : settled) done[uuid] = generation;
        const auto before = state.pending.size();
        state.pending.erase(std::remove_if(state.pending.begin(), state.pending.end(),
                                           [&](const Entry& entry) {
                                               const auto found = done.find(entry.change.uuid);
                                               return found != done.end() &&
                                                      found->second == entry.generation;
                                           }),
                            state.pending.end());
        if (state.pending.size() != before) reindexLocked();
    }

    // Returns false when the engine was stopped (the event was not delivered).
    bool deliver(const Event& event) {
        std::lock_guard lock(delegateMutex);
        if (!delegate || !owner) return false;
        delegate->handleEvent(event, *owner);
        return true;
    }

    void deliverState() {
        std::lock_guard lock(delegateMutex);
        if (!delegate || !owner) return;
        std::vector<uint8_t> bytes;
        {
            std::lock_guard stateLock(stateMutex);
            bytes = serialize(state);
        }
        delegate->handleEvent(StateUpdate{std::move(bytes)}, *owner);
    }

    std::optional<Record> recordFor(const std::string& uuid) {
        std::lock_guard lock(delegateMutex);
        if (!delegate || !owner) return std::nullopt;
        return delegate->recordFor(uuid, *owner);
    }

    void resetForNewZone(const std::string& account) {
        std::lock_guard lock(stateMutex);
        state = State{};
        state.account = account;
        index.clear();
    }

    static PassEnded::Outcome outcomeOf(const Error& error) {
        return error.kind == ErrorCode::unauthorized ? PassEnded::Outcome::signedOut
                                                     : PassEnded::Outcome::unreachable;
    }

    PassEnded finish(PassEnded::Outcome outcome, int skipped) {
        PassEnded ended;
        ended.outcome = outcome;
        ended.skipped = skipped;
        {
            std::lock_guard lock(stateMutex);
            ended.pending = static_cast<int>(state.pending.size());
        }
        deliver(ended);
        return ended;
    }

    // Account and zone; false (with the outcome) when the pass cannot go on.
    std::optional<PassEnded::Outcome> checkAccountAndZone() {
        auto& transport = *config.transport;
        const auto identity = transport.accountIdentity();
        if (!identity) {
            if (identity.error().kind == ErrorCode::unauthorized) {
                if (!signedOut) {
                    signedOut = true;
                    signedIn = false;
                    deliver(AccountChange{AccountChange::Kind::signOut});
                }
                return PassEnded::Outcome::signedOut;
            }
            return PassEnded::Outcome::unreachable;
        }
        std::string known;
        {
            std::lock_guard lock(stateMutex);
            known = state.account;
        }
        if (!known.empty() && known != identity.value()) {
            base::log("sync: signed in as another account; starting over");
            resetForNewZone(identity.value());
            signedIn = true;
            signedOut = false;
            deliverState();
            deliver(AccountChange{AccountChange::Kind::switchAccounts});
        } else {
            if (known.empty()) {
                std::lock_guard lock(stateMutex);
                state.account = identity.value();
            }
            if (!signedIn) {
                signedIn = true;
                signedOut = false;
                deliver(AccountChange{AccountChange::Kind::signIn});
            }
        }

        const auto zone = transport.ensureZone();
        if (!zone) return outcomeOf(zone.error());
        bool reset = false;
        bool changed = false;
        {
            std::lock_guard lock(stateMutex);
            if (!state.zone.empty() && state.zone != zone.value().zone) {
                reset = true;
            } else if (state.zone != zone.value().zone || state.zoneSavePending) {
                state.zone = zone.value().zone;
                state.zoneSavePending = false;
                changed = true;
            }
        }
        if (reset) {
            base::log("sync: the server's zone was made again; starting over");
            resetForNewZone(identity.value());
            {
                std::lock_guard lock(stateMutex);
                state.zone = zone.value().zone;
            }
            deliverState();
            deliver(ZoneReset{});
        } else if (changed) {
            deliverState();
        }
        return std::nullopt;
    }

    std::optional<PassEnded::Outcome> fetchAll(int& skipped) {
        auto& transport = *config.transport;
        for (;;) {
            if (stopped) return PassEnded::Outcome::ok;
            std::string token;
            {
                std::lock_guard lock(stateMutex);
                token = state.token;
            }
            auto page = transport.fetchChanges(token, config.pageSize);
            if (!page) return outcomeOf(page.error());
            skipped += page.value().skipped;
            {
                std::lock_guard lock(stateMutex);
                auto& deleted = page.value().deleted;
                deleted.erase(std::remove_if(deleted.begin(), deleted.end(),
                                             [&](const std::string& uuid) {
                                                 return state.sentDeletions.erase(uuid) > 0;
                                             }),
                              deleted.end());
                for (const auto& record : page.value().modified)
                    state.sentDeletions.erase(record.uuid);
            }
            if (!page.value().modified.empty() || !page.value().deleted.empty()) {
                if (!deliver(FetchedChanges{std::move(page.value().modified),
                                            std::move(page.value().deleted)}))
                    return PassEnded::Outcome::ok;
            }
            // The feed position moves only once the page has been applied.
            {
                std::lock_guard lock(stateMutex);
                state.token = page.value().nextToken;
            }
            deliverState();
            // A server that says "more" without moving on would keep us here for good.
            if (!page.value().moreComing || page.value().nextToken == token) break;
        }
        return std::nullopt;
    }

    std::optional<PassEnded::Outcome> sendAll() {
        auto& transport = *config.transport;
        // A record sent twice in one pass (refused, queued again, refused again) waits for
        // the next pass, so that two devices in a fight do not spin.
        std::map<std::string, int> sentThisPass;
        for (;;) {
            if (stopped) return std::nullopt;
            std::vector<Entry> batch;
            {
                std::lock_guard lock(stateMutex);
                for (const auto& entry : state.pending) {
                    if (sentThisPass[entry.change.uuid] >= 2) continue;
                    batch.push_back(entry);
                    if (static_cast<int>(batch.size()) >= config.batchSize) break;
                }
            }
            if (batch.empty()) return std::nullopt;
            for (const auto& entry : batch) ++sentThisPass[entry.change.uuid];

            std::vector<Record> records;
            std::vector<uint64_t> recordGenerations;
            std::vector<std::string> removals;
            std::vector<uint64_t> removalGenerations;
            std::vector<std::pair<std::string, uint64_t>> dropped;
            for (const auto& entry : batch) {
                if (entry.change.kind == PendingChange::Kind::remove) {
                    removals.push_back(entry.change.uuid);
                    removalGenerations.push_back(entry.generation);
                } else if (auto record = recordFor(entry.change.uuid)) {
                    records.push_back(std::move(*record));
                    recordGenerations.push_back(entry.generation);
                } else {
                    dropped.emplace_back(entry.change.uuid, entry.generation);
                }
            }
            if (stopped) return std::nullopt;

            SentChanges sent;
            std::vector<std::string> echoes;  // deletions the feed will show us
            std::vector<std::pair<std::string, uint64_t>> settled = dropped;
            std::optional<PassEnded::Outcome> failure;
            if (!records.empty()) {
                auto results = transport.save(records);
                if (!results) {
                    failure = outcomeOf(results.error());
                } else {
                    std::unordered_map<std::string, size_t> position;
                    for (size_t i = 0; i < records.size(); ++i) position[records[i].uuid] = i;
                    for (auto& result : results.value()) {
                        const auto at = position.find(result.uuid);
                        if (at == position.end()) continue;  // an answer for no record we sent
                        settled.emplace_back(result.uuid, recordGenerations[at->second]);
                        if (result.outcome == SaveResult::Outcome::saved && result.record) {
                            sent.saved.push_back(std::move(*result.record));
                        } else {
                            sent.failedSaves.push_back({records[at->second], result.outcome,
                                                        std::move(result.serverRecord),
                                                        std::move(result.error)});
                        }
                    }
                }
            }
            if (!failure && !removals.empty()) {
                auto results = transport.deleteRecords(removals);
                if (!results) {
                    failure = outcomeOf(results.error());
                } else {
                    std::unordered_map<std::string, size_t> position;
                    for (size_t i = 0; i < removals.size(); ++i) position[removals[i]] = i;
                    for (const auto& result : results.value()) {
                        const auto at = position.find(result.uuid);
                        if (at == position.end()) continue;
                        settled.emplace_back(result.uuid, removalGenerations[at->second]);
                        (result.error ? sent.failedDeletes : sent.deleted).push_back(result.uuid);
                        if (!result.error && result.existed) echoes.push_back(result.uuid);
                    }
                }
            }
            {
                std::lock_guard lock(stateMutex);
                settleLocked(settled);
                for (const auto& uuid : echoes) state.sentDeletions.insert(uuid);
            }
            if (!sent.saved.empty() || !sent.failedSaves.empty() || !sent.deleted.empty() ||
                !sent.failedDeletes.empty()) {
                deliver(sent);
            }
            deliverState();
            if (failure) return failure;
        }
    }

    PassEnded pass(bool fetch, bool send) {
        int skipped = 0;
        if (const auto failed = checkAccountAndZone()) return finish(*failed, skipped);
        if (fetch) {
            if (const auto failed = fetchAll(skipped)) return finish(*failed, skipped);
        }
        if (send) {
            if (const auto failed = sendAll()) return finish(*failed, skipped);
        }
        return finish(PassEnded::Outcome::ok, skipped);
    }

    bool waitFor(std::chrono::milliseconds duration, bool wakeOnChange) {
        std::unique_lock lock(wakeMutex);
        return wakeCondition.wait_for(
            lock, duration, [&] { return stopped.load() || (wakeOnChange && wake.load()); });
    }

    void run() {
        std::chrono::milliseconds backoff{0};
        while (!stopped) {
            wake = false;
            const PassEnded ended = pass(true, true);
            if (stopped) break;
            if (ended.outcome != PassEnded::Outcome::ok) {
                backoff =
                    std::min(config.maxBackoff,
                             backoff.count() == 0 ? std::chrono::milliseconds(1000) : backoff * 2);
                waitFor(backoff, false);
                continue;
            }
            backoff = std::chrono::milliseconds(0);
            if (wake) {
                waitFor(config.settle, false);
                continue;
            }
            std::string token;
            {
                std::lock_guard lock(stateMutex);
                token = state.token;
            }
            const auto changed =
                config.transport->waitForChanges(token, Clock::now() + config.pollInterval);
            if (!changed && !stopped) waitFor(std::chrono::milliseconds(1000), true);
            if (wake && !stopped) waitFor(config.settle, false);
        }
        std::lock_guard lock(workerMutex);
        workerRunning = false;
        workerCondition.notify_all();
    }
};

SyncEngine::SyncEngine(EngineConfiguration configuration) : core_(std::make_shared<Core>()) {
    core_->config = std::move(configuration);
    core_->owner = this;
    core_->delegate = core_->config.delegate;
    if (core_->config.state) {
        if (auto restored = deserialize(*core_->config.state)) {
            core_->state = std::move(*restored);
            for (auto& entry : core_->state.pending) entry.generation = core_->nextGeneration++;
            core_->reindexLocked();
        }
    }
    if (core_->config.automatic) {
        core_->workerRunning = true;
        std::thread([core = core_] { core->run(); }).detach();
    }
}

SyncEngine::~SyncEngine() {
    stop();
}

bool SyncEngine::isReadableState(const std::vector<uint8_t>& bytes) {
    return deserialize(bytes).has_value();
}

void SyncEngine::add(const std::vector<PendingChange>& changes) {
    if (changes.empty()) return;
    {
        std::lock_guard lock(core_->stateMutex);
        for (const auto& change : changes) core_->addLocked(change);
    }
    core_->deliverState();
    core_->wake = true;
    core_->wakeCondition.notify_all();
    core_->config.transport->interruptWait();
}

void SyncEngine::runExclusive(const std::function<void()>& work) {
    std::lock_guard lock(core_->delegateMutex);
    if (!core_->delegate) return;
    work();
}

void SyncEngine::addZoneSave() {
    {
        std::lock_guard lock(core_->stateMutex);
        core_->state.zoneSavePending = true;
    }
    core_->deliverState();
}

std::vector<PendingChange> SyncEngine::pendingChanges() const {
    std::lock_guard lock(core_->stateMutex);
    std::vector<PendingChange> result;
    for (const auto& entry : core_->state.pending) result.push_back(entry.change);
    return result;
}

std::string SyncEngine::feedToken() const {
    std::lock_guard lock(core_->stateMutex);
    return core_->state.token;
}

PassEnded SyncEngine::syncOnce() {
    return core_->pass(true, true);
}
PassEnded SyncEngine::fetchOnly() {
    return core_->pass(true, false);
}
PassEnded SyncEngine::sendOnly() {
    return core_->pass(false, true);
}

void SyncEngine::stop() {
    {
        std::lock_guard lock(core_->delegateMutex);
        if (core_->stopped && !core_->delegate) return;
        core_->stopped = true;
        core_->delegate = nullptr;
        core_->owner = nullptr;
    }
    core_->wakeCondition.notify_all();
    core_->config.transport->interruptWait();
}

bool SyncEngine::waitForWorker(std::chrono::milliseconds timeout) {
    std::unique_lock lock(core_->workerMutex);
    return core_->workerCondition.wait_for(lock, timeout, [&] { return !core_->workerRunning; });
}

}  // namespace syncing
