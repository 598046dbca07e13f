#include "sync/couch/CouchTransport.h"

#include <sys/stat.h>

#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include "base/Log.h"
#include "base/Uuid.h"
#include "sync/RecordCodec.h"

namespace syncing {

using nlohmann::json;
using namespace std::chrono_literals;

namespace {

constexpr const char* kMarkerDocument = "_local/quorvel-zone";

json parse(const QByteArray& bytes) {
    return json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
}

QByteArray dump(const json& value) {
    const std::string text = value.dump(-1, ' ', false, json::error_handler_t::replace);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

std::string seqText(const json& seq) {
    if (seq.is_string()) return seq.get<std::string>();
    if (seq.is_null()) return {};
    return seq.dump();
}

}  // namespace

struct CouchTransport::Reply {
    int status = 0;
    QByteArray body;
    QString errorText;
    bool timedOut = false;
    bool interrupted = false;
    bool overflow = false;

    Error error(const char* call) const {
        if (status == 401 || status == 403)
            return makeError(ErrorCode::unauthorized, std::string(call) + ": login refused");
        if (status == 0 || status >= 500) {
            return makeError(
                ErrorCode::unavailable,
                std::string(call) + ": " +
                    (status ? "server error " + std::to_string(status) : errorText.toStdString()));
        }
        if (status == 404) return makeError(ErrorCode::notFound, std::string(call) + ": not found");
        return makeError(ErrorCode::badResponse,
                         std::string(call) + ": unexpected answer " + std::to_string(status));
    }
};

bool CouchTransport::isLoopbackHost(const QString& host) {
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0) return true;
    QHostAddress address;
    if (!address.setAddress(host)) return false;
    return address.isLoopback();
}

Result<std::shared_ptr<CouchTransport>> CouchTransport::create(Settings settings) {
    const QUrl url(settings.url, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return makeError(ErrorCode::invalidArgument, "the sync server URL is not a URL");
    const QString scheme = url.scheme().toLower();
    if (scheme != "https" && scheme != "http")
        return makeError(ErrorCode::invalidArgument, "the sync server URL must be https");
    if (scheme == "http" && !isLoopbackHost(url.host()))
        return makeError(ErrorCode::invalidArgument,
                         "plain http is only for a server on this machine; use https");
    if (!url.userInfo().isEmpty())
        return makeError(ErrorCode::invalidArgument,
                         "the sync server URL must not hold a name or password");
    if (url.hasQuery() || url.hasFragment())
        return makeError(ErrorCode::invalidArgument,
                         "the sync server URL must end at the database");
    QString path = url.path();
    while (path.endsWith('/')) path.chop(1);
    const qsizetype slash = path.lastIndexOf('/');
    const QString name = path.mid(slash + 1);
    if (name.isEmpty() || name.startsWith('_'))
        return makeError(ErrorCode::invalidArgument, "the sync server URL names no database");
    auto transport = std::shared_ptr<CouchTransport>(new CouchTransport(std::move(settings)));
    transport->databaseName_ = name;
    transport->database_ = url;
    transport->database_.setPath(path);
    transport->root_ = url;
    transport->root_.setPath(path.left(slash) + "/");
    return transport;
}

CouchTransport::CouchTransport(Settings settings) : settings_(std::move(settings)) {
    authorization_ = "Basic " + (settings_.user + ":" + settings_.password).toUtf8().toBase64();
}

CouchTransport::~CouchTransport() = default;

QNetworkAccessManager& CouchTransport::manager() {
    // The manager belongs to the thread that made it; a transport used from another thread
    // (a new engine after a restart) gets its own.
    if (!manager_ || managerThread_ != std::this_thread::get_id()) {
        (void)manager_.release();  // owned by a thread that may be gone; never touched again
        manager_ = std::make_unique<QNetworkAccessManager>();
        manager_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        managerThread_ = std::this_thread::get_id();
    }
    return *manager_;
}

QUrl CouchTransport::databaseUrl(const QString& suffix, const QString& query) const {
    QUrl url = database_;
    if (!suffix.isEmpty()) url.setPath(database_.path() + "/" + suffix);
    if (!query.isEmpty()) url.setQuery(query);
    return url;
}

CouchTransport::Reply CouchTransport::request(const QByteArray& verb, const QUrl& url,
                                              const QByteArray& body,
                                              std::chrono::milliseconds timeout, QIODevice* sink,
                                              bool interruptible) {
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", authorization_);
    request.setRawHeader("Accept", "application/json");
    if (verb == "PUT" || verb == "POST")
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    if (!settings_.extraCertificates.isEmpty()) {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.addCaCertificates(settings_.extraCertificates);
        request.setSslConfiguration(configuration);
    }

    Reply result;
    QNetworkReply* reply = manager().sendCustomRequest(request, verb, body);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        result.timedOut = true;
        reply->abort();
    });
    qint64 written = 0;
    if (sink) {
        QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
            const QByteArray chunk = reply->readAll();
            written += chunk.size();
            if (written > kMaxImageBytes || sink->write(chunk) != chunk.size()) {
                result.overflow = true;
                reply->abort();
            }
        });
    }
    timer.start(timeout.count() > 0 ? timeout : settings_.requestTimeout);
    bool cancelled = false;
    if (interruptible) {
        std::lock_guard lock(waitMutex_);
        if (interrupted_) {
            interrupted_ = false;
            cancelled = true;
        } else {
            waitLoop_ = &loop;
        }
    }
    if (!cancelled && !reply->isFinished()) loop.exec();
    if (interruptible) {
        std::lock_guard lock(waitMutex_);
        waitLoop_ = nullptr;
        if (interrupted_) {
            interrupted_ = false;
            cancelled = true;
        }
    }
    if (!reply->isFinished()) {
        result.interrupted = cancelled;
        reply->abort();
    }
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!reply->isOpen()) {
        // Aborted (deadline, interruption, too large): nothing to read.
    } else if (sink) {
        if (!result.overflow) {
            const QByteArray rest = reply->readAll();
            written += rest.size();
            if (written > kMaxImageBytes || sink->write(rest) != rest.size())
                result.overflow = true;
        }
    } else {
        result.body = reply->readAll();
    }
    if (reply->error() != QNetworkReply::NoError && result.status == 0) {
        result.errorText = reply->errorString();
        // The error text names the URL at most, which holds no credentials.
    }
    if (result.status >= 300 && result.status < 400) result.status = 502;  // no redirects
    delete reply;
    return result;
}

