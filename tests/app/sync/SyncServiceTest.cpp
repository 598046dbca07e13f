// SyncService on one machine: when it may start and what its status line says, what it queues
// and what it leaves alone, and the automatic engine between two machines.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "base/Log.h"
#include "tests/app/sync/SyncDevices.h"

namespace app::testing {
namespace {

using namespace std::chrono_literals;
using syncing::MemoryServer;
using Call = syncing::MemoryTransport::Call;
using Fault = syncing::MemoryTransport::Fault;

class OneDevice : public ::testing::Test {
protected:
    void SetUp() override {
        base::setLogSink([this](std::string_view line) {
            std::lock_guard lock(logMutex);
            logLines.emplace_back(line);
        });
        device = std::make_unique<Device>("a", root.path(), server);
    }
    void TearDown() override {
        device.reset();
        base::setLogSink(nullptr);
    }

    TempRoot root;
    std::shared_ptr<MemoryServer> server = MemoryServer::create();
    std::unique_ptr<Device> device;
    std::mutex logMutex;
    std::vector<std::string> logLines;
};

struct StartCase {
    std::string name;
    std::function<void(Device&)> arrange;
    std::string status;
};

class StartConditions : public OneDevice, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartConditions, StartSaysWhatIsMissingAndStaysOff) {
    GetParam().arrange(*device);
    device->start();
    EXPECT_EQ(device->status(), GetParam().status);
    EXPECT_FALSE(device->service->isRunning());
    EXPECT_FALSE(device->service->isAvailable());
    device->service->stop();
    EXPECT_EQ(device->status(), "Sync off");
}

INSTANTIATE_TEST_SUITE_P(
    Each, StartConditions,
    ::testing::Values(StartCase{"NoServer",
                                [](Device& d) { d.defaults->remove(SyncService::serverURLKey); },
                                "Sync needs a sync server — see docs/sync-setup.md"},
                      StartCase{"NoKeyring", [](Device& d) { d.secrets.setAvailable(false); },
                                "Sync needs the desktop keyring — see docs/sync-setup.md"},
                      StartCase{"NoPassword",
                                [](Device& d) {
                                    (void)d.secrets.removePassword(
                                        SyncService::keyringKey(kTestURL, "alice"));
                                },
                                "Signed out of the sync server — sync paused"}),
    [](const auto& row) { return row.param.name; });

TEST_F(OneDevice, StartQueuesEveryRowOnceAndASecondStartDoesNothing) {
    device->store->folder("Top/Inner");
    device->store->insert("one", core::ClipKind::text);
    const auto gone = device->store->insert("gone", core::ClipKind::text);
    device->store->deleteClip(gone->id);
    device->store->insert("secret 123456", core::ClipKind::text,
                          {.expiresAt = device->clock.now() + 60});
    device->start();
    EXPECT_EQ(device->status(), "Sync starting…");
    const auto pending = device->service->engine()->pendingChanges();
    ASSERT_EQ(pending.size(), 4u);
    EXPECT_EQ(pending[0].kind, syncing::PendingChange::Kind::save);  // pinboards first
    EXPECT_EQ(pending[1].kind, syncing::PendingChange::Kind::save);
    EXPECT_TRUE(device->defaults->number(SyncService::watermarkKey).has_value());
    auto* engine = device->service->engine();
    device->start();
    EXPECT_EQ(device->service->engine(), engine);
    device->sync();
    EXPECT_EQ(server->liveIds("alice").size(), 3u);
    EXPECT_EQ(device->status().rfind("Synced ", 0), 0u);
}

// Changes of a remote apply are not queued again, but a local change made while an apply
// runs is: the observer goes by the notification's own mark, not by the store's flag.
TEST_F(OneDevice, ALocalChangeDuringARemoteApplyIsQueued) {
    device->start();
    device->sync();
    bool inside = false;
    const auto token = base::NotificationCenter::defaultCenter().addObserver(
        core::ClipStore::didChangeNotification, device->store.get(), nullptr,
        [&](const base::Notification& note) {
            if (!note.boolean("remote").value_or(false) || inside) return;
            inside = true;
            device->store->insert("typed during the apply", core::ClipKind::text);
            device->main.drain();
        });
    server->inject("alice", "33333333-3333-4333-8333-333333333333",
                   R"({"recordType":"Clip","fields":{"text":{"t":"string","v":"from afar"},
                       "modifiedAt":{"t":"date","v":1700000000}}})");
    device->clock.advance(5);
    device->service->engine()->fetchOnly();
    base::NotificationCenter::defaultCenter().removeObserver(token);
    ASSERT_TRUE(inside);
    const auto pending = device->service->engine()->pendingChanges();
    const syncing::PendingChange typed{syncing::PendingChange::Kind::save,
                                       device->find("typed during the apply")->uuid};
    EXPECT_NE(std::find(pending.begin(), pending.end(), typed), pending.end());
}

TEST_F(OneDevice, ThePasswordIsInNoLogLineStatusOrDefaultsFile) {
    device->store->insert("something", core::ClipKind::text);
    device->start();
    device->transport->failNext(Call::identity, Fault::unauthorized);
    device->sync();
    device->sync();
    device->service->stop();
    std::ifstream in(device->defaults->file());
    const std::string defaultsText((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(defaultsText.find(kTestPassword), std::string::npos);
    std::lock_guard lock(logMutex);
    EXPECT_FALSE(logLines.empty());
    for (const auto& line : logLines) EXPECT_EQ(line.find(kTestPassword), std::string::npos);
}

TEST(AutomaticSync, AChangeOnOneMachineReachesTheOtherOnItsOwn) {
    TempRoot root;
    auto server = MemoryServer::create();
    Device a("a", root.path(), server);
    Device b("b", root.path(), server);
    for (Device* device : {&a, &b}) {
        device->service.reset();
        SyncService::Options options;
        options.automatic = true;
        device->service = std::make_unique<SyncService>(
            *device->store, *device->defaults, device->secrets,
            [device](const SyncService::ServerSettings&)
                -> syncing::Result<std::shared_ptr<syncing::Transport>> {
                return std::shared_ptr<syncing::Transport>(device->transport);
            },
            device->clock, device->main, options);
        device->start();
    }
    a.store->insert("typed on a", core::ClipKind::text);
    for (int i = 0; i < 1000 && !b.find("typed on a"); ++i) {
        a.main.drain();
        b.main.drain();
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_NE(b.find("typed on a"), nullptr);
    EXPECT_EQ(b.status().rfind("Synced ", 0), 0u) << b.status();
    a.service->stop();
    b.service->stop();
    EXPECT_EQ(a.status(), "Sync off");
}

}  // namespace
}  // namespace app::testing
