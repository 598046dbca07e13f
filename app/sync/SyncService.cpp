#include "app/sync/SyncService.h"

#include <filesystem>
#include <fstream>

#include <unicode/datefmt.h>
#include <unicode/unistr.h>
#include <nlohmann/json.hpp>

#include "base/DefaultsStore.h"
#include "base/Log.h"
#include "base/Shared.h"
#include "core/ClipStore.h"
#include "sync/RecordCodec.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace app {

using syncing::Date;
using syncing::ImageFile;
using syncing::PendingChange;
using syncing::Record;
using syncing::SystemFields;

namespace {

base::Installed<SyncService> gShared{"SyncService"};

constexpr const char* kZone = "quorvel";
constexpr const char* kFolderType = "Folder";
constexpr const char* kClipType = "Clip";

const char* const kNeedsServer = "Sync needs a sync server — see docs/sync-setup.md";
const char* const kNeedsKeyring = "Sync needs the desktop keyring — see docs/sync-setup.md";
const char* const kSignedOut = "Signed out of the sync server — sync paused";
const char* const kUnreachable = "Sync can't reach the server — retrying";

std::string shortTime(double seconds) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createTimeInstance(icu::DateFormat::kShort));
    if (!format) return {};
    icu::UnicodeString text;
    format->format(seconds * 1000.0, text);
    std::string result;
    text.toUTF8String(result);
    (void)status;
    return result;
}

std::optional<std::vector<uint8_t>> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string joinTags(const std::vector<std::string>& tags) {
    std::string joined;
    for (const auto& tag : tags) joined += (joined.empty() ? "" : ",") + tag;
    return joined;
}

std::optional<std::string> optionalString(const Record& record, const char* name) {
    if (const auto* value = record.string(name)) return *value;
    return std::nullopt;
}

}  // namespace

std::string SyncService::keyringKey(const std::string& url, const std::string& user) {
    return user + "@" + url;
}

SyncService::SyncService(core::ClipStore& store, base::DefaultsStore& defaults,
                         syncing::SecretStore& secrets, TransportFactory transports,
                         base::Clock& clock, base::Executor& mainExecutor, Options options)
    : store_(store),
      defaults_(defaults),
      secrets_(secrets),
      transports_(std::move(transports)),
      clock_(clock),
      main_(mainExecutor),
      options_(options) {}

SyncService::~SyncService() {
    if (observer_) base::NotificationCenter::defaultCenter().removeObserver(observer_);
    if (engine_) engine_->stop();
}

SyncService& SyncService::shared() {
    return gShared.get();
}
void SyncService::install(SyncService* service) {
    gShared.install(service);
}

bool SyncService::isAvailable() {
    const auto url = defaults_.string(serverURLKey).value_or("");
    if (url.empty()) return false;
    const auto user = defaults_.string(serverUserKey).value_or("");
    const auto password = secrets_.password(keyringKey(url, user));
    return password && password.value() && !password.value()->empty();
}

void SyncService::setStatus(const std::string& text) {
    base::logf("sync status={}", text);
    main_.execute([this, text] {
        const QString value = QString::fromStdString(text);
        if (value == status_) return;
        status_ = value;
        emit statusChanged(status_);
    });
}

