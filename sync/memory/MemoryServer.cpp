#include "sync/memory/MemoryServer.h"

#include <sys/stat.h>

#include <fstream>
#include <thread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/Log.h"
#include "base/Uuid.h"
#include "sync/RecordCodec.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace syncing {

namespace {

constexpr const char* kZone = "quorvel";

std::optional<std::vector<uint8_t>> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

std::string memoryDigest(const std::vector<uint8_t>& bytes) {
    uint64_t hash = 1469598103934665603ULL;
    for (const uint8_t byte : bytes) {
        hash ^= byte;
        hash *= 1099511628211ULL;
    }
    return fmt::format("fnv1a-{:016x}-{}", hash, bytes.size());
}

std::shared_ptr<MemoryServer> MemoryServer::create() {
    auto server = std::shared_ptr<MemoryServer>(new MemoryServer());
    server->serverUuid_ = base::newUuid();
    return server;
}

std::shared_ptr<MemoryTransport> MemoryServer::connect(const std::string& user,
                                                       const fs::path& downloads) {
    return std::make_shared<MemoryTransport>(shared_from_this(), user, downloads);
}

MemoryServer::Database& MemoryServer::databaseLocked(const std::string& user) {
    auto& database = databases_[user];
    if (database.marker.empty()) database.marker = base::newUuid();
    return database;
}

std::string MemoryServer::newRevLocked(int generation) {
    return fmt::format("{}-{:08x}", generation, ++counter_);
}

void MemoryServer::storeLocked(Database& database, const std::string& id, Document document) {
    document.seq = ++database.seq;
    database.documents[id] = std::move(document);
    changed_.notify_all();
}

void MemoryServer::inject(const std::string& user, const std::string& id,
                          const std::string& bodyText,
                          const std::optional<std::vector<uint8_t>>& image,
                          std::optional<int64_t> announcedLength) {
    std::lock_guard lock(mutex_);
    auto& database = databaseLocked(user);
    Document document;
    const auto old = database.documents.find(id);
    document.generation = old == database.documents.end() ? 1 : old->second.generation + 1;
    document.rev = newRevLocked(document.generation);
    document.bodyText = bodyText;
    document.image = image;
    if (image) document.imageDigest = memoryDigest(*image);
    document.announcedLength = announcedLength;
    storeLocked(database, id, std::move(document));
}

void MemoryServer::injectDeletion(const std::string& user, const std::string& id) {
    std::lock_guard lock(mutex_);
    auto& database = databaseLocked(user);
    Document document;
    const auto old = database.documents.find(id);
    document.generation = old == database.documents.end() ? 1 : old->second.generation + 1;
    document.rev = newRevLocked(document.generation);
    document.deleted = true;
    storeLocked(database, id, std::move(document));
}

void MemoryServer::resetZone(const std::string& user) {
    std::lock_guard lock(mutex_);
    databases_.erase(user);
    databaseLocked(user);
    changed_.notify_all();
}

std::vector<std::string> MemoryServer::liveIds(const std::string& user) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> ids;
    const auto found = databases_.find(user);
    if (found == databases_.end()) return ids;
    for (const auto& [id, document] : found->second.documents) {
        if (!document.deleted) ids.push_back(id);
    }
    return ids;
}

std::optional<std::string> MemoryServer::documentText(const std::string& user,
                                                      const std::string& id) const {
    std::lock_guard lock(mutex_);
    const auto found = databases_.find(user);
    if (found == databases_.end()) return std::nullopt;
    const auto document = found->second.documents.find(id);
    if (document == found->second.documents.end() || document->second.deleted) return std::nullopt;
    return document->second.bodyText;
}

int64_t MemoryServer::saveCalls() const {
    std::lock_guard lock(mutex_);
    return saveCalls_;
}

// ---- MemoryTransport ------------------------------------------------------------------------

MemoryTransport::MemoryTransport(std::shared_ptr<MemoryServer> server, std::string user,
                                 fs::path downloads)
    : server_(std::move(server)), user_(std::move(user)), downloads_(std::move(downloads)) {}

void MemoryTransport::failNext(Call call, Fault fault, int after) {
    std::lock_guard lock(faultMutex_);
    faults_.push_back({call, fault, after});
}

void MemoryTransport::setInterleaveHook(std::function<void()> hook) {
    std::lock_guard lock(faultMutex_);
    interleave_ = std::move(hook);
}

void MemoryTransport::setUser(const std::string& user) {
    std::lock_guard lock(server_->mutex_);
    user_ = user;
}

int MemoryTransport::calls(Call call) const {
    std::lock_guard lock(faultMutex_);
    const auto found = calls_.find(call);
    return found == calls_.end() ? 0 : found->second;
}

std::optional<MemoryTransport::Fault> MemoryTransport::takeFault(Call call) {
    std::lock_guard lock(faultMutex_);
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if (it->call != call) continue;
        if (it->after > 0) {
            --it->after;
            return std::nullopt;
        }
        const Fault fault = it->fault;
        faults_.erase(it);
        return fault;
    }
    return std::nullopt;
}

