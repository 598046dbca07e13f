// Two machines over the in-memory server: every kind of row travels, edits and deletions go both
// ways, conflicts settle on one version, and what breaks in the middle of a sync (a lost
// answer, a conflict, another machine's write, a slow or absent server, a new account or zone)
// still ends with both machines showing the same data, nothing twice.
#include <gtest/gtest.h>

#include "tests/app/sync/SyncDevices.h"

namespace app::testing {
namespace {

using syncing::MemoryServer;
using syncing::MemoryTransport;
using Call = MemoryTransport::Call;
using Fault = MemoryTransport::Fault;

class TwoDevices : public ::testing::Test {
protected:
    void SetUp() override {
        server = MemoryServer::create();
        a = std::make_unique<Device>("a", root.path(), server);
        b = std::make_unique<Device>("b", root.path(), server, "alice", 1'700'000'000.0 + 0.5);
        a->start();
        b->start();
    }
    void TearDown() override {
        a.reset();
        b.reset();
    }

    // A pinboard tree, a filed clip, a snippet with keyword and tags, an image clip.
    void makeContent(Device& device) {
        auto& store = *device.store;
        const auto projects = store.folder("Work/Projects");
        const auto filed =
            store.insert("filed in projects", core::ClipKind::text, {.sourceApp = "Editor"});
        store.setFolder(filed->id, projects.id);
        const int64_t snippet =
            store.createSnippet({"Greeting", "Hello {date}", "hii", std::nullopt});
        store.setTags(snippet, {"mail", "greeting"});
        const auto image = device.imageFile("clip-1.png", "PNG-BYTES-ONE");
        store.insert("", core::ClipKind::image, {.imagePath = image.string()});
        store.insert("loose text", core::ClipKind::text);
    }

    void expectSame() {
        EXPECT_EQ(a->dump(), b->dump());
        expectNoDuplicates(*a);
        expectNoDuplicates(*b);
    }

    TempRoot root;
    std::shared_ptr<MemoryServer> server;
    std::unique_ptr<Device> a;
    std::unique_ptr<Device> b;
};

TEST_F(TwoDevices, EveryKindOfRowReachesTheOtherMachine) {
    makeContent(*a);
    a->sync();
    b->sync();
    expectSame();
    EXPECT_NE(b->dump().find("image=PNG-BYTES-ONE"), std::string::npos);
    EXPECT_NE(b->dump().find("folder=Work/Projects"), std::string::npos);
    EXPECT_EQ(a->status().rfind("Synced ", 0), 0u) << a->status();
    EXPECT_EQ(b->status().rfind("Synced ", 0), 0u) << b->status();
    // Fetched images leave nothing behind in the download folder.
    const auto downloads = b->store->imagesDirectory().parent_path() / "sync-downloads";
    EXPECT_TRUE(!fs::exists(downloads) || fs::is_empty(downloads));
}

TEST_F(TwoDevices, EditsTravelBothWays) {
    makeContent(*a);
    settle({a.get(), b.get()});
    a->clock.advance(10);
    a->store->updateText(a->find("loose text")->id, "loose text, edited on a");
    a->sync();
    b->sync();
    b->clock.advance(20);
    const auto* filed = b->find("filed in projects");
    b->store->setPinned(filed->id, true);
    b->store->setTags(filed->id, {"urgent"});
    b->sync();
    a->sync();
    expectSame();
    EXPECT_TRUE(a->find("filed in projects")->pinned);
    EXPECT_NE(b->find("loose text, edited on a"), nullptr);
}

TEST_F(TwoDevices, DeletionsTravelAndPinboardsHandTheirContentsUp) {
    makeContent(*a);
    settle({a.get(), b.get()});
    a->clock.advance(10);
    const auto work = a->store->folder("Work");
    a->store->deleteFolder(work.id);
    a->store->deleteClip(a->find("loose text")->id);
    settle({a.get(), b.get()});
    expectSame();
    EXPECT_EQ(b->find("loose text"), nullptr);
    EXPECT_NE(b->dump().find("folder=Projects"), std::string::npos) << b->dump();
}

// A deleted record loses its tag on the server: a restored clip must be sent as a new record,
// and a record someone else deleted is sent again once without its old tag.
TEST_F(TwoDevices, ARestoredClipReachesTheOtherMachineAfterItsDeletionWasSent) {
    makeContent(*a);
    settle({a.get(), b.get()});
    const int64_t id = a->find("loose text")->id;
    a->clock.advance(10);
    a->store->deleteClip(id);
    a->sync();
    b->sync();
    EXPECT_EQ(b->find("loose text"), nullptr);
    a->clock.advance(10);
    a->store->restore(id);
    a->sync();
    EXPECT_EQ(a->status().rfind("Synced ", 0), 0u) << a->status();
    b->sync();
    EXPECT_NE(b->find("loose text"), nullptr);
    expectSame();
}

TEST_F(TwoDevices, AnEditOfAClipDeletedElsewhereIsSentAgainAsANewRecord) {
    makeContent(*a);
    settle({a.get(), b.get()});
    a->clock.advance(10);
    a->store->deleteClip(a->find("loose text")->id);
    a->sync();
    b->clock.advance(20);
    b->store->updateText(b->find("loose text")->id, "loose text, kept by b");
    b->sendOnly();  // over the tag of the deleted version
    EXPECT_EQ(b->status().rfind("Synced ", 0), 0u) << b->status();
    settle({a.get(), b.get()});
    expectSame();
    EXPECT_NE(a->find("loose text, kept by b"), nullptr);
}

// The later edit wins at the server as well: the machine whose edit is older gets the newer
// one instead of overwriting it.
TEST_F(TwoDevices, AnOlderEditRefusedByTheServerTakesTheNewerOne) {
    makeContent(*a);
    settle({a.get(), b.get()});
    a->clock.advance(5);
    a->store->updateText(a->find("loose text")->id, "older edit on a");
    b->clock.advance(50);
    b->store->updateText(b->find("loose text")->id, "newer edit on b");
    b->sync();
    a->sendOnly();  // refused: the server has b's version
    EXPECT_NE(a->find("newer edit on b"), nullptr) << a->dump();
    const auto uuid = a->find("newer edit on b")->uuid;
    EXPECT_NE(server->documentText("alice", uuid)->find("newer edit on b"), std::string::npos);
    settle({a.get(), b.get()});
    expectSame();
}

TEST_F(TwoDevices, ANewerEditRefusedByTheServerReplacesTheServersVersion) {
    makeContent(*a);
    settle({a.get(), b.get()});
    b->clock.advance(5);
    b->store->updateText(b->find("loose text")->id, "older edit on b");
    b->sync();
    a->clock.advance(50);
    a->store->updateText(a->find("loose text")->id, "newer edit on a");
    a->sendOnly();
    const auto uuid = a->find("newer edit on a")->uuid;
    EXPECT_NE(server->documentText("alice", uuid)->find("newer edit on a"), std::string::npos);
    settle({a.get(), b.get()});
    expectSame();
    EXPECT_NE(b->find("newer edit on a"), nullptr);
}

TEST_F(TwoDevices, EditsAtTheSameMomentSettleOnOneVersion) {
    makeContent(*a);
    settle({a.get(), b.get()});
    b->clock.set(a->clock.now() + 100);
    a->clock.set(a->clock.now() + 100);
    a->store->updateText(a->find("loose text")->id, "same moment on a");
    b->store->updateText(b->find("loose text")->id, "same moment on b");
    a->clock.advance(1);
    b->clock.advance(1);
    a->sync();
    b->sync();
    settle({a.get(), b.get()});
    expectSame();

    // And when the loser fetches before it sends.
    b->clock.set(a->clock.now() + 100);
    a->clock.set(a->clock.now() + 100);
    a->store->setTags(a->find("filed in projects")->id, {"from-a"});
    b->store->setTags(b->find("filed in projects")->id, {"from-b"});
    a->clock.advance(1);
    b->clock.advance(1);
    a->sync();
    b->fetchOnly();
    b->sendOnly();
    settle({a.get(), b.get()});
    expectSame();
}

TEST_F(TwoDevices, PinboardsMovedIntoEachOtherOnBothSidesEndAsOneTree) {
    a->store->folder("Left");
    a->store->folder("Right");
    settle({a.get(), b.get()});
    const auto leftA = a->store->folder("Left");
    const auto rightA = a->store->folder("Right");
    const auto leftB = b->store->folder("Left");
    const auto rightB = b->store->folder("Right");
    a->clock.advance(10);
    ASSERT_TRUE(a->store->moveFolder(leftA.id, rightA.id));
    b->clock.advance(20);
    ASSERT_TRUE(b->store->moveFolder(rightB.id, leftB.id));
    settle({a.get(), b.get()});
    expectSame();
    EXPECT_EQ(a->store->folders().size(), 2u);
}

TEST_F(TwoDevices, AClipThatExpiresIsNeverSent) {
    a->store->insert("123456 is your code", core::ClipKind::text,
                     {.expiresAt = a->clock.now() + 60});
    a->store->insert("plain", core::ClipKind::text);
    settle({a.get(), b.get()});
    EXPECT_EQ(server->liveIds("alice").size(), 1u);
    EXPECT_EQ(b->find("123456 is your code"), nullptr);
    expectSame();
}

// A row whose pinboard arrives in a later page, a later fetch, or after a restart, ends up in
// it (the feed puts a renamed pinboard after the clips filed in it).
TEST_F(TwoDevices, AClipWhosePinboardArrivesLaterEndsUpInIt) {
    const auto inbox = a->store->folder("Inbox");
    const auto child = a->store->folder("Inbox/Sub");
    const auto clip = a->store->insert("waits for its pinboard", core::ClipKind::text);
    a->store->setFolder(clip->id, inbox.id);
    a->sync();
    a->clock.advance(10);
    a->store->renameFolder(inbox.id, "Inbox renamed");
    a->store->moveFolder(child.id, std::nullopt);
    a->clock.advance(1);
    a->store->moveFolder(child.id, inbox.id);
    a->sync();

    b->service.reset();
    b->pageSize = 1;
    b->makeService();
    b->start();
    // The clip's page arrives, then the server goes away before the pinboard's page.
    b->transport->failNext(Call::fetch, Fault::unavailable, 1);
    b->fetchOnly();
    ASSERT_NE(b->find("waits for its pinboard"), nullptr);
    b->relaunch();
    b->fetchOnly();
    EXPECT_NE(b->dump().find("folder=Inbox renamed"), std::string::npos) << b->dump();
    EXPECT_NE(b->dump().find("Inbox renamed/Sub"), std::string::npos) << b->dump();
    settle({a.get(), b.get()});
    expectSame();
}

TEST_F(TwoDevices, AQuitBetweenQueueingAndSendingLosesNothing) {
    a->store->insert("queued before the quit", core::ClipKind::text);
    a->main.drain();  // queued, not sent
    a->relaunch();
    a->sync();
    b->sync();
    EXPECT_NE(b->find("queued before the quit"), nullptr);
    expectSame();
}

TEST_F(TwoDevices, AnotherAccountGetsEverythingOnThisMachine) {
    makeContent(*a);
    settle({a.get(), b.get()});
    a->transport->failNext(Call::identity, Fault::accountSwitch);
    a->sync();
    EXPECT_EQ(server->liveIds("alice-switched").size(), server->liveIds("alice").size());
    auto c = std::make_unique<Device>("c", root.path(), server, "alice-switched");
    c->start();
    c->sync();
    EXPECT_EQ(c->dump(), a->dump());
}

TEST_F(TwoDevices, AZoneMadeAgainGetsEverythingBack) {
    makeContent(*a);
    settle({a.get(), b.get()});
    server->resetZone("alice");
    a->sync();
    auto c = std::make_unique<Device>("c", root.path(), server);
    c->start();
    settle({a.get(), b.get(), c.get()});
    EXPECT_EQ(c->dump(), a->dump());
    expectSame();
}

TEST_F(TwoDevices, SignedOutKeepsEverythingAndGoesOnWhenTheLoginWorksAgain) {
    makeContent(*a);
    a->transport->failNext(Call::identity, Fault::unauthorized);
    a->sync();
    EXPECT_EQ(a->status(), "Signed out of the sync server — sync paused");
    EXPECT_FALSE(a->service->engine()->pendingChanges().empty());
    a->sync();
    b->sync();
    expectSame();
}

// "Synced" only after a pass in which everything went out.
TEST_F(TwoDevices, APassWithRefusedSavesSaysSoInsteadOfSynced) {
    a->store->insert("refused once", core::ClipKind::text);
    a->transport->failNext(Call::save, Fault::rejected);
    a->transport->failNext(Call::save, Fault::rejected);
    a->sync();
    EXPECT_EQ(a->status(), "Sync error — 1 changes not sent");
    a->sync();
    EXPECT_EQ(a->status().rfind("Synced ", 0), 0u) << a->status();
    b->sync();
    expectSame();
}

TEST_F(TwoDevices, AnUnreachableServerKeepsChangesQueued) {
    a->store->insert("while offline", core::ClipKind::text);
    a->transport->failNext(Call::save, Fault::unavailable);
    a->sync();
    EXPECT_EQ(a->status(), "Sync can't reach the server — retrying");
    EXPECT_EQ(a->service->engine()->pendingChanges().size(), 1u);
    a->sync();
    b->sync();
    expectSame();
}

// ---- Each fault at each step ------------------------------------------------------------------

struct FaultRow {
    std::string name;
    Call call;
    Fault fault;
    bool onB = false;  // the fault hits b's connection
};

class FaultTable : public TwoDevices, public ::testing::WithParamInterface<FaultRow> {};

TEST_P(FaultTable, EndsWithTheSameDataOnBothMachines) {
    const FaultRow row = GetParam();
    makeContent(*a);
    settle({a.get(), b.get()});

    // Changes on both sides: edits, a deletion, a new pinboard with a clip, a new image.
    a->clock.advance(10);
    a->store->updateText(a->find("loose text")->id, "loose text from a");
    a->store->deleteClip(a->find("filed in projects")->id);
    const auto fresh = a->store->folder("Fresh");
    const auto inFresh = a->store->insert("in fresh", core::ClipKind::text);
    a->store->setFolder(inFresh->id, fresh.id);
    b->clock.advance(20);
    const auto picture = b->imageFile("clip-2.png", "PNG-BYTES-TWO");
    b->store->insert("", core::ClipKind::image, {.imagePath = picture.string()});
    b->store->setPinned(b->find("Hello {date}")->id, true);
    b->sync();

    Device& faulty = row.onB ? *b : *a;
    Device& other = row.onB ? *a : *b;
    faulty.transport->setInterleaveHook([&] {
        other.clock.advance(1);
        other.store->insert("written in between", core::ClipKind::text);
        other.sync();
    });
    faulty.transport->failNext(row.call, row.fault);
    a->sync();
    // The user signs the other machine in to the new account as well.
    if (row.fault == Fault::accountSwitch) other.transport->setUser(faulty.transport->user());
    b->sync();
    settle({a.get(), b.get()});
    expectSame();
    EXPECT_NE(a->dump().find("image=PNG-BYTES-TWO"), std::string::npos) << a->dump();
    EXPECT_NE(b->find("loose text from a"), nullptr);
    EXPECT_EQ(b->find("filed in projects"), nullptr);
}

std::vector<FaultRow> faultRows() {
    const std::pair<const char*, Fault> faults[] = {
        {"LostResponse", Fault::lostResponse},     {"Conflict", Fault::conflict},
        {"Interleaved", Fault::interleavedChange}, {"Slow", Fault::slowReply},
        {"Unavailable", Fault::unavailable},       {"AccountSwitch", Fault::accountSwitch},
        {"ZoneReset", Fault::zoneReset},
    };
    const std::pair<const char*, Call> steps[] = {
        {"ZoneSave", Call::zone}, {"FetchPage", Call::fetch},   {"Send", Call::save},
        {"Delete", Call::remove}, {"Identity", Call::identity},
    };
    std::vector<FaultRow> rows;
    for (const auto& [step, call] : steps) {
        for (const auto& [fault, kind] : faults) {
            rows.push_back({std::string(step) + fault, call, kind, false});
        }
    }
    // The server goes away while a downloads b's image.
    rows.push_back({"ImageDownloadUnavailable", Call::imageDownload, Fault::unavailable, false});
    return rows;
}

INSTANTIATE_TEST_SUITE_P(EachStep, FaultTable, ::testing::ValuesIn(faultRows()),
                         [](const auto& row) { return row.param.name; });

}  // namespace
}  // namespace app::testing