Result<std::string> CouchTransport::accountIdentity() {
    const Reply root = request("GET", root_);
    if (root.status != 200) return root.error("server");
    const json info = parse(root.body);
    const auto uuid = info.is_object() ? info.find("uuid") : info.end();
    const std::string serverId = uuid != info.end() && uuid->is_string()
                                     ? uuid->get<std::string>()
                                     : root_.host().toStdString();
    QUrl sessionUrl = root_;
    sessionUrl.setPath(root_.path() + "_session");
    const Reply session = request("GET", sessionUrl);
    if (session.status != 200) return session.error("session");
    const json answer = parse(session.body);
    if (!answer.is_object() || !answer.contains("userCtx") || !answer["userCtx"].is_object())
        return makeError(ErrorCode::badResponse, "session: unreadable answer");
    const json& context = answer["userCtx"];
    if (!context.contains("name") || !context["name"].is_string())
        return makeError(ErrorCode::unauthorized, "session: not signed in");
    isAdmin_ = false;
    if (context.contains("roles") && context["roles"].is_array()) {
        for (const auto& role : context["roles"]) isAdmin_ = isAdmin_ || role == "_admin";
    }
    return serverId + "/" + context["name"].get<std::string>();
}

Result<ZoneIdentity> CouchTransport::ensureZone() {
    const Reply database = request("GET", databaseUrl());
    if (database.status == 404) {
        // Only an admin may make a database (the test server dies on anyone else's PUT), and
        // only when the server says it is missing.
        if (!isAdmin_)
            return makeError(ErrorCode::notFound,
                             "zone: the database does not exist and this account may not make it");
        const Reply made = request("PUT", databaseUrl());
        if (made.status != 201 && made.status != 202 && made.status != 412)
            return made.error("zone");
        base::log("sync: made the sync database on the server");
    } else if (database.status != 200) {
        return database.error("zone");
    }
    for (int attempt = 0; attempt < 3; ++attempt) {
        const Reply marker = request("GET", databaseUrl(kMarkerDocument));
        if (marker.status == 200) {
            const json body = parse(marker.body);
            if (body.is_object() && body.contains("marker") && body["marker"].is_string())
                return ZoneIdentity{databaseName_.toStdString(), body["marker"].get<std::string>()};
            return makeError(ErrorCode::badResponse, "zone: unreadable marker");
        }
        if (marker.status != 404) return marker.error("zone marker");
        const Reply made =
            request("PUT", databaseUrl(kMarkerDocument), dump({{"marker", base::newUuid()}}));
        if (made.status != 201 && made.status != 200 && made.status != 409)
            return made.error("zone marker");
    }
    return makeError(ErrorCode::retry, "zone marker: kept changing");
}

