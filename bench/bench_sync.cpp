// Sync benchmarks against the test server (pouchdb-server on loopback, installed by
// scripts/install-deps.sh), two machines in separate stores. Prints each figure beside its
// target:
//
//   first sync of 10,000 clips (200 with a 256 KiB image), A's upload until B holds all
//                                                    under 15 s
//   automatic mode: one change from A until B has it, 95th percentile of 20
//                                                    under 2 s
//   B's memory in the 10,000-clip fetch: peak growth under 64 MB, and within 10 MB of the
//   growth in a 1,000-clip fetch
//
// B's fetches run in child processes of this program (`bench_sync --fetch URL COUNT`), so that
// each peak is its own.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>

#include "app/sync/SyncService.h"
#include "base/Clock.h"
#include "base/DefaultsStore.h"
#include "base/Executor.h"
#include "base/Log.h"
#include "core/ClipStore.h"
#include "sync/couch/CouchTransport.h"
#include "sync/memory/MemorySecretStore.h"
#include "tests/app/sync/PouchServer.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using app::SyncService;

namespace {

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

long statusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
    }
    return 0;
}

// Times the calls to the server, so that a pass splits into the server's part and ours.
class TimedTransport final : public syncing::Transport {
    template <typename F>
    auto time(F&& call) {
        const auto start = Clock::now();
        auto result = call();
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        return result;
    }

public:
    explicit TimedTransport(std::shared_ptr<syncing::Transport> inner) : inner_(std::move(inner)) {}
    double seconds = 0;

    syncing::Result<std::string> accountIdentity() override {
        return time([&] { return inner_->accountIdentity(); });
    }
    syncing::Result<syncing::ZoneIdentity> ensureZone() override {
        return time([&] { return inner_->ensureZone(); });
    }
    syncing::Result<syncing::FetchPage> fetchChanges(const std::string& token, int limit) override {
        return time([&] { return inner_->fetchChanges(token, limit); });
    }
    syncing::Result<std::vector<syncing::SaveResult>> save(
        const std::vector<syncing::Record>& records) override {
        return time([&] { return inner_->save(records); });
    }
    syncing::Result<std::vector<syncing::DeleteResult>> deleteRecords(
        const std::vector<std::string>& uuids) override {
        return time([&] { return inner_->deleteRecords(uuids); });
    }
    syncing::Result<bool> waitForChanges(const std::string& token,
                                         std::chrono::steady_clock::time_point deadline) override {
        return inner_->waitForChanges(token, deadline);
    }
    void interruptWait() override { inner_->interruptWait(); }

    std::shared_ptr<syncing::Transport> inner_;
};

// One machine: a store, its defaults and keyring, and a sync service over the test server.
struct Machine {
    Machine(const fs::path& folder, const std::string& url, bool automatic)
        : store(folder / "data", clock), defaults(folder / "defaults.json") {
        store.setRetentionLimit(0);
        defaults.set(SyncService::serverURLKey, url);
        defaults.set(SyncService::serverUserKey, std::string(app::testing::PouchServer::kAdmin));
        (void)secrets.setPassword(SyncService::keyringKey(url, app::testing::PouchServer::kAdmin),
                                  app::testing::PouchServer::kAdminPassword);
        SyncService::Options options;
        options.automatic = automatic;
        // QUORVEL_BENCH_SYNC_PAGE sets the page and batch size (default: the program's own).
        if (const char* page = std::getenv("QUORVEL_BENCH_SYNC_PAGE")) {
            options.pageSize = std::atoi(page);
            options.batchSize = std::atoi(page);
        }
        service = std::make_unique<SyncService>(
            store, defaults, secrets,
            [this](const SyncService::ServerSettings& server)
                -> syncing::Result<std::shared_ptr<syncing::Transport>> {
                syncing::CouchTransport::Settings couch;
                couch.url = QString::fromStdString(server.url);
                couch.user = QString::fromStdString(server.user);
                couch.password = QString::fromStdString(server.password);
                couch.downloads = QString::fromStdString(server.downloads);
                auto transport = syncing::CouchTransport::create(std::move(couch));
                if (!transport) return transport.error();
                timed = std::make_shared<TimedTransport>(std::move(transport.value()));
                return std::shared_ptr<syncing::Transport>(timed);
            },
            clock, main, options);
    }
    ~Machine() {
        service->stop();
        if (service->engine()) service->engine()->waitForWorker(std::chrono::seconds(30));
    }
    void start() {
        service->start();
        main.drain();
    }

    base::SystemClock clock;
    core::ClipStore store;
    base::DefaultsStore defaults;
    syncing::MemorySecretStore secrets;
    base::ManualExecutor main;
    std::shared_ptr<TimedTransport> timed;
    std::unique_ptr<SyncService> service;
};

void fill(Machine& machine, int clips, int images) {
    std::mt19937 random(42);
    std::vector<char> bytes(256 * 1024);
    for (int i = 0; i < clips; ++i) {
        if (i < images) {
            for (auto& byte : bytes) byte = static_cast<char>(random());
            const fs::path path =
                machine.store.imagesDirectory() / ("clip-" + std::to_string(i) + ".png");
            std::ofstream(path, std::ios::binary)
                .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            machine.store.insert("", core::ClipKind::image, {.imagePath = path.string()});
        } else {
            machine.store.insert("clip number " + std::to_string(i) + " with some words in it",
                                 core::ClipKind::text);
        }
    }
}

