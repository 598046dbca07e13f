// Two machines over a real CouchDB-compatible server (pouchdb-server on loopback): rows of every
// kind travel, edits and conflicts settle, deletions and a restore go through the server's
// tombstones, an image survives edits that only send its stub, and a wrong password stops sync
// with the signed-out line without the password showing anywhere; automatic engines carry a
// change through the server's longpoll.
#include <thread>

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <gtest/gtest.h>

#include "base/Log.h"
#include "sync/couch/CouchTransport.h"
#include "tests/app/sync/PouchServer.h"
#include "tests/app/sync/SyncDevices.h"
#include "tests/support/QtEnvironment.h"

namespace app::testing {
namespace {

[[maybe_unused]] auto* const kEnvironment =
    testsupport::addQtOffscreenEnvironment<QCoreApplication>();

SyncService::TransportFactory couchFactory() {
    return [](const SyncService::ServerSettings& settings)
               -> syncing::Result<std::shared_ptr<syncing::Transport>> {
        syncing::CouchTransport::Settings couch;
        couch.url = QString::fromStdString(settings.url);
        couch.user = QString::fromStdString(settings.user);
        couch.password = QString::fromStdString(settings.password);
        couch.downloads = QString::fromStdString(settings.downloads);
        auto transport = syncing::CouchTransport::create(std::move(couch));
        if (!transport) return transport.error();
        return std::shared_ptr<syncing::Transport>(transport.value());
    };
}

class CouchServer : public ::testing::Test {
protected:
    void SetUp() override {
        if (!PouchServer::program())
            GTEST_SKIP() << "pouchdb-server is not installed: run scripts/install-deps.sh";
        ASSERT_TRUE(pouch.start()) << "pouchdb-server did not start";
        base::setLogSink([this](std::string_view line) {
            std::lock_guard lock(mutex);
            lines.emplace_back(line);
        });
        a = make("a");
        b = make("b");
    }
    void TearDown() override {
        a.reset();
        b.reset();
        c.reset();
        base::setLogSink(nullptr);
        pouch.stop();
    }

    std::unique_ptr<Device> make(const std::string& name,
                                 const std::string& password = PouchServer::kAdminPassword) {
        auto device = std::make_unique<Device>(name, root.path(), memory);
        device->factory = couchFactory();
        device->configure(pouch.url("quorvel"), PouchServer::kAdmin, password);
        device->clock.advance(name == "b" ? 0.5 : 0);
        device->start();
        return device;
    }

    void expectSame() {
        EXPECT_EQ(a->dump(), b->dump());
        expectNoDuplicates(*a);
        expectNoDuplicates(*b);
    }