Result<std::string> CouchTransport::download(const std::string& id, const std::string& rev) {
    QDir().mkpath(settings_.downloads);
    ::chmod(QFile::encodeName(settings_.downloads).constData(), 0700);
    const QString path =
        settings_.downloads + "/" +
        QString("fetch-%1-%2").arg(++downloadCounter_).arg(QString::fromStdString(id));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return makeError(ErrorCode::io, "image download: the file could not be made");
    QUrlQuery query;
    query.addQueryItem("rev", QString::fromStdString(rev));
    const Reply reply = request("GET",
                                databaseUrl(QString::fromStdString(id) + "/" + kImageAttachment,
                                            query.toString(QUrl::FullyEncoded)),
                                {}, std::chrono::milliseconds(0), &file);
    file.close();
    if (reply.overflow || reply.status != 200) {
        QFile::remove(path);
        if (reply.overflow) return makeError(ErrorCode::invalidArgument, "image too large");
        if (reply.status == 404) return makeError(ErrorCode::invalidArgument, "image missing");
        return reply.error("image download");
    }
    return path.toStdString();
}

Result<Record> CouchTransport::readDocument(const QByteArray& bytes, bool withImage) {
    const json document = parse(bytes);
    auto record = decodeDocument(document, databaseName_.toStdString());
    if (!record || !withImage || !record.value().image(kImageAttachment)) return record;
    auto path = download(record.value().uuid, record.value().tag);
    if (!path) return path.error();
    std::get<ImageFile>(record.value().fields[kImageAttachment]).path = path.value();
    return record;
}

Result<FetchPage> CouchTransport::fetchChanges(const std::string& token, int limit) {
    QUrlQuery query;
    query.addQueryItem("include_docs", "true");
    query.addQueryItem("limit", QString::number(limit));
    if (!token.empty()) query.addQueryItem("since", QString::fromStdString(token));
    const Reply reply = request("GET", databaseUrl("_changes", query.toString(QUrl::FullyEncoded)));
    if (reply.status != 200) return reply.error("changes");
    const json answer = parse(reply.body);
    if (!answer.is_object() || !answer.contains("results") || !answer["results"].is_array())
        return makeError(ErrorCode::badResponse, "changes: unreadable answer");
    FetchPage page;
    page.nextToken = answer.contains("last_seq") ? seqText(answer["last_seq"]) : token;
    const auto& results = answer["results"];
    page.moreComing = static_cast<int>(results.size()) >= limit;
    for (const auto& entry : results) {
        if (!entry.is_object() || !entry.contains("id") || !entry["id"].is_string()) {
            ++page.skipped;
            continue;
        }
        const std::string id = entry["id"].get<std::string>();
        if (id.rfind("_design/", 0) == 0) continue;  // the server's own documents
        if (!isRecordId(id)) {
            base::log("sync: skipped a record from the server (not a record id)");
            ++page.skipped;
            continue;
        }
        if (entry.contains("deleted") && entry["deleted"] == true) {
            page.deleted.push_back(id);
            continue;
        }
        if (!entry.contains("doc")) {
            ++page.skipped;
            continue;
        }
        auto record = decodeDocument(entry["doc"], databaseName_.toStdString());
        if (record && record.value().image(kImageAttachment)) {
            auto path = download(id, record.value().tag);
            if (path) {
                std::get<ImageFile>(record.value().fields[kImageAttachment]).path = path.value();
            } else if (path.error().kind == ErrorCode::invalidArgument) {
                record = path.error();
            } else {
                return path.error();  // the page again, later
            }
        }
        if (!record) {
            base::logf("sync: skipped a record from the server ({})", record.error().message);
            ++page.skipped;
            continue;
        }
        page.modified.push_back(std::move(record.value()));
    }
    return page;
}

Result<std::optional<Record>> CouchTransport::fetchServerRecord(const std::string& id) {
    const Reply reply = request("GET", databaseUrl(QString::fromStdString(id)));
    if (reply.status == 404) return std::optional<Record>();
    if (reply.status != 200) return reply.error("record");
    auto record = readDocument(reply.body, true);
    if (!record) {
        if (record.error().kind == ErrorCode::unavailable) return record.error();
        return makeError(ErrorCode::badResponse, "record: " + record.error().message);
    }
    return std::optional<Record>(std::move(record.value()));
}