// Runs B's first fetch in a child process; returns its seconds and peak growth in KiB.
bool childFetch(const std::string& self, const std::string& url, int count, double& took,
                double& server, long& growthKb) {
    const std::string command = "'" + self + "' --fetch '" + url + "' " + std::to_string(count);
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return false;
    const int read = std::fscanf(pipe, "%lf %lf %ld", &took, &server, &growthKb);
    return ::pclose(pipe) == 0 && read == 3;
}

int fetchChild(const std::string& url, int count) {
    base::setLogSink([](std::string_view) {});
    char pattern[] = "/tmp/quorvel-bench-sync-b-XXXXXX";
    const fs::path folder = mkdtemp(pattern);
    int status = 1;
    {
        Machine b(folder, url, false);
        b.start();
        // The peak from here on is the fetch's own.
        { std::ofstream("/proc/self/clear_refs") << "5"; }
        const long before = statusKb("VmRSS:");
        const double before_server = b.timed->seconds;
        const auto start = Clock::now();
        const auto ended = b.service->engine()->syncOnce();
        const double took = seconds(Clock::now() - start);
        const double server = b.timed->seconds - before_server;
        const long peak = statusKb("VmHWM:");
        const auto clips = b.store.allClips().size();
        if (ended.outcome == syncing::PassEnded::Outcome::ok && static_cast<int>(clips) == count) {
            std::printf("%f %f %ld\n", took, server, peak - before);
            status = 0;
        } else {
            std::fprintf(stderr, "fetch incomplete: %zu of %d clips\n", clips, count);
        }
    }
    fs::remove_all(folder);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc == 4 && std::string(argv[1]) == "--fetch")
        return fetchChild(argv[2], std::stoi(argv[3]));
    if (!app::testing::PouchServer::program()) {
        std::printf("bench_sync: pouchdb-server is not installed: run scripts/install-deps.sh\n");
        return 0;
    }
    base::setLogSink([](std::string_view) {});
    app::testing::PouchServer server;
    if (!server.start()) {
        std::printf("bench_sync: pouchdb-server did not start\n");
        return 1;
    }
    char pattern[] = "/tmp/quorvel-bench-sync-XXXXXX";
    const fs::path folder = mkdtemp(pattern);
    const std::string self = fs::canonical("/proc/self/exe").string();

    // ---- First sync, 10,000 clips, and the same with 1,000 for the memory comparison ----
    double upload = 0, fetch = 0, fetchServer = 0, smallFetch = 0, smallServer = 0;
    long growth = 0, smallGrowth = 0;
    {
        Machine a(folder / "a", server.url("first"), false);
        fill(a, 10000, 200);
        a.start();
        const auto start = Clock::now();
        a.service->engine()->syncOnce();
        upload = seconds(Clock::now() - start);
    }
    const bool fetched = childFetch(self, server.url("first"), 10000, fetch, fetchServer, growth);
    {
        Machine a(folder / "a1k", server.url("small"), false);
        fill(a, 1000, 20);
        a.start();
        a.service->engine()->syncOnce();
    }
    const bool fetchedSmall =
        childFetch(self, server.url("small"), 1000, smallFetch, smallServer, smallGrowth);

    std::printf(
        "first sync, 10,000 clips (200 images of 256 KiB): %.1f s (upload %.1f s, feed and "
        "images %.1f s, applies %.1f s)   target under 15 s%s\n",
        upload + fetch, upload, fetchServer, fetch - fetchServer,
        fetched ? "" : "   [B's fetch failed]");
    std::printf(
        "B's memory in that fetch: peak growth %.1f MB (1,000 clips: %.1f MB, %+.1f MB)   "
        "target under 64 MB, within 10 MB%s\n",
        growth / 1024.0, smallGrowth / 1024.0, (growth - smallGrowth) / 1024.0,
        fetchedSmall ? "" : "   [1,000-clip fetch failed]");

    // ---- Automatic mode: a change from A until B has it ----
    std::vector<double> delays;
    {
        Machine a(folder / "live-a", server.url("live"), true);
        Machine b(folder / "live-b", server.url("live"), true);
        a.start();
        b.start();
        std::this_thread::sleep_for(std::chrono::seconds(2));  // both past their first pass
        for (int i = 0; i < 20; ++i) {
            const auto clip =
                a.store.insert("live change " + std::to_string(i), core::ClipKind::text);
            const auto start = Clock::now();
            while (Clock::now() - start < std::chrono::seconds(20)) {
                a.main.drain();
                b.main.drain();
                if (b.store.clipByUuid(clip->uuid)) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            delays.push_back(seconds(Clock::now() - start));
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
    }
    std::sort(delays.begin(), delays.end());
    const double p95 = delays[static_cast<size_t>(0.95 * (delays.size() - 1) + 0.5)];
    std::printf(
        "automatic mode, a change reaching B: p95 %.2f s (median %.2f s, of 20)   "
        "target under 2 s\n",
        p95, delays[delays.size() / 2]);

    server.stop();
    fs::remove_all(folder);
    return 0;
}