    PouchServer pouch;
    TempRoot root;
    std::shared_ptr<syncing::MemoryServer> memory = syncing::MemoryServer::create();
    std::unique_ptr<Device> a;
    std::unique_ptr<Device> b;
    std::unique_ptr<Device> c;
    std::mutex mutex;
    std::vector<std::string> lines;
};

TEST_F(CouchServer, CreateEditConflictDeleteAndImagesTravelBetweenTwoMachines) {
    // Create: a pinboard tree, a filed clip, a snippet, an image.
    auto& store = *a->store;
    const auto projects = store.folder("Work/Projects");
    const auto filed =
        store.insert("filed in projects", core::ClipKind::text, {.sourceApp = "Editor"});
    store.setFolder(filed->id, projects.id);
    const int64_t snippet = store.createSnippet({"Greeting", "Hello {date}", "hii", std::nullopt});
    store.setTags(snippet, {"mail", "greeting"});
    const auto image =
        a->imageFile("clip-1.png", std::string("\x89PNG\r\n\x1a\n-bytes-\0-one", 20));
    const auto imageClip = store.insert("", core::ClipKind::image, {.imagePath = image.string()});
    store.insert("loose text", core::ClipKind::text);
    a->sync();
    EXPECT_EQ(a->status().rfind("Synced ", 0), 0u) << a->status();
    b->sync();
    expectSame();
    EXPECT_NE(b->dump().find("-bytes-"), std::string::npos);

    // Edits both ways.
    b->clock.advance(10);
    b->store->setPinned(b->find("filed in projects")->id, true);
    b->sync();
    a->clock.advance(20);
    a->store->updateText(a->find("loose text")->id, "loose text, edited");
    a->store->setTags(imageClip->id, {"picture"});  // a save that keeps the image as a stub
    a->sync();
    b->sync();
    expectSame();

    // A conflict: a's older edit is refused and b's newer one wins everywhere.
    a->clock.advance(5);
    a->store->updateText(a->find("loose text, edited")->id, "older on a");
    b->clock.advance(50);
    b->store->updateText(b->find("loose text, edited")->id, "newer on b");
    b->sync();
    a->sendOnly();
    EXPECT_NE(a->find("newer on b"), nullptr) << a->dump();
    settle({a.get(), b.get()});
    expectSame();

    // Deletions, then a restore over the server's tombstone.
    a->clock.advance(100);
    const int64_t removed = a->find("newer on b")->id;
    a->store->deleteClip(removed);
    a->store->deleteFolder(a->store->folder("Work").id);
    settle({a.get(), b.get()});
    expectSame();
    EXPECT_EQ(b->find("newer on b"), nullptr);
    a->clock.advance(10);
    a->store->restore(removed);
    settle({a.get(), b.get()});
    expectSame();
    EXPECT_NE(b->find("newer on b"), nullptr);

    // A third machine gets it all, the image that went up once included.
    c = make("c");
    c->sync();
    EXPECT_EQ(c->dump(), a->dump());
    EXPECT_NE(c->dump().find("-bytes-"), std::string::npos);

    std::lock_guard lock(mutex);
    for (const auto& line : lines) {
        EXPECT_EQ(line.find(PouchServer::kAdminPassword), std::string::npos) << line;
        EXPECT_EQ(line.find("loose text"), std::string::npos) << line;
    }
}

TEST_F(CouchServer, AWrongPasswordStopsSyncWithTheSignedOutLineAndShowsNowhere) {
    const std::string wrong = "wrong-password-Zr4";
    c = make("c", wrong);
    c->store->insert("kept here", core::ClipKind::text);
    c->sync();
    EXPECT_EQ(c->status(), "Signed out of the sync server — sync paused");
    EXPECT_FALSE(c->service->engine()->pendingChanges().empty());
    EXPECT_NE(c->find("kept here"), nullptr);

    std::ifstream in(c->defaults->file());
    const std::string defaults((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(defaults.find(wrong), std::string::npos);
    EXPECT_EQ(defaults.find(PouchServer::kAdminPassword), std::string::npos);
    std::lock_guard lock(mutex);
    for (const auto& line : lines) EXPECT_EQ(line.find(wrong), std::string::npos) << line;
}

// Another program's documents on the same server, as the server stores them (it checks no ids).
int rawPost(const std::string& url, const QByteArray& body) {
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(QString::fromStdString(url)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    request.setRawHeader("Authorization",
                         "Basic " + QByteArray(std::string(PouchServer::kAdmin)
                                                   .append(":")
                                                   .append(PouchServer::kAdminPassword)
                                                   .c_str())
                                        .toBase64());
    QNetworkReply* reply = manager.post(request, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    delete reply;
    return status;
}

TEST_F(CouchServer, DesignDocumentsAndOddIdsInTheFeedAreSkipped) {
    a->store->insert("ours", core::ClipKind::text);
    a->sync();
    const QByteArray docs = R"({"docs":[
        {"_id":"_design/views","views":{}},
        {"_id":"../../etc/passwd","recordType":"Clip","fields":{"text":{"t":"string","v":"x"}}},
        {"_id":"77777777-7777-4777-8777-777777777777","recordType":"Clip",
         "fields":{"text":{"t":"string","v":"from another machine"}}}]})";
    ASSERT_EQ(rawPost(pouch.url("quorvel") + "/_bulk_docs", docs), 201);
    b->sync();
    EXPECT_EQ(b->status(), "Sync skipped 1 bad records from the server");
    EXPECT_NE(b->find("ours"), nullptr);
    EXPECT_NE(b->find("from another machine"), nullptr);
    for (const auto& entry : fs::recursive_directory_iterator(root.path()))
        EXPECT_EQ(entry.path().string().find("etc"), std::string::npos) << entry.path();
}

// The engines on their own workers over the real server: a change reaches the other machine
// through the longpoll, and stopping returns while a worker waits on it.
TEST_F(CouchServer, AutomaticEnginesCarryAChangeAndStopWhileWaiting) {
    std::vector<std::unique_ptr<Device>> devices;
    for (const char* name : {"auto-a", "auto-b"}) {
        auto device = std::make_unique<Device>(name, root.path(), memory);
        device->factory = couchFactory();
        device->configure(pouch.url("automatic"), PouchServer::kAdmin, PouchServer::kAdminPassword);
        device->service.reset();
        SyncService::Options options;
        options.automatic = true;
        Device* raw = device.get();
        device->service = std::make_unique<SyncService>(
            *device->store, *device->defaults, device->secrets,
            [raw](const SyncService::ServerSettings& settings) { return raw->factory(settings); },
            device->clock, device->main, options);
        device->start();
        devices.push_back(std::move(device));
    }
    Device& first = *devices[0];
    Device& second = *devices[1];
    const auto clip = first.store->insert("typed on the first", core::ClipKind::text);
    for (int i = 0; i < 2000 && !second.store->clipByUuid(clip->uuid); ++i) {
        first.main.drain();
        second.main.drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(second.store->clipByUuid(clip->uuid).has_value());
    for (auto& device : devices) {
        syncing::SyncEngine* engine = device->service->engine();
        ASSERT_NE(engine, nullptr);
        device->service->stop();
        EXPECT_EQ(device->status(), "Sync off");
    }
}

TEST_F(CouchServer, TheWaitForChangesEndsAtItsDeadlineAndWhenInterrupted) {
    syncing::CouchTransport::Settings settings;
    settings.url = QString::fromStdString(pouch.url("quorvel"));
    settings.user = PouchServer::kAdmin;
    settings.password = PouchServer::kAdminPassword;
    settings.downloads = QString::fromStdString((root.path() / "downloads").string());
    auto transport = syncing::CouchTransport::create(settings).value();
    ASSERT_TRUE(transport->accountIdentity().ok());
    ASSERT_TRUE(transport->ensureZone().ok());
    const auto page = transport->fetchChanges("", 10);
    ASSERT_TRUE(page.ok());
    // The server ignores its own timeout; ours ends the wait.
    const auto waited = transport->waitForChanges(
        page.value().nextToken, std::chrono::steady_clock::now() + std::chrono::milliseconds(300));
    ASSERT_TRUE(waited.ok());
    EXPECT_FALSE(waited.value());
    transport->interruptWait();
    const auto interrupted = transport->waitForChanges(
        page.value().nextToken, std::chrono::steady_clock::now() + std::chrono::seconds(60));
    ASSERT_TRUE(interrupted.ok());
    EXPECT_FALSE(interrupted.value());
}

}  // namespace
}  // namespace app::testing