std::optional<Error> MemoryTransport::before(Call call, std::optional<Fault>* lateFault) {
    {
        std::lock_guard lock(faultMutex_);
        ++calls_[call];
    }
    const auto fault = takeFault(call);
    if (!fault) return std::nullopt;
    switch (*fault) {
        case Fault::unavailable:
            return makeError(ErrorCode::unavailable, "memory server: unavailable");
        case Fault::unauthorized:
            return makeError(ErrorCode::unauthorized, "memory server: login refused");
        case Fault::slowReply:
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return std::nullopt;
        case Fault::accountSwitch: {
            std::lock_guard lock(server_->mutex_);
            user_ += "-switched";
            return std::nullopt;
        }
        case Fault::zoneReset:
            server_->resetZone(user_);
            return std::nullopt;
        case Fault::interleavedChange: {
            std::function<void()> hook;
            {
                std::lock_guard lock(faultMutex_);
                hook = interleave_;
            }
            if (hook) hook();
            return std::nullopt;
        }
        case Fault::lostResponse:
        case Fault::conflict:
        case Fault::rejected:
            if (lateFault) *lateFault = fault;
            return std::nullopt;
    }
    return std::nullopt;
}

Result<std::string> MemoryTransport::accountIdentity() {
    if (auto error = before(Call::identity)) return *error;
    std::lock_guard lock(server_->mutex_);
    return server_->serverUuid_ + "/" + user_;
}

Result<ZoneIdentity> MemoryTransport::ensureZone() {
    std::optional<Fault> late;
    if (auto error = before(Call::zone, &late)) return *error;
    std::lock_guard lock(server_->mutex_);
    const auto& database = server_->databaseLocked(user_);
    if (late == Fault::lostResponse)
        return makeError(ErrorCode::unavailable, "memory server: answer lost");
    return ZoneIdentity{server_->serverUuid_ + "/" + user_, database.marker};
}

Result<std::string> MemoryTransport::downloadLocked(const std::string& id,
                                                    const MemoryServer::Document& document) {
    if (takeFault(Call::imageDownload))
        return makeError(ErrorCode::unavailable, "memory server: image download failed");
    if (!document.image || static_cast<int64_t>(document.image->size()) > kMaxImageBytes)
        return makeError(ErrorCode::invalidArgument, "image too large");
    std::error_code error;
    fs::create_directories(downloads_, error);
    ::chmod(downloads_.c_str(), 0700);
    const fs::path file = downloads_ / fmt::format("fetch-{}-{}", ++downloadCounter_, id);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(document.image->data()),
              static_cast<std::streamsize>(document.image->size()));
    if (!out.flush()) return makeError(ErrorCode::io, "image download could not be written");
    return file.string();
}

Result<Record> MemoryTransport::readLocked(const std::string& id,
                                           const MemoryServer::Document& document, bool download) {
    json body = json::parse(document.bodyText, nullptr, false);
    if (body.is_discarded() || !body.is_object())
        return makeError(ErrorCode::invalidArgument, "broken document");
    body["_id"] = id;
    body["_rev"] = document.rev;
    if (document.image) {
        body["_attachments"][kImageAttachment] = {
            {"stub", true},
            {"digest", document.imageDigest},
            {"length",
             document.announcedLength.value_or(static_cast<int64_t>(document.image->size()))}};
    }
    auto record = decodeDocument(body, kZone);
    if (!record) return record;
    if (download && record.value().image(kImageAttachment)) {
        auto path = downloadLocked(id, document);
        if (!path) return path.error();
        std::get<ImageFile>(record.value().fields[kImageAttachment]).path = path.value();
    }
    return record;
}

Result<FetchPage> MemoryTransport::fetchChanges(const std::string& token, int limit) {
    if (auto error = before(Call::fetch)) return *error;
    int64_t since = 0;
    if (!token.empty()) {
        try {
            since = std::stoll(token);
        } catch (...) {
            since = 0;
        }
    }
    std::lock_guard lock(server_->mutex_);
    auto& database = server_->databaseLocked(user_);
    std::vector<std::pair<int64_t, std::string>> feed;
    for (const auto& [id, document] : database.documents) {
        if (document.seq > since) feed.emplace_back(document.seq, id);
    }
    std::sort(feed.begin(), feed.end());
    FetchPage page;
    page.nextToken = token;
    int taken = 0;
    for (const auto& [seq, id] : feed) {
        if (taken >= limit) {
            page.moreComing = true;
            break;
        }
        ++taken;
        const auto& document = database.documents.at(id);
        page.nextToken = std::to_string(seq);
        if (id.rfind("_design/", 0) == 0) continue;  // the server's own documents
        if (!isRecordId(id)) {
            ++page.skipped;
            continue;
        }
        if (document.deleted) {
            page.deleted.push_back(id);
            continue;
        }
        auto record = readLocked(id, document, true);
        if (!record) {
            if (record.error().kind == ErrorCode::unavailable ||
                record.error().kind == ErrorCode::io)
                return record.error();
            base::logf("sync: skipped a record from the server ({})", record.error().message);
            ++page.skipped;
            continue;
        }
        page.modified.push_back(std::move(record.value()));
    }
    return page;
}