Result<std::vector<SaveResult>> CouchTransport::saveBatch(const std::vector<Record>& records,
                                                          bool inlineAll) {
    json docs = json::array();
    std::vector<std::string> digests(records.size());
    std::vector<std::optional<Error>> unreadable(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        json document = encodeDocument(records[i]);
        if (const auto* image = records[i].image(kImageAttachment)) {
            QFile file(QString::fromStdString(image->path));
            if (!file.open(QIODevice::ReadOnly)) {
                unreadable[i] = makeError(ErrorCode::io, "image file could not be read");
                continue;
            }
            const QByteArray bytes = file.readAll();
            const QByteArray md5 = QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
            digests[i] = "md5-" + md5.toBase64().toStdString();
            // Without an attachment entry the server drops the stored image; the stub keeps
            // it without sending it again.
            if (!inlineAll && digests[i] == image->digest) {
                document["_attachments"][kImageAttachment] = {{"stub", true},
                                                              {"digest", digests[i]},
                                                              {"content_type", "image/png"},
                                                              {"length", bytes.size()}};
            } else {
                document["_attachments"][kImageAttachment] = {
                    {"content_type", "image/png"}, {"data", bytes.toBase64().toStdString()}};
            }
        }
        docs.push_back(std::move(document));
    }
    std::vector<SaveResult> results;
    std::vector<size_t> sentIndex;
    for (size_t i = 0; i < records.size(); ++i) {
        if (unreadable[i]) {
            SaveResult failed;
            failed.uuid = records[i].uuid;
            failed.outcome = SaveResult::Outcome::failed;
            failed.error = unreadable[i];
            results.push_back(std::move(failed));
        } else {
            sentIndex.push_back(i);
        }
    }
    if (docs.empty()) return results;
    const Reply reply = request("POST", databaseUrl("_bulk_docs"), dump({{"docs", docs}}));
    if (reply.status != 201 && reply.status != 200) return reply.error("save");
    const json answer = parse(reply.body);
    if (!answer.is_array()) return makeError(ErrorCode::badResponse, "save: unreadable answer");
    std::map<std::string, size_t> byId;
    for (const size_t i : sentIndex) byId[records[i].uuid] = i;
    std::vector<Record> again;
    for (const auto& entry : answer) {
        if (!entry.is_object() || !entry.contains("id") || !entry["id"].is_string()) continue;
        const auto at = byId.find(entry["id"].get<std::string>());
        if (at == byId.end()) continue;
        const Record& record = records[at->second];
        SaveResult result;
        result.uuid = record.uuid;
        if (entry.contains("rev") && entry["rev"].is_string() && !entry.contains("error")) {
            Record saved = record;
            saved.tag = entry["rev"].get<std::string>();
            if (saved.image(kImageAttachment))
                std::get<ImageFile>(saved.fields[kImageAttachment]).digest = digests[at->second];
            result.outcome = SaveResult::Outcome::saved;
            result.record = std::move(saved);
        } else {
            const std::string error = entry.contains("error") && entry["error"].is_string()
                                          ? entry["error"].get<std::string>()
                                          : "";
            if (error == "missing_stub" && !inlineAll) {
                again.push_back(record);
                continue;
            }
            if (error == "conflict") {
                auto server = fetchServerRecord(record.uuid);
                if (!server) return server.error();
                if (server.value()) {
                    result.outcome = SaveResult::Outcome::conflict;
                    result.serverRecord = std::move(*server.value());
                } else {
                    result.outcome = SaveResult::Outcome::unknownItem;
                }
            } else {
                result.outcome = SaveResult::Outcome::failed;
                result.error = makeError(ErrorCode::badResponse, "save refused: " + error);
            }
        }
        results.push_back(std::move(result));
    }
    if (!again.empty()) {
        auto retried = saveBatch(again, true);
        if (!retried) return retried.error();
        for (auto& result : retried.value()) results.push_back(std::move(result));
    }
    return results;
}