void SyncService::start() {
    if (engine_) return;
    const auto url = defaults_.string(serverURLKey).value_or("");
    const auto user = defaults_.string(serverUserKey).value_or("");
    if (url.empty()) {
        base::log("sync unavailable — no sync server set");
        setStatus(kNeedsServer);
        return;
    }
    const auto password = secrets_.password(keyringKey(url, user));
    if (!password) {
        base::logf("sync unavailable — the desktop keyring did not answer ({})",
                   password.error().message);
        setStatus(kNeedsKeyring);
        return;
    }
    if (!password.value() || password.value()->empty()) {
        base::log("sync paused — no password for the sync server in the keyring");
        setStatus(kSignedOut);
        return;
    }
    const fs::path downloads = store_.imagesDirectory().parent_path() / "sync-downloads";
    {
        // Images fetched before a quit and never applied.
        std::error_code ignored;
        fs::remove_all(downloads, ignored);
    }
    auto transport = transports_({url, user, *password.value(), downloads.string()});
    if (!transport) {
        base::logf("sync unavailable — {}", transport.error().message);
        setStatus(kNeedsServer);
        return;
    }

    syncing::EngineConfiguration configuration;
    configuration.transport = std::move(transport.value());
    configuration.delegate = this;
    if (const auto saved = defaults_.bytes(engineStateKey)) configuration.state = saved->data;
    configuration.automatic = options_.automatic;
    configuration.pageSize = options_.pageSize;
    configuration.batchSize = options_.batchSize;
    engine_ = std::make_unique<syncing::SyncEngine>(std::move(configuration));
    setStatus("Sync starting…");
    engine_->addZoneSave();
    enqueueLocalChanges(*engine_);
    observer_ = base::NotificationCenter::defaultCenter().addObserver(
        core::ClipStore::didChangeNotification, &store_, &main_,
        [this](const base::Notification& note) {
            // A remote apply's own notifications; a local change made meanwhile posts its own.
            if (note.boolean("remote").value_or(false)) return;
            if (engine_) enqueueLocalChanges(*engine_);
        });
}

void SyncService::stop() {
    if (observer_) {
        base::NotificationCenter::defaultCenter().removeObserver(observer_);
        observer_ = 0;
    }
    if (engine_) {
        engine_->stop();
        engine_.reset();
    }
    setStatus("Sync off");
}

void SyncService::enqueueLocalChanges(syncing::SyncEngine& engine) {
    // Between the engine's delegate calls: a pass that starts over (new account or zone)
    // resets the watermark from inside one, and must not interleave with this one.
    engine.runExclusive([&] {
        const double since = defaults_.number(watermarkKey).value_or(0);
        const double now = clock_.now();
        std::vector<PendingChange> changes;
        for (const auto& folder : store_.foldersChangedSince(since)) {
            if (folder.folder.uuid.empty()) continue;
            changes.push_back(
                {folder.deleted ? PendingChange::Kind::remove : PendingChange::Kind::save,
                 folder.folder.uuid});
        }
        for (const auto& clip : store_.clipsChangedSince(since)) {
            if (clip.uuid.empty()) continue;
            changes.push_back(
                {clip.deleted ? PendingChange::Kind::remove : PendingChange::Kind::save,
                 clip.uuid});
        }
        if (changes.empty()) return;
        // add() hands the engine's new state to handleEvent, which stores it, before it
        // returns: only then may the watermark pass these rows, or a quit in between would
        // lose them.
        engine.add(changes);
        defaults_.set(watermarkKey, now);
    });
}

void SyncService::startOver(syncing::SyncEngine& engine) {
    // Nothing the old zone knew applies to the new one: its tags would be refused, and its
    // feed position would skip everything.
    for (const auto& folder : store_.foldersChangedSince(base::kDistantPast))
        store_.setSyncRecordData(std::nullopt, folder.folder.uuid);
    for (const auto& clip : store_.clipsChangedSince(base::kDistantPast))
        store_.setSyncRecordData(std::nullopt, clip.uuid);
    defaults_.remove(awaitingParentsKey);
    {
        std::lock_guard lock(mutex_);
        unknownRetried_.clear();
    }
    defaults_.set(watermarkKey, 0.0);
    enqueueLocalChanges(engine);
}

// ---- Events -----------------------------------------------------------------------------------