Result<std::vector<SaveResult>> MemoryTransport::save(const std::vector<Record>& records) {
    std::optional<Fault> late;
    if (auto error = before(Call::save, &late)) return *error;
    std::lock_guard lock(server_->mutex_);
    ++server_->saveCalls_;
    auto& database = server_->databaseLocked(user_);
    if (late == Fault::conflict && !records.empty()) {
        // Another writer stores the same content again: a new revision over ours.
        auto found = database.documents.find(records.front().uuid);
        if (found != database.documents.end() && !found->second.deleted) {
            auto document = found->second;
            ++document.generation;
            document.rev = server_->newRevLocked(document.generation);
            server_->storeLocked(database, records.front().uuid, std::move(document));
        }
    }
    std::vector<SaveResult> results;
    for (const auto& record : records) {
        SaveResult result;
        result.uuid = record.uuid;
        if (late == Fault::rejected) {
            result.outcome = SaveResult::Outcome::failed;
            result.error = makeError(ErrorCode::badResponse, "memory server: save refused");
            results.push_back(std::move(result));
            continue;
        }
        const auto found = database.documents.find(record.uuid);
        const bool live = found != database.documents.end() && !found->second.deleted;
        if (live && found->second.rev != record.tag) {
            result.outcome = SaveResult::Outcome::conflict;
            auto server = readLocked(record.uuid, found->second, true);
            if (server) result.serverRecord = std::move(server.value());
            results.push_back(std::move(result));
            continue;
        }
        if (!live && !record.tag.empty()) {
            result.outcome = SaveResult::Outcome::unknownItem;
            results.push_back(std::move(result));
            continue;
        }
        MemoryServer::Document document;
        document.generation = found == database.documents.end() ? 1 : found->second.generation + 1;
        document.rev = server_->newRevLocked(document.generation);
        Record plain = record;
        plain.tag.clear();
        json body = encodeDocument(plain);
        body.erase("_id");
        document.bodyText = body.dump(-1, ' ', false, json::error_handler_t::replace);
        if (const auto* image = record.image(kImageAttachment)) {
            auto bytes = readFile(image->path);
            if (!bytes) {
                result.outcome = SaveResult::Outcome::failed;
                result.error = makeError(ErrorCode::io, "image file could not be read");
                results.push_back(std::move(result));
                continue;
            }
            document.imageDigest = memoryDigest(*bytes);
            document.image = std::move(*bytes);
        }
        Record saved = record;
        saved.tag = document.rev;
        if (document.image) {
            std::get<ImageFile>(saved.fields[kImageAttachment]).digest = document.imageDigest;
        }
        server_->storeLocked(database, record.uuid, std::move(document));
        result.outcome = SaveResult::Outcome::saved;
        result.record = std::move(saved);
        results.push_back(std::move(result));
    }
    if (late == Fault::lostResponse)
        return makeError(ErrorCode::unavailable, "memory server: answer lost");
    return results;
}

Result<std::vector<DeleteResult>> MemoryTransport::deleteRecords(
    const std::vector<std::string>& uuids) {
    std::optional<Fault> late;
    if (auto error = before(Call::remove, &late)) return *error;
    std::lock_guard lock(server_->mutex_);
    auto& database = server_->databaseLocked(user_);
    std::vector<DeleteResult> results;
    for (const auto& uuid : uuids) {
        const auto found = database.documents.find(uuid);
        const bool existed = found != database.documents.end() && !found->second.deleted;
        if (existed) {
            MemoryServer::Document document;
            document.generation = found->second.generation + 1;
            document.rev = server_->newRevLocked(document.generation);
            document.deleted = true;
            server_->storeLocked(database, uuid, std::move(document));
        }
        results.push_back({uuid, std::nullopt, existed});
    }
    if (late == Fault::lostResponse)
        return makeError(ErrorCode::unavailable, "memory server: answer lost");
    return results;
}

Result<bool> MemoryTransport::waitForChanges(const std::string& token,
                                             std::chrono::steady_clock::time_point deadline) {
    if (auto error = before(Call::wait)) return *error;
    int64_t since = 0;
    try {
        since = token.empty() ? 0 : std::stoll(token);
    } catch (...) {
    }
    std::unique_lock lock(server_->mutex_);
    const auto hasChanges = [&] {
        const auto& database = server_->databaseLocked(user_);
        return database.seq > since || database.seq < since;
    };
    const bool changed =
        server_->changed_.wait_until(lock, deadline, [&] { return interrupted_ || hasChanges(); });
    interrupted_ = false;
    return changed && hasChanges();
}

void MemoryTransport::interruptWait() {
    std::lock_guard lock(server_->mutex_);
    interrupted_ = true;
    server_->changed_.notify_all();
}

}  // namespace syncing
