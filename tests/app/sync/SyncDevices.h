#pragma once
// Two (or more) machines in one process: each a ClipStore over its own folder, its own fake
// clock, defaults file, keyring and main executor, and a SyncService with a manual engine over
// one shared MemoryServer. dump() gives a canonical text of what a user would see, so that two
// machines can be compared after a sync.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/sync/SyncService.h"
#include "base/Clock.h"
#include "base/DefaultsStore.h"
#include "base/Executor.h"
#include "core/ClipStore.h"
#include "sync/memory/MemorySecretStore.h"
#include "sync/memory/MemoryServer.h"

namespace app::testing {

namespace fs = std::filesystem;

inline constexpr const char* kTestURL = "memory://server";
inline constexpr const char* kTestPassword = "correct horse battery staple";

class Device {
public:
    Device(std::string name, const fs::path& root, std::shared_ptr<syncing::MemoryServer> server,
           std::string user = "alice", double now = 1'700'000'000.0)
        : name_(std::move(name)), folder_(root / name_), clock(now) {
        fs::create_directories(folder_);
        store = std::make_unique<core::ClipStore>(folder_ / "data", clock);
        defaults = std::make_unique<base::DefaultsStore>(folder_ / "defaults.json");
        defaults->set(SyncService::serverURLKey, std::string(kTestURL));
        defaults->set(SyncService::serverUserKey, user);
        (void)secrets.setPassword(SyncService::keyringKey(kTestURL, user), kTestPassword);
        transport = server->connect(user, folder_ / "data" / "sync-downloads");
        makeService();
    }
    ~Device() {
        service.reset();
        store.reset();
    }

    void makeService() {
        SyncService::Options options;
        options.automatic = false;
        options.pageSize = pageSize;
        options.batchSize = batchSize;
        service = std::make_unique<SyncService>(
            *store, *defaults, secrets,
            [this](const SyncService::ServerSettings& settings)
                -> syncing::Result<std::shared_ptr<syncing::Transport>> {
                if (factory) return factory(settings);
                return std::shared_ptr<syncing::Transport>(transport);
            },
            clock, main, options);
    }
    // Points the settings and the keyring at another server (the next start() uses them).
    void configure(const std::string& url, const std::string& user, const std::string& password) {
        defaults->set(SyncService::serverURLKey, url);
        defaults->set(SyncService::serverUserKey, user);
        (void)secrets.setPassword(SyncService::keyringKey(url, user), password);
    }
    // A quit and a new launch: nothing of the service survives but what it stored.
    void relaunch() {
        service.reset();
        main.drain();
        store = std::make_unique<core::ClipStore>(folder_ / "data", clock);
        makeService();
        service->start();
        main.drain();
    }
    void start() {
        service->start();
        main.drain();
    }
    // Delivers queued store notifications (local changes reach the queue), runs one pass and
    // delivers what it published.
    syncing::PassEnded sync() {
        main.drain();
        auto ended = service->engine()->syncOnce();
        main.drain();
        return ended;
    }
    syncing::PassEnded sendOnly() {
        main.drain();
        auto ended = service->engine()->sendOnly();
        main.drain();
        return ended;
    }
    syncing::PassEnded fetchOnly() {
        main.drain();
        auto ended = service->engine()->fetchOnly();
        main.drain();
        return ended;
    }
    std::string status() {
        main.drain();
        return service->status().toStdString();
    }

    fs::path imageFile(const std::string& fileName, const std::string& bytes) {
        const fs::path path = store->imagesDirectory() / fileName;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    const core::ClipItem* find(const std::string& text) {
        cache_ = store->allClips();
        for (const auto& clip : cache_) {
            if (clip.text == text && !clip.deleted) return &clip;
        }
        return nullptr;
    }

    // What a user sees: live pinboards by path, live clips without expiry by uuid with every
    // synced field, the pinboard as its path and the image as its bytes.
    std::string dump() {
        std::vector<std::string> lines;
        std::map<int64_t, std::string> paths;
        for (const auto& folder : store->folders()) {
            paths[folder.id] = store->path(folder);
            lines.push_back("F " + folder.uuid + " " + store->path(folder));
        }
        for (const auto& clip : store->allClips()) {
            if (clip.deleted || clip.expiresAt) continue;
            std::ostringstream line;
            line << "C " << clip.uuid << " " << core::rawValue(clip.kind) << " [" << clip.text
                 << "] created=" << static_cast<int64_t>(clip.createdAt * 1000)
                 << " pinned=" << clip.pinned << " name=" << clip.name.value_or("-")
                 << " keyword=" << clip.keyword.value_or("-")
                 << " app=" << clip.sourceApp.value_or("-") << " tags=";
            for (const auto& tag : clip.tags) line << tag << ";";
            line << " folder="
                 << (clip.folderId ? (paths.count(*clip.folderId) ? paths[*clip.folderId]
                                                                  : std::string("?dead"))
                                   : std::string("-"));
            if (clip.imagePath) {
                std::ifstream in(*clip.imagePath, std::ios::binary);
                const std::string bytes((std::istreambuf_iterator<char>(in)), {});
                line << " image=" << (in ? bytes : std::string("?missing"));
            }
            lines.push_back(line.str());
        }
        std::sort(lines.begin(), lines.end());
        std::string text;
        for (const auto& line : lines) text += line + "\n";
        return text;
    }

    int pageSize = 200;
    int batchSize = 100;
    SyncService::TransportFactory factory;  // none: the memory transport

private:
    std::string name_;
    fs::path folder_;
    std::vector<core::ClipItem> cache_;

public:
    base::FakeClock clock;
    std::unique_ptr<core::ClipStore> store;
    std::unique_ptr<base::DefaultsStore> defaults;
    syncing::MemorySecretStore secrets;
    base::ManualExecutor main;
    std::shared_ptr<syncing::MemoryTransport> transport;
    std::unique_ptr<SyncService> service;
};

// Syncs the devices in turn until a whole round changes nothing (at most `rounds`).
inline void settle(std::initializer_list<Device*> devices, int rounds = 6) {
    for (int i = 0; i < rounds; ++i) {
        std::vector<std::string> before;
        for (auto* device : devices) before.push_back(device->dump());
        bool failed = false;
        for (auto* device : devices) {
            device->clock.advance(1);
            failed = failed || device->sync().outcome != syncing::PassEnded::Outcome::ok;
        }
        std::vector<std::string> after;
        for (auto* device : devices) after.push_back(device->dump());
        bool pending = false;
        for (auto* device : devices)
            pending = pending || !device->service->engine()->pendingChanges().empty();
        if (before == after && !pending && !failed) return;
    }
}

// No uuid twice and no text twice among live clips (the scenarios make each text once).
inline void expectNoDuplicates(Device& device) {
    std::set<std::string> uuids;
    std::multiset<std::string> texts;
    for (const auto& clip : device.store->allClips()) {
        if (clip.deleted) continue;
        EXPECT_TRUE(uuids.insert(clip.uuid).second) << "uuid twice: " << clip.uuid;
        if (!clip.text.empty()) texts.insert(clip.text);
    }
    for (const auto& text : texts) EXPECT_EQ(texts.count(text), 1u) << "text twice: " << text;
}

class TempRoot {
public:
    TempRoot() {
        char pattern[] = "/tmp/quorvel-sync-XXXXXX";
        path_ = fs::path(mkdtemp(pattern));
    }
    ~TempRoot() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

}  // namespace app::testing