void SyncService::handleEvent(const syncing::Event& event, syncing::SyncEngine& engine) {
    if (const auto* state = std::get_if<syncing::StateUpdate>(&event)) {
        defaults_.set(engineStateKey, base::Bytes{state->serialization});
    } else if (const auto* account = std::get_if<syncing::AccountChange>(&event)) {
        switch (account->kind) {
            case syncing::AccountChange::Kind::signOut:
                setStatus(kSignedOut);
                break;
            case syncing::AccountChange::Kind::switchAccounts:
                startOver(engine);
                setStatus("Sync active");
                break;
            case syncing::AccountChange::Kind::signIn:
                setStatus("Sync active");
                break;
        }
    } else if (std::holds_alternative<syncing::ZoneReset>(event)) {
        startOver(engine);
    } else if (const auto* fetched = std::get_if<syncing::FetchedChanges>(&event)) {
        applyFetched(*fetched, engine);
    } else if (const auto* sent = std::get_if<syncing::SentChanges>(&event)) {
        handleSent(*sent, engine);
    } else if (const auto* ended = std::get_if<syncing::PassEnded>(&event)) {
        passEnded(*ended);
    }
}

void SyncService::passEnded(const syncing::PassEnded& ended) {
    int dropped = 0;
    {
        std::lock_guard lock(mutex_);
        dropped = std::exchange(droppedThisPass_, 0);
    }
    using Outcome = syncing::PassEnded::Outcome;
    if (ended.outcome == Outcome::unreachable) {
        setStatus(kUnreachable);
    } else if (ended.outcome == Outcome::signedOut) {
        setStatus(kSignedOut);
    } else if (const int notSent = ended.pending + dropped; notSent > 0) {
        // Only a pass in which everything went out may say "Synced".
        setStatus("Sync error — " + std::to_string(notSent) + " changes not sent");
    } else if (ended.skipped > 0) {
        setStatus("Sync skipped " + std::to_string(ended.skipped) + " bad records from the server");
    } else {
        setStatus("Synced " + shortTime(clock_.now()));
    }
}

void SyncService::handleSent(const syncing::SentChanges& sent, syncing::SyncEngine& engine) {
    for (const auto& record : sent.saved) {
        archive(record);
        std::lock_guard lock(mutex_);
        unknownRetried_.erase(record.uuid);
    }
    // A record deleted on the server is gone with its tag: a later save of the same uuid (a
    // restore) must go as a new record, or the server refuses it for good.
    for (const auto& uuid : sent.deleted) store_.setSyncRecordData(std::nullopt, uuid);
    std::vector<PendingChange> again;
    for (const auto& failed : sent.failedSaves) {
        using Outcome = syncing::SaveResult::Outcome;
        if (failed.outcome == Outcome::conflict && failed.serverRecord) {
            handleConflict(failed, engine);
        } else if (failed.outcome == Outcome::unknownItem) {
            store_.setSyncRecordData(std::nullopt, failed.record.uuid);
            std::lock_guard lock(mutex_);
            if (unknownRetried_.insert(failed.record.uuid).second) {
                again.push_back({PendingChange::Kind::save, failed.record.uuid});
            } else {
                ++droppedThisPass_;
            }
        } else {
            // Kept for the next pass, and counted in the status until it goes out.
            base::logf("sync: a save was refused ({})",
                       failed.error ? failed.error->message : std::string("conflict"));
            again.push_back({PendingChange::Kind::save, failed.record.uuid});
        }
    }
    for (const auto& uuid : sent.failedDeletes)
        again.push_back({PendingChange::Kind::remove, uuid});
    if (!again.empty()) engine.add(again);
}

void SyncService::handleConflict(const syncing::FailedSave& failed, syncing::SyncEngine& engine) {
    const Record& server = *failed.serverRecord;
    const auto serverTime = server.date("modifiedAt");
    const auto localTime = failed.record.date("modifiedAt");
    // The newer version wins here too: re-sending the stale one would overwrite the newer
    // edit on every machine for good.
    if (serverTime && localTime && *serverTime > *localTime) {
        apply(server, engine);
        return;
    }
    removeDownload(server);
    archive(server);
    engine.add({{PendingChange::Kind::save, failed.record.uuid}});
}

// ---- Records ----------------------------------------------------------------------------------

