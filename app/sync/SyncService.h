#pragma once
// SyncService: keeps the store's clips and pinboards in step with the user's sync server. It
// owns the sync engine while sync runs, queues every local change after its watermark, hands
// the engine records built from the current rows, applies what the engine fetches, and
// publishes a one-line status for the settings form.
//
// Sync runs when the settings name a server ("syncServerURL", "syncServerUser") and the
// desktop keyring holds its password; start() checks both each time. The engine's state, the
// watermark and the pinboards that fetched rows still wait for live in the defaults store; each
// record's system fields (type, change tag, image digest) in the store's sync table.
//
// An identity; one per process (shared(), installed by the composition root). start(), stop()
// and the store observer run on the main thread; the engine's events and record requests come
// from its worker (or from the caller of a manual pass in tests) and reach the store through
// its own lock. The status is assigned on the main executor; statusChanged follows it there.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include <QObject>
#include <QString>

#include "base/Clock.h"
#include "base/Executor.h"
#include "base/NotificationCenter.h"
#include "sync/SecretStore.h"
#include "sync/SyncEngine.h"

#include "core/ClipStore.h"

namespace base {
class DefaultsStore;
}

namespace app {

class SyncService : public QObject, private syncing::SyncEngineDelegate {
    Q_OBJECT
public:
    static constexpr const char* serverURLKey = "syncServerURL";
    static constexpr const char* serverUserKey = "syncServerUser";
    static constexpr const char* engineStateKey = "ckSyncEngineState";
    static constexpr const char* watermarkKey = "syncEnqueueWatermark";
    static constexpr const char* awaitingParentsKey = "syncAwaitingParents";

    // The keyring entry of the sync password.
    static std::string keyringKey(const std::string& url, const std::string& user);

    struct ServerSettings {
        std::string url;
        std::string user;
        std::string password;
        std::string downloads;  // folder for fetched images, inside the data folder
    };
    // Builds the transport for the settings; invalidArgument when the URL cannot be used.
    using TransportFactory =
        std::function<syncing::Result<std::shared_ptr<syncing::Transport>>(const ServerSettings&)>;

    struct Options {
        bool automatic = true;  // false: tests run passes with engine()->syncOnce()
        // The server answers few large requests faster than many small ones (the test
        // server: 12 s against 24 s for a first sync of 10,000 clips at 200 and 100).
        int pageSize = 500;
        int batchSize = 500;
    };

    // The collaborators must outlive the service.
    SyncService(core::ClipStore& store, base::DefaultsStore& defaults,
                syncing::SecretStore& secrets, TransportFactory transports, base::Clock& clock,
                base::Executor& mainExecutor, Options options);
    ~SyncService() override;

    static SyncService& shared();
    static void install(SyncService* service);

    void start();
    void stop();
    bool isRunning() const { return engine_ != nullptr; }
    // What start() needs: a server URL in the settings and its password in the keyring.
    bool isAvailable();

    QString status() const { return status_; }
    // Tests: the running engine (none while off).
    syncing::SyncEngine* engine() const { return engine_.get(); }

signals:
    void statusChanged(const QString& status);

private:
    void handleEvent(const syncing::Event& event, syncing::SyncEngine& engine) override;
    std::optional<syncing::Record> recordFor(const std::string& uuid,
                                             syncing::SyncEngine& engine) override;

    void setStatus(const std::string& text);
    void enqueueLocalChanges(syncing::SyncEngine& engine);
    void startOver(syncing::SyncEngine& engine);
    void applyFetched(const syncing::FetchedChanges& changes, syncing::SyncEngine& engine);
    void apply(const syncing::Record& record, syncing::SyncEngine& engine);
    void applyFolder(const syncing::Record& record, syncing::SyncEngine& engine);
    void applyClip(const syncing::Record& record, syncing::SyncEngine& engine);
    void breakLoop(const core::ClipStore::SyncFolder& moved, const std::string& parentUuid);
    void archive(const syncing::Record& record);
    void handleSent(const syncing::SentChanges& sent, syncing::SyncEngine& engine);
    void handleConflict(const syncing::FailedSave& failed, syncing::SyncEngine& engine);
    void passEnded(const syncing::PassEnded& ended);
    void awaitParent(const std::string& child, const std::string& kind, const std::string& parent,
                     double modifiedAt);
    void resolveAwaitedParents();
    std::optional<syncing::Record> folderRecord(const std::string& uuid);
    std::optional<syncing::Record> clipRecord(const core::ClipItem& clip);
    syncing::Record baseRecord(const std::string& uuid, const std::string& type);
    void removeDownload(const syncing::Record& record);

    core::ClipStore& store_;
    base::DefaultsStore& defaults_;
    syncing::SecretStore& secrets_;
    TransportFactory transports_;
    base::Clock& clock_;
    base::Executor& main_;
    Options options_;

    std::unique_ptr<syncing::SyncEngine> engine_;  // main thread
    base::NotificationCenter::Token observer_ = 0;
    QString status_ = QStringLiteral("Sync off");

    // The awaited parents and the pass tallies; taken inside the engine's delegate calls (never
    // around a call into the engine).
    std::recursive_mutex mutex_;
    std::set<std::string> unknownRetried_;
    int droppedThisPass_ = 0;
};

}  // namespace app
