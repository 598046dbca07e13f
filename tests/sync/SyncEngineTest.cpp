// The engine on its own, with a recording delegate over the in-memory server: the queue (one
// change per record, the last one wins, a change made while its record is in flight stays),
// the state it hands out and takes back, and the automatic worker's start and stop.
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "sync/SyncEngine.h"
#include "sync/memory/MemoryServer.h"

namespace syncing {
namespace {

using namespace std::chrono_literals;

class Recorder : public SyncEngineDelegate {
public:
    void handleEvent(const Event& event, SyncEngine&) override {
        std::lock_guard lock(mutex);
        if (const auto* state = std::get_if<StateUpdate>(&event)) {
            lastState = state->serialization;
            ++stateUpdates;
        } else if (const auto* fetched = std::get_if<FetchedChanges>(&event)) {
            for (const auto& record : fetched->modified) fetchedIds.push_back(record.uuid);
        } else if (const auto* sent = std::get_if<SentChanges>(&event)) {
            for (const auto& record : sent->saved) {
                savedIds.push_back(record.uuid);
                tags[record.uuid] = record.tag;
            }
        }
        ++events;
    }
    std::optional<Record> recordFor(const std::string& uuid, SyncEngine& engine) override {
        if (onRecordFor) onRecordFor(uuid, engine);
        std::lock_guard lock(mutex);
        if (!rows.count(uuid)) return std::nullopt;
        Record record;
        record.zone = "quorvel";
        record.uuid = uuid;
        record.type = "Clip";
        record.fields["text"] = rows[uuid];
        record.tag = tags[uuid];
        return record;
    }

    std::mutex mutex;
    std::map<std::string, std::string> rows;
    std::map<std::string, std::string> tags;
    std::function<void(const std::string&, SyncEngine&)> onRecordFor;
    std::vector<uint8_t> lastState;
    int stateUpdates = 0;
    int events = 0;
    std::vector<std::string> fetchedIds;
    std::vector<std::string> savedIds;
};

const std::string kOne = "11111111-1111-4111-8111-111111111111";
const std::string kTwo = "22222222-2222-4222-8222-222222222222";

class EngineTest : public ::testing::Test {
protected:
    std::unique_ptr<SyncEngine> make(std::optional<std::vector<uint8_t>> state = std::nullopt,
                                     bool automatic = false) {
        EngineConfiguration configuration;
        configuration.transport = transport;
        configuration.delegate = &recorder;
        configuration.state = std::move(state);
        configuration.automatic = automatic;
        return std::make_unique<SyncEngine>(std::move(configuration));
    }

    std::shared_ptr<MemoryServer> server = MemoryServer::create();
    std::shared_ptr<MemoryTransport> transport = server->connect("alice", "/tmp/unused");
    Recorder recorder;
};

TEST_F(EngineTest, OneChangePerRecordTheLastWinsAndTheStateIsHandedOutBeforeAddReturns) {
    auto engine = make();
    engine->add({{PendingChange::Kind::save, kOne}, {PendingChange::Kind::save, kTwo}});
    EXPECT_EQ(recorder.stateUpdates, 1);
    engine->add({{PendingChange::Kind::remove, kOne}});
    EXPECT_EQ(recorder.stateUpdates, 2);
    const std::vector<PendingChange> expected = {{PendingChange::Kind::remove, kOne},
                                                 {PendingChange::Kind::save, kTwo}};
    EXPECT_EQ(engine->pendingChanges(), expected);

    // The handed-out state brings the queue back in a new engine.
    const auto state = recorder.lastState;
    engine.reset();
    auto again = make(state);
    EXPECT_EQ(again->pendingChanges(), expected);
}

TEST_F(EngineTest, UnreadableStateStartsFresh) {
    for (const std::string text :
         {"", "{", "[]", R"({"version":99})",
          R"({"version":1,"account":"","zone":"","token":"","pending":[["x","y"]]})"}) {
        const std::vector<uint8_t> bytes(text.begin(), text.end());
        EXPECT_FALSE(SyncEngine::isReadableState(bytes)) << text;
        auto engine = make(bytes);
        EXPECT_TRUE(engine->pendingChanges().empty());
        EXPECT_EQ(engine->feedToken(), "");
    }
}

TEST_F(EngineTest, AChangeMadeWhileItsRecordIsSentStaysQueued) {
    recorder.rows[kOne] = "first";
    auto engine = make();
    engine->add({{PendingChange::Kind::save, kOne}});
    recorder.onRecordFor = [&](const std::string& uuid, SyncEngine& inner) {
        recorder.onRecordFor = nullptr;
        inner.add({{PendingChange::Kind::save, uuid}});
    };
    EXPECT_EQ(engine->sendOnly().outcome, PassEnded::Outcome::ok);
    // Sent once, and the change made meanwhile went out in a second round of the same pass
    // only because it was still queued.
    EXPECT_EQ(recorder.savedIds.size(), 2u);
    EXPECT_TRUE(engine->pendingChanges().empty());
}

TEST_F(EngineTest, ASaveWithoutARecordIsDroppedAndNetworkFailuresKeepChangesQueued) {
    recorder.rows[kTwo] = "two";
    auto engine = make();
    engine->add({{PendingChange::Kind::save, kOne}, {PendingChange::Kind::save, kTwo}});
    transport->failNext(MemoryTransport::Call::save, MemoryTransport::Fault::unavailable);
    EXPECT_EQ(engine->syncOnce().outcome, PassEnded::Outcome::unreachable);
    const std::vector<PendingChange> left = {{PendingChange::Kind::save, kTwo}};
    EXPECT_EQ(engine->pendingChanges(), left);
    EXPECT_EQ(engine->syncOnce().outcome, PassEnded::Outcome::ok);
    EXPECT_TRUE(engine->pendingChanges().empty());
    EXPECT_EQ(server->liveIds("alice"), std::vector<std::string>{kTwo});
}

TEST_F(EngineTest, TheFeedPositionMovesPageByPage) {
    for (int i = 0; i < 5; ++i) {
        const std::string id = "0000000" + std::to_string(i) + "-0000-4000-8000-000000000000";
        server->inject("alice", id, R"({"recordType":"Clip","fields":{}})");
    }
    EngineConfiguration configuration;
    configuration.transport = transport;
    configuration.delegate = &recorder;
    configuration.pageSize = 2;
    SyncEngine engine(std::move(configuration));
    engine.fetchOnly();
    EXPECT_EQ(recorder.fetchedIds.size(), 5u);
    EXPECT_EQ(transport->calls(MemoryTransport::Call::fetch), 3);
    EXPECT_EQ(engine.feedToken(), "5");
}

TEST_F(EngineTest, TheWorkerSendsAChangeSoonAndStopsWithoutWaitingForTheServer) {
    recorder.rows[kOne] = "one";
    auto engine = make(std::nullopt, true);
    engine->add({{PendingChange::Kind::save, kOne}});
    for (int i = 0; i < 500 && server->liveIds("alice").empty(); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(server->liveIds("alice"), std::vector<std::string>{kOne});
    // The worker is now in its wait for the server; stop() ends it and returns.
    engine->stop();
    const int events = recorder.events;
    EXPECT_TRUE(engine->waitForWorker(5s));
    server->inject("alice", kTwo, R"({"recordType":"Clip","fields":{}})");
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(recorder.events, events);  // no delegate call after stop()
}

}  // namespace
}  // namespace syncing