Record SyncService::baseRecord(const std::string& uuid, const std::string& type) {
    Record record;
    record.zone = kZone;
    record.uuid = uuid;
    record.type = type;
    if (const auto blob = store_.syncRecordData(uuid)) {
        if (const auto fields = SystemFields::decode(*blob)) record.tag = fields->tag;
    }
    return record;
}

std::optional<Record> SyncService::folderRecord(const std::string& uuid) {
    const auto folder = store_.anyFolder(uuid);
    if (!folder || folder->deleted) return std::nullopt;
    Record record = baseRecord(uuid, kFolderType);
    record.fields["name"] = folder->folder.name;
    if (folder->folder.parentId) {
        for (const auto& live : store_.folders()) {
            if (live.id == *folder->folder.parentId) {
                record.fields["parentUuid"] = live.uuid;
                break;
            }
        }
    }
    record.fields["modifiedAt"] = Date{folder->modifiedAt};
    return record;
}

std::optional<Record> SyncService::clipRecord(const core::ClipItem& clip) {
    Record record = baseRecord(clip.uuid, kClipType);
    record.fields["text"] = clip.text;
    record.fields["kind"] = std::string(core::rawValue(clip.kind));
    record.fields["createdAt"] = Date{clip.createdAt};
    record.fields["modifiedAt"] = Date{clip.modifiedAt};
    if (clip.sourceApp) record.fields["sourceApp"] = *clip.sourceApp;
    record.fields["pinned"] = int64_t(clip.pinned ? 1 : 0);
    if (clip.name) record.fields["name"] = *clip.name;
    if (clip.keyword) record.fields["keyword"] = *clip.keyword;
    if (!clip.tags.empty()) record.fields["tags"] = joinTags(clip.tags);
    if (clip.folderId) {
        for (const auto& live : store_.folders()) {
            if (live.id == *clip.folderId) {
                record.fields["folderUuid"] = live.uuid;
                break;
            }
        }
    }
    if (clip.imagePath) {
        std::error_code error;
        if (fs::is_regular_file(*clip.imagePath, error)) {
            std::string digest;
            if (const auto blob = store_.syncRecordData(clip.uuid)) {
                if (const auto fields = SystemFields::decode(*blob)) digest = fields->imageDigest;
            }
            record.fields[syncing::kImageAttachment] = ImageFile{*clip.imagePath, digest};
        }
    }
    return record;
}

std::optional<Record> SyncService::recordFor(const std::string& uuid, syncing::SyncEngine&) {
    if (auto folder = folderRecord(uuid)) return folder;
    const auto clip = store_.clipByUuid(uuid);
    if (!clip || clip->deleted || clip->expiresAt) return std::nullopt;
    return clipRecord(*clip);
}

void SyncService::archive(const Record& record) {
    SystemFields fields{record.type, record.tag, {}};
    if (const auto* image = record.image(syncing::kImageAttachment))
        fields.imageDigest = image->digest;
    store_.setSyncRecordData(fields.encode(), record.uuid);
}

void SyncService::removeDownload(const Record& record) {
    if (const auto* image = record.image(syncing::kImageAttachment)) {
        if (!image->path.empty()) {
            std::error_code ignored;
            fs::remove(image->path, ignored);
        }
    }
}

void SyncService::applyFetched(const syncing::FetchedChanges& changes,
                               syncing::SyncEngine& engine) {
    for (const auto& record : changes.modified) {
        if (record.type == kFolderType) apply(record, engine);
    }
    for (const auto& record : changes.modified) {
        if (record.type != kFolderType) apply(record, engine);
    }
    for (const auto& uuid : changes.deleted) {
        store_.applyRemoteClipDeletion(uuid);
        store_.applyRemoteFolderDeletion(uuid);
        store_.setSyncRecordData(std::nullopt, uuid);
    }
    resolveAwaitedParents();
}

void SyncService::apply(const Record& record, syncing::SyncEngine& engine) {
    if (record.type == kFolderType) {
        applyFolder(record, engine);
    } else if (record.type == kClipType) {
        applyClip(record, engine);
    }
    removeDownload(record);
    archive(record);
}