Result<std::vector<SaveResult>> CouchTransport::save(const std::vector<Record>& records) {
    std::vector<SaveResult> results;
    std::vector<Record> batch;
    int64_t bytes = 0;
    const auto flush = [&]() -> std::optional<Error> {
        if (batch.empty()) return std::nullopt;
        auto saved = saveBatch(batch, false);
        batch.clear();
        bytes = 0;
        if (!saved) return saved.error();
        for (auto& result : saved.value()) results.push_back(std::move(result));
        return std::nullopt;
    };
    for (const auto& record : records) {
        int64_t size = 1024;
        if (const auto* image = record.image(kImageAttachment))
            size += QFileInfo(QString::fromStdString(image->path)).size() * 4 / 3;
        if (!batch.empty() && bytes + size > settings_.maxBatchBytes) {
            if (auto error = flush()) return *error;
        }
        batch.push_back(record);
        bytes += size;
    }
    if (auto error = flush()) return *error;
    return results;
}

Result<std::vector<DeleteResult>> CouchTransport::deleteRecords(
    const std::vector<std::string>& uuids) {
    std::map<std::string, DeleteResult> results;
    for (const auto& uuid : uuids) results[uuid] = {uuid, std::nullopt, false};
    std::vector<std::string> left = uuids;
    for (int attempt = 0; attempt < 3 && !left.empty(); ++attempt) {
        const Reply current = request("POST", databaseUrl("_all_docs"), dump({{"keys", left}}));
        if (current.status != 200) return current.error("delete");
        const json answer = parse(current.body);
        if (!answer.is_object() || !answer.contains("rows") || !answer["rows"].is_array())
            return makeError(ErrorCode::badResponse, "delete: unreadable answer");
        json docs = json::array();
        for (const auto& row : answer["rows"]) {
            if (!row.is_object() || !row.contains("id") || !row.contains("value")) continue;
            const auto& value = row["value"];
            if (!value.is_object() || !value.contains("rev") || !value["rev"].is_string()) continue;
            if (value.contains("deleted") && value["deleted"] == true) continue;
            docs.push_back({{"_id", row["id"]}, {"_rev", value["rev"]}, {"_deleted", true}});
        }
        left.clear();
        if (docs.empty()) break;
        const Reply reply = request("POST", databaseUrl("_bulk_docs"), dump({{"docs", docs}}));
        if (reply.status != 201 && reply.status != 200) return reply.error("delete");
        const json saved = parse(reply.body);
        if (!saved.is_array())
            return makeError(ErrorCode::badResponse, "delete: unreadable answer");
        for (const auto& entry : saved) {
            if (!entry.is_object() || !entry.contains("id") || !entry["id"].is_string()) continue;
            const std::string id = entry["id"].get<std::string>();
            if (!results.count(id)) continue;
            if (entry.contains("error")) {
                if (entry["error"] == "conflict") {
                    left.push_back(id);  // changed meanwhile: read its revision again
                } else {
                    results[id].error = makeError(ErrorCode::badResponse, "delete refused");
                }
            } else {
                results[id].existed = true;
            }
        }
    }
    for (const auto& id : left)
        results[id].error = makeError(ErrorCode::retry, "delete: kept changing");
    std::vector<DeleteResult> ordered;
    for (const auto& uuid : uuids) ordered.push_back(results[uuid]);
    return ordered;
}

Result<bool> CouchTransport::waitForChanges(const std::string& token,
                                            std::chrono::steady_clock::time_point deadline) {
    {
        std::lock_guard lock(waitMutex_);
        if (interrupted_) {
            interrupted_ = false;
            return false;
        }
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left <= 0ms) return false;
    QUrlQuery query;
    query.addQueryItem("feed", "longpoll");
    query.addQueryItem("limit", "1");
    // The test server ignores `timeout` (it sends a line break every few seconds for good):
    // our own deadline ends the wait.
    query.addQueryItem("timeout", QString::number(std::min(left, settings_.longpollLimit).count()));
    if (!token.empty()) query.addQueryItem("since", QString::fromStdString(token));
    const Reply reply = request("GET", databaseUrl("_changes", query.toString(QUrl::FullyEncoded)),
                                {}, std::min(left, settings_.longpollLimit), nullptr, true);
    if (reply.timedOut || reply.interrupted) return false;
    if (reply.status != 200) return reply.error("wait");
    const json answer = parse(reply.body);
    return answer.is_object() && answer.contains("results") && answer["results"].is_array() &&
           !answer["results"].empty();
}

void CouchTransport::interruptWait() {
    std::lock_guard lock(waitMutex_);
    interrupted_ = true;
    if (waitLoop_) QMetaObject::invokeMethod(waitLoop_.data(), "quit", Qt::QueuedConnection);
}

}  // namespace syncing