void SyncService::applyFolder(const Record& record, syncing::SyncEngine& engine) {
    const std::string name = optionalString(record, "name").value_or("Untitled");
    const auto parentUuid = optionalString(record, "parentUuid");
    const double modifiedAt = record.date("modifiedAt").value_or(clock_.now());
    const auto before = store_.anyFolder(record.uuid);
    if (before && parentUuid && modifiedAt > before->modifiedAt) breakLoop(*before, *parentUuid);
    store_.applyRemoteFolder({record.uuid, name, parentUuid, modifiedAt});
    const bool parentKnown = !parentUuid || store_.anyFolder(*parentUuid).has_value();
    if (!parentKnown) awaitParent(record.uuid, "folder", *parentUuid, modifiedAt);

    if (!before || modifiedAt > before->modifiedAt) return;
    // The record lost against the local row. When they differ, the server must learn the
    // local version, or the machines keep different pinboards for good.
    if (before->deleted) {
        engine.add({{PendingChange::Kind::remove, record.uuid}});
        return;
    }
    const auto local = folderRecord(record.uuid);
    if (!local) return;
    bool differs = *local->string("name") != name;
    if (parentKnown) differs = differs || optionalString(*local, "parentUuid") != parentUuid;
    if (!differs) return;
    if (modifiedAt == before->modifiedAt) {
        // A tie has no winner on the receiving side: make the local version the newer one.
        store_.renameFolder(before->folder.id, before->folder.name);
    } else {
        engine.add({{PendingChange::Kind::save, record.uuid}});
    }
}

void SyncService::breakLoop(const core::ClipStore::SyncFolder& moved,
                            const std::string& parentUuid) {
    // A newer move of `moved` under one of its own descendants (two machines moved two
    // pinboards into each other): the newer move wins, so the descendant that hangs from
    // `moved` takes its place first. Left alone, each machine would keep its own move.
    std::map<int64_t, core::ClipFolder> byId;
    const core::ClipFolder* start = nullptr;
    const auto live = store_.folders();
    for (const auto& folder : live) byId[folder.id] = folder;
    for (const auto& folder : live) {
        if (folder.uuid == parentUuid) start = &byId[folder.id];
    }
    std::set<int64_t> seen;
    for (const core::ClipFolder* at = start; at && seen.insert(at->id).second;) {
        if (!at->parentId) return;
        if (*at->parentId == moved.folder.id) {
            store_.moveFolder(at->id, moved.folder.parentId);
            return;
        }
        const auto up = byId.find(*at->parentId);
        at = up == byId.end() ? nullptr : &up->second;
    }
}

void SyncService::applyClip(const Record& record, syncing::SyncEngine& engine) {
    std::optional<core::ClipStore::Bytes> imageData;
    if (const auto* image = record.image(syncing::kImageAttachment)) {
        if (!image->path.empty()) imageData = readFile(image->path);
    }
    const auto kindText = optionalString(record, "kind").value_or("text");
    const core::ClipKind kind = core::clipKindFromRaw(kindText).value_or(core::ClipKind::text);
    const std::string text = optionalString(record, "text").value_or("");
    const double createdAt = record.date("createdAt").value_or(clock_.now());
    const double modifiedAt = record.date("modifiedAt").value_or(clock_.now());
    const auto sourceApp = optionalString(record, "sourceApp");
    const auto name = optionalString(record, "name");
    const auto keyword = optionalString(record, "keyword");
    const auto folderUuid = optionalString(record, "folderUuid");
    const auto tags = optionalString(record, "tags");
    const bool pinned = record.integer("pinned") == 1;

    const auto before = store_.clipByUuid(record.uuid);
    store_.applyRemoteClip({record.uuid, kind, text, createdAt, modifiedAt, sourceApp, pinned, name,
                            keyword, folderUuid, tags, imageData});
    const bool folderKnown = !folderUuid || store_.anyFolder(*folderUuid).has_value();
    if (!folderKnown) awaitParent(record.uuid, "clip", *folderUuid, modifiedAt);

    if (!before || modifiedAt > before->modifiedAt || before->expiresAt) return;
    if (before->deleted) {
        engine.add({{PendingChange::Kind::remove, record.uuid}});
        return;
    }
    const auto local = clipRecord(*before);
    if (!local) return;
    Record theirs = *local;
    theirs.fields.clear();
    theirs.fields["text"] = text;
    theirs.fields["kind"] = std::string(core::rawValue(kind));
    // A repeated copy moves the creation time on one machine only; it is no edit.
    theirs.fields["createdAt"] = Date{before->createdAt};
    theirs.fields["modifiedAt"] = Date{before->modifiedAt};
    if (sourceApp) theirs.fields["sourceApp"] = *sourceApp;
    theirs.fields["pinned"] = int64_t(pinned ? 1 : 0);
    if (name) theirs.fields["name"] = *name;
    if (keyword) theirs.fields["keyword"] = *keyword;
    if (tags && !tags->empty()) theirs.fields["tags"] = *tags;
    if (folderUuid) theirs.fields["folderUuid"] = *folderUuid;
    Record ours = *local;
    ours.fields.erase(syncing::kImageAttachment);
    if (!folderKnown) {
        ours.fields.erase("folderUuid");
        theirs.fields.erase("folderUuid");
    }
    if (ours.fields == theirs.fields) return;
    if (modifiedAt == before->modifiedAt) {
        store_.setPinned(before->id, before->pinned);
    } else {
        engine.add({{PendingChange::Kind::save, record.uuid}});
    }
}

// ---- Rows whose pinboard comes later -----------------------------------------------------------

void SyncService::awaitParent(const std::string& child, const std::string& kind,
                              const std::string& parent, double modifiedAt) {
    std::lock_guard lock(mutex_);
    json awaiting =
        json::parse(defaults_.string(awaitingParentsKey).value_or("{}"), nullptr, false);
    if (!awaiting.is_object()) awaiting = json::object();
    awaiting[child] = {{"kind", kind}, {"parent", parent}, {"at", modifiedAt}};
    defaults_.set(awaitingParentsKey,
                  awaiting.dump(-1, ' ', false, json::error_handler_t::replace));
}

void SyncService::resolveAwaitedParents() {
    std::lock_guard lock(mutex_);
    const auto text = defaults_.string(awaitingParentsKey);
    if (!text) return;
    json awaiting = json::parse(*text, nullptr, false);
    if (!awaiting.is_object()) {
        defaults_.remove(awaitingParentsKey);
        return;
    }
    json left = json::object();
    for (const auto& [child, entry] : awaiting.items()) {
        if (!entry.is_object() || !entry.contains("parent") || !entry["parent"].is_string() ||
            !entry.contains("at") || !entry["at"].is_number() || !entry.contains("kind"))
            continue;
        const auto parent = store_.anyFolder(entry["parent"].get<std::string>());
        if (!parent) {
            left[child] = entry;
            continue;
        }
        const double at = entry["at"].get<double>();
        // Only a row still as the record left it: a later edit decided its place anew.
        if (entry["kind"] == "clip") {
            const auto clip = store_.clipByUuid(child);
            if (clip && !clip->deleted && !clip->folderId && clip->modifiedAt == at)
                store_.setFolder(clip->id, parent->folder.id);
        } else {
            const auto folder = store_.anyFolder(child);
            if (folder && !folder->deleted && !folder->folder.parentId && folder->modifiedAt == at)
                store_.moveFolder(folder->folder.id, parent->folder.id);
        }
    }
    if (left.empty()) {
        defaults_.remove(awaitingParentsKey);
    } else {
        defaults_.set(awaitingParentsKey,
                      left.dump(-1, ' ', false, json::error_handler_t::replace));
    }
}

}  // namespace app
