#include "platform/x11/X11Pasteboard.h"

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include <QtGui/qguiapplication_platform.h>
#include <QByteArray>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QMetaObject>
#include <QMimeData>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QUrl>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include "base/Text.h"

namespace platform::x11 {

namespace {

const QString kUriList = QStringLiteral("text/uri-list");
const QString kGnomeFiles = QStringLiteral("x-special/gnome-copied-files");
const QString kGif = QStringLiteral("image/gif");
const QString kPng = QStringLiteral("image/png");
const QString kTiff = QStringLiteral("image/tiff");
const QString kPasswordHint = QStringLiteral("x-kde-passwordManagerHint");

// Formats that say how to talk to the owner, or that are another name for a type listed anyway.
bool isProtocolOrAlias(const QString& format) {
    static const QSet<QString> names = {
        QStringLiteral("TARGETS"),
        QStringLiteral("MULTIPLE"),
        QStringLiteral("TIMESTAMP"),
        QStringLiteral("SAVE_TARGETS"),
        QStringLiteral("DELETE"),
        QStringLiteral("INSERT_SELECTION"),
        QStringLiteral("INSERT_PROPERTY"),
        QStringLiteral("application/x-qt-image"),
        QStringLiteral("UTF8_STRING"),
        QStringLiteral("STRING"),
        QStringLiteral("TEXT"),
        QStringLiteral("COMPOUND_TEXT"),
    };
    return names.contains(format) || format.startsWith(QLatin1String("text/plain"));
}

// The names under which Qt reports an owner's text.
bool isTextFormat(const QString& format) {
    return format.startsWith(QLatin1String("text/plain")) ||
           format == QLatin1String("UTF8_STRING") || format == QLatin1String("STRING") ||
           format == QLatin1String("TEXT");
}

// Other bitmap formats Qt can decode, which go the TIFF way.
bool isOtherReadableImage(const QString& format) {
    if (!format.startsWith(QLatin1String("image/")) || format == kGif || format == kPng)
        return false;
    static const QSet<QString> readable = [] {
        QSet<QString> s;
        for (const QByteArray& m : QImageReader::supportedMimeTypes())
            s.insert(QString::fromLatin1(m));
        return s;
    }();
    return readable.contains(format);
}

// Local files named by a URL list: file: URLs with no host (or localhost) and an absolute path.
std::vector<std::string> localPaths(const QList<QUrl>& urls) {
    std::vector<std::string> out;
    for (const QUrl& url : urls) {
        if (!url.isValid() || url.scheme() != QLatin1String("file")) continue;
        if (!url.host().isEmpty() && url.host() != QLatin1String("localhost")) continue;
        QString path = url.path(QUrl::FullyDecoded);
        if (!path.startsWith('/')) continue;
        out.push_back(path.toStdString());
    }
    return out;
}

QList<QUrl> parseUriLines(const QByteArray& data, bool skipFirstLine) {
    QList<QUrl> urls;
    const QList<QByteArray> lines = data.split('\n');
    for (qsizetype i = skipFirstLine ? 1 : 0; i < lines.size(); ++i) {
        QByteArray line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith('#')) continue;
        urls.push_back(QUrl::fromEncoded(line, QUrl::StrictMode));
    }
    return urls;
}

QByteArray gnomeCopiedFiles(const QList<QUrl>& urls) {
    QByteArray out = "copy";
    for (const QUrl& url : urls) out += '\n' + url.toEncoded();
    return out;
}

PasteboardBytes toBytes(const QByteArray& data) {
    return PasteboardBytes(data.begin(), data.end());
}

}  // namespace

// The CLIPBOARD selection read on an X connection of our own, each wait bounded by a deadline,
// so that an owner that is slow to answer, or never does, holds up nobody but the caller, and
// the caller no longer than it chose. Large content comes in pieces (INCR). Used by one thread
// at a time.
class SelectionConnection {
public:
    // ownerChanged: the clipboard changed hands (or its owner quit) while we waited; what we
    // asked for will not come.
    enum class Status { ok, refused, timedOut, ownerChanged };
    struct Transfer {
        Status status = Status::refused;
        xcb_atom_t type = XCB_NONE;
        QByteArray data;
    };

    SelectionConnection() {
        c_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c_)) {
            xcb_disconnect(c_);
            c_ = nullptr;
            return;
        }
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        window_ = xcb_generate_id(c_);
        // Property changes on our window pace an INCR transfer.
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, XCB_CW_EVENT_MASK,
                          &mask);
        clipboard_ = atom("CLIPBOARD");
        targets_ = atom("TARGETS");
        incr_ = atom("INCR");
        property_ = atom("QUORVEL_SELECTION");
        const xcb_query_extension_reply_t* fixes = xcb_get_extension_data(c_, &xcb_xfixes_id);
        if (fixes && fixes->present) {
            xcb_xfixes_query_version_reply_t* v = xcb_xfixes_query_version_reply(
                c_,
                xcb_xfixes_query_version(c_, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION),
                nullptr);
            if (v) {
                free(v);
                ownerEvent_ = uint8_t(fixes->first_event + XCB_XFIXES_SELECTION_NOTIFY);
                xcb_xfixes_select_selection_input(
                    c_, window_, clipboard_,
                    XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                        XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                        XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
            }
        }
        xcb_flush(c_);
    }
    ~SelectionConnection() {
        if (c_) xcb_disconnect(c_);
    }
    SelectionConnection(const SelectionConnection&) = delete;
    SelectionConnection& operator=(const SelectionConnection&) = delete;

    bool ok() const { return c_ && !xcb_connection_has_error(c_); }

    static constexpr qint64 kGraceMs = 1000;

    // Starts one read of the current content: what happened to earlier owners no longer counts.
    void beginRead() {
        if (!ok()) return;
        while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) free(e);
        ownerGone_ = false;
        graceStarted_ = false;
    }

    // The window the server names as the owner of the clipboard (or the primary selection) now,
    // XCB_NONE for none; nullopt when it cannot tell.
    std::optional<xcb_window_t> owner(bool primary = false) {
        if (!c_ || xcb_connection_has_error(c_)) return std::nullopt;
        const xcb_atom_t selection = primary ? xcb_atom_t(XCB_ATOM_PRIMARY) : clipboard_;
        xcb_get_selection_owner_reply_t* reply =
            xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, selection), nullptr);
        if (!reply) return std::nullopt;
        const xcb_window_t window = reply->owner;
        free(reply);
        return window;
    }

    bool hasOwner() { return owner().value_or(XCB_NONE) != XCB_NONE; }

    // The owner's target names, in its order. Refused when there is no owner.
    Status targets(const QDeadlineTimer& deadline, const std::atomic<bool>* cancel,
                   QStringList& names) {
        names.clear();
        if (!hasOwner()) return Status::refused;
        Transfer t = convert(targets_, deadline, 1 << 20, cancel);
        if (t.status != Status::ok) return t.status;
        const auto* atoms = reinterpret_cast<const xcb_atom_t*>(t.data.constData());
        const qsizetype n = t.data.size() / qsizetype(sizeof(xcb_atom_t));
        std::vector<xcb_get_atom_name_cookie_t> cookies;
        std::vector<xcb_atom_t> unknown;
        for (qsizetype i = 0; i < n; ++i) {
            if (atoms[i] == XCB_NONE || names_.contains(atoms[i])) continue;
            unknown.push_back(atoms[i]);
            cookies.push_back(xcb_get_atom_name(c_, atoms[i]));
        }
        for (std::size_t i = 0; i < cookies.size(); ++i) {
            xcb_get_atom_name_reply_t* r = xcb_get_atom_name_reply(c_, cookies[i], nullptr);
            if (!r) continue;
            names_.insert(unknown[i], QString::fromUtf8(xcb_get_atom_name_name(r),
                                                        xcb_get_atom_name_name_length(r)));
            free(r);
        }
        for (qsizetype i = 0; i < n; ++i) {
            auto it = names_.constFind(atoms[i]);
            if (it != names_.constEnd() && !names.contains(*it)) names.push_back(*it);
        }
        return Status::ok;
    }

    // The content under one target. Refused when the owner declines it or it is larger than
    // `maxBytes`.
    Transfer convert(const QString& target, const QDeadlineTimer& deadline, std::uint64_t maxBytes,
                     const std::atomic<bool>* cancel) {
        return convert(atom(target.toUtf8().constData()), deadline, maxBytes, cancel);
    }

    Transfer convert(xcb_atom_t target, const QDeadlineTimer& deadline, std::uint64_t maxBytes,
                     const std::atomic<bool>* cancel) {
        Transfer out;
        if (!ok() || target == XCB_NONE) return out;
        // Answers to earlier transfers that were given up; news of the owner counts.
        while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
            noteOwnerChange(e);
            free(e);
        }
        xcb_delete_property(c_, window_, property_);
        xcb_convert_selection(c_, window_, clipboard_, target, property_, XCB_CURRENT_TIME);
        xcb_flush(c_);

        xcb_generic_event_t* e = wait(deadline, cancel, [&](xcb_generic_event_t* ev) {
            if ((ev->response_type & 0x7f) != XCB_SELECTION_NOTIFY) return false;
            auto* n = reinterpret_cast<xcb_selection_notify_event_t*>(ev);
            return n->requestor == window_ && n->target == target;
        });
        if (!e) {
            out.status = ownerChanged_ ? Status::ownerChanged : Status::timedOut;
            return out;
        }
        const xcb_atom_t property = reinterpret_cast<xcb_selection_notify_event_t*>(e)->property;
        free(e);
        if (property == XCB_NONE) return out;

        xcb_atom_t type = XCB_NONE;
        QByteArray first;
        if (!takeProperty(type, first)) return out;
        if (type != incr_) {
            if (std::uint64_t(first.size()) > maxBytes) return out;
            out = {Status::ok, type, std::move(first)};
            return out;
        }
        // INCR: taking the property told the owner to begin; each piece arrives as a new value
        // of the property, and an empty one ends the transfer.
        QByteArray data;
        for (;;) {
            xcb_generic_event_t* piece = wait(deadline, cancel, [&](xcb_generic_event_t* ev) {
                if ((ev->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
                auto* p = reinterpret_cast<xcb_property_notify_event_t*>(ev);
                return p->window == window_ && p->atom == property_ &&
                       p->state == XCB_PROPERTY_NEW_VALUE;
            });
            if (!piece) {
                out.status = ownerChanged_ ? Status::ownerChanged : Status::timedOut;
                return out;
            }
            free(piece);
            QByteArray chunk;
            if (!takeProperty(type, chunk)) return out;
            if (chunk.isEmpty()) break;
            if (std::uint64_t(data.size()) + std::uint64_t(chunk.size()) > maxBytes) return out;
            data += chunk;
        }
        out = {Status::ok, type, std::move(data)};
        return out;
    }

    static constexpr xcb_atom_t kString = XCB_ATOM_STRING;

private:
    xcb_atom_t intern(const char* name) {
        auto cookie = xcb_intern_atom(c_, 0, uint16_t(std::strlen(name)), name);
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c_, cookie, nullptr);
        xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(r);
        return a;
    }
    xcb_atom_t atom(const char* name) {
        const QString key = QString::fromUtf8(name);
        auto it = atoms_.constFind(key);
        if (it != atoms_.constEnd()) return *it;
        const xcb_atom_t a = intern(name);
        atoms_.insert(key, a);
        if (a != XCB_NONE) names_.insert(a, key);
        return a;
    }

    // Reads and deletes our property (its deletion is what paces an INCR owner).
    bool takeProperty(xcb_atom_t& type, QByteArray& data) {
        auto cookie =
            xcb_get_property(c_, 1, window_, property_, XCB_GET_PROPERTY_TYPE_ANY, 0, 0x1fffffff);
        xcb_get_property_reply_t* r = xcb_get_property_reply(c_, cookie, nullptr);
        if (!r) return false;
        type = r->type;
        data = QByteArray(static_cast<const char*>(xcb_get_property_value(r)),
                          xcb_get_property_value_length(r));
        free(r);
        return true;
    }

    // Whether `e` says the owner we are asking is gone (it quit or its window went) or has given
    // the clipboard to another client. A client that lost the clipboard may still answer what it
    // was asked before, so it gets kGrace to do so; one that is gone never will.
    bool noteOwnerChange(xcb_generic_event_t* e) {
        if (ownerEvent_ == 0 || (e->response_type & 0x7f) != ownerEvent_) return false;
        const auto* n = reinterpret_cast<xcb_xfixes_selection_notify_event_t*>(e);
        if (n->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER) {
            if (!graceStarted_) {
                graceStarted_ = true;
                grace_ = QDeadlineTimer(kGraceMs);
            }
        } else {
            ownerGone_ = true;
        }
        return true;
    }

    bool ownerLost() const { return ownerGone_ || (graceStarted_ && grace_.hasExpired()); }

    template <typename Match>
    xcb_generic_event_t* wait(const QDeadlineTimer& deadline, const std::atomic<bool>* cancel,
                              Match&& match) {
        ownerChanged_ = false;
        for (;;) {
            while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
                if (match(e)) return e;
                noteOwnerChange(e);
                free(e);
            }
            if (ownerLost()) {
                ownerChanged_ = true;
                return nullptr;
            }
            if (xcb_connection_has_error(c_) || (cancel && cancel->load())) return nullptr;
            qint64 left = deadline.remainingTime();
            if (graceStarted_) {
                const qint64 graceLeft = grace_.remainingTime();
                left = left < 0 ? graceLeft : std::min(left, graceLeft);
            }
            if (left == 0) {
                if (ownerLost()) ownerChanged_ = true;
                return nullptr;
            }
            // A thread that may be told to stop looks up now and then.
            int slice = left < 0 ? -1 : int(std::min<qint64>(left, 1 << 30));
            if (cancel) slice = slice < 0 ? 50 : std::min(slice, 50);
            pollfd p{xcb_get_file_descriptor(c_), POLLIN, 0};
            if (::poll(&p, 1, slice) < 0 && errno != EINTR) return nullptr;
        }
    }

    xcb_connection_t* c_ = nullptr;
    xcb_window_t window_ = 0;
    xcb_atom_t clipboard_ = 0, targets_ = 0, incr_ = 0, property_ = 0;
    // The XFixes event that reports a new owner of CLIPBOARD; 0 without XFixes.
    uint8_t ownerEvent_ = 0;
    bool ownerChanged_ = false;
    // Since beginRead(): whether the owner went, or when the grace of a replaced owner ends.
    bool ownerGone_ = false;
    bool graceStarted_ = false;
    QDeadlineTimer grace_;
    QHash<QString, xcb_atom_t> atoms_;
    QHash<xcb_atom_t, QString> names_;
};

// The thread that reads other owners' content for readContent(), one read after another, on a
// connection of its own. One at a time is enough: a read waits only for the current owner, and
// that owner's losing the clipboard ends the wait (see SelectionConnection::wait).
class ContentReader {
public:
    // `x` is null when the display cannot be reached; `stopping` is set when the reader stops.
    using Job = std::function<void(SelectionConnection* x, const std::atomic<bool>& stopping)>;

    ContentReader() = default;
    ~ContentReader() { stop(); }
    ContentReader(const ContentReader&) = delete;
    ContentReader& operator=(const ContentReader&) = delete;

    void post(Job job) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
            jobs_.push_back(std::move(job));
            if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
        }
        wake_.notify_one();
    }

    // Ends the read under way at its next look-up and drops the others. Idempotent.
    void stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            jobs_.clear();
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

private:
    void run() {
        std::unique_ptr<SelectionConnection> x;
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
                if (stopping_) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            // A connection the server closed is opened again for the next read.
            if (!x || !x->ok()) x = std::make_unique<SelectionConnection>();
            job(x->ok() ? x.get() : nullptr, stopping_);
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

// The program's types for what an owner offers. `hasLocalFiles`: whether the file lists on
// offer name at least one local file.
std::vector<std::string> typesOf(const QStringList& offered, bool hasLocalFiles) {
    std::vector<std::string> out;
    auto add = [&](std::string_view type) {
        for (const auto& t : out)
            if (t == type) return;
        out.emplace_back(type);
    };
    const bool hasText = std::any_of(offered.begin(), offered.end(), isTextFormat);
    if (hasLocalFiles) add(PasteboardTypes::fileURL);
    if (hasText) add(PasteboardTypes::string);
    for (const QString& f : offered) {
        if (f == kUriList || f == kGnomeFiles || isProtocolOrAlias(f)) continue;
        if (f == kGif) {
            add(PasteboardTypes::gif);
        } else if (f == kPng) {
            add(PasteboardTypes::png);
        } else if (f == kTiff || isOtherReadableImage(f)) {
            add(PasteboardTypes::tiff);
        } else if (f == kPasswordHint) {
            add(PasteboardTypes::concealed);
        } else {
            add(f.toStdString());
        }
    }
    return out;
}

// The target an owner's text is asked for: the most precise name on offer.
QString textTarget(const QStringList& offered) {
    for (const char* name :
         {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain", "STRING", "TEXT"}) {
        const QString n = QString::fromLatin1(name);
        if (offered.contains(n)) return n;
    }
    for (const QString& f : offered)
        if (isTextFormat(f)) return f;
    return {};
}

// The target for PasteboardTypes::tiff: TIFF itself, else the first other bitmap format Qt reads.
QString otherImageTarget(const QStringList& offered) {
    if (offered.contains(kTiff)) return kTiff;
    for (const QString& f : offered)
        if (isOtherReadableImage(f)) return f;
    return {};
}

std::string decodeText(const SelectionConnection::Transfer& t) {
    QByteArray data = t.data;
    // Some owners end their text with the C string's terminator.
    while (data.endsWith('\0')) data.chop(1);
    const QString text = t.type == SelectionConnection::kString ? QString::fromLatin1(data)
                                                                : QString::fromUtf8(data);
    return text.toStdString();
}

// What another owner's content holds, read as `request` asks within `deadline`. `ended` says
// whether the read got every answer it asked for (ok; a refusal is an answer), or stopped
// because the owner did not answer in time or the clipboard changed hands meanwhile.
PasteboardContent readForeign(SelectionConnection& x, const PasteboardRequest& request,
                              const QDeadlineTimer& deadline, const std::atomic<bool>* cancel,
                              SelectionConnection::Status& ended) {
    using Status = SelectionConnection::Status;
    PasteboardContent content;
    ended = Status::ok;
    x.beginRead();
    QStringList offered;
    const Status listed = x.targets(deadline, cancel, offered);
    if (listed != Status::ok) {
        if (listed != Status::refused) ended = listed;
        return content;
    }
    const bool offersFiles = offered.contains(kUriList) || offered.contains(kGnomeFiles);
    const std::vector<std::string> marked = typesOf(offered, offersFiles);
    if (!request.readMarked && carriesPrivacyMarker(marked)) {
        content.types = marked;
        return content;
    }
    auto convert = [&](const QString& target) -> std::optional<SelectionConnection::Transfer> {
        if (ended != Status::ok) return std::nullopt;
        SelectionConnection::Transfer t = x.convert(target, deadline, request.maxBytes, cancel);
        if (t.status == Status::timedOut || t.status == Status::ownerChanged) ended = t.status;
        if (t.status != Status::ok) return std::nullopt;
        return t;
    };
    auto fetch = [&](const QString& target) -> std::optional<QByteArray> {
        auto t = convert(target);
        if (!t) return std::nullopt;
        return std::move(t->data);
    };
    // The file lists are read even when files are not asked for: the types depend on them.
    if (offersFiles) {
        if (offered.contains(kUriList)) {
            if (auto d = fetch(kUriList)) content.filePaths = localPaths(parseUriLines(*d, false));
        }
        if (content.filePaths.empty() && offered.contains(kGnomeFiles)) {
            if (auto d = fetch(kGnomeFiles))
                content.filePaths = localPaths(parseUriLines(*d, true));
        }
    }
    content.types = typesOf(offered, !content.filePaths.empty());
    if (!request.files) content.filePaths.clear();
    if (!content.filePaths.empty()) return content;

    if (request.text) {
        const QString target = textTarget(offered);
        if (!target.isEmpty()) {
            if (auto t = convert(target)) {
                content.text = decodeText(*t);
                if (!base::text::trimWhitespace(*content.text).empty()) return content;
            }
        }
    }
    if (!request.images) return content;
    const std::pair<std::string_view, QString> images[] = {
        {PasteboardTypes::gif, offered.contains(kGif) ? kGif : QString()},
        {PasteboardTypes::png, offered.contains(kPng) ? kPng : QString()},
        {PasteboardTypes::tiff, otherImageTarget(offered)},
    };
    for (const auto& [type, target] : images) {
        if (target.isEmpty()) continue;
        if (auto d = fetch(target)) {
            content.imageType = std::string(type);
            content.image = toBytes(*d);
            break;
        }
    }
    return content;
}

struct X11Pasteboard::Impl {
    QPointer<QClipboard> clipboard;
    QObject context;
    std::int64_t count = 1;
    double unresponsiveAfter;
    // The change count whose owner did not answer; -1 when none.
    std::int64_t unresponsiveAt = -1;
    // Another owner's content is read here, never through Qt, whose wait cannot be bounded.
    std::unique_ptr<SelectionConnection> reader;
    bool writing = false;
    bool countedDuringWrite = false;
    // The ids of the windows Qt creates (its selection owner among them): the server hands
    // each connection a base and a mask for the ids of its resources.
    std::uint32_t qtIdBase = 0;
    std::uint32_t qtIdMask = 0;

    // The last content a readContent() of another owner's change delivered in full: the readers
    // answer from it while the count stays, without asking the owner again.
    std::optional<PasteboardContent> delivered;

    // Content reads run on the reader thread, or are answered at once from what is known;
    // their answers are handed over in the order the reads were asked for.
    struct Deliveries {
        std::uint64_t nextTicket = 0;
        std::uint64_t nextToDeliver = 0;
        std::map<std::uint64_t, std::function<void()>> ready;
        void arrive(std::uint64_t ticket, std::function<void()> deliver) {
            ready.emplace(ticket, std::move(deliver));
            while (!ready.empty() && ready.begin()->first == nextToDeliver) {
                std::function<void()> next = std::move(ready.begin()->second);
                ready.erase(ready.begin());
                ++nextToDeliver;
                next();
            }
        }
    };
    std::shared_ptr<Deliveries> deliveries = std::make_shared<Deliveries>();
    // The reader thread's own record of its last complete read (only that thread touches it).
    struct LastRead {
        std::optional<PasteboardContent> content;
        PasteboardRequest request;
        // Whether that read found everything `wanted` would have read.
        bool covers(const PasteboardRequest& wanted) const {
            const bool markedSkipped = !request.readMarked && carriesPrivacyMarker(content->types);
            return (request.files || !wanted.files) && (request.text || !wanted.text) &&
                   (request.images || !wanted.images) && (!markedSkipped || !wanted.readMarked);
        }
    };
    LastRead lastRead;
    ContentReader contentReader;

    explicit Impl(double timeout) : unresponsiveAfter(timeout) {
        auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
        if (!application) return;
        clipboard = QGuiApplication::clipboard();
        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            reader = std::make_unique<SelectionConnection>();
            if (!reader->ok()) reader.reset();
            auto* x11 = application->nativeInterface<QNativeInterface::QX11Application>();
            if (xcb_connection_t* qt = x11 ? x11->connection() : nullptr) {
                const xcb_setup_t* setup = xcb_get_setup(qt);
                qtIdBase = setup->resource_id_base;
                qtIdMask = setup->resource_id_mask;
            }
        }
        // Built here, on the GUI thread, before any reader thread asks.
        (void)isOtherReadableImage(kTiff);
        QObject::connect(clipboard, &QClipboard::changed, &context, [this](QClipboard::Mode mode) {
            if (mode != QClipboard::Clipboard) return;
            // Outside our own write, a change announced while the content is still ours is a
            // late event about an earlier owner (one that quit, with a claim time newer than
            // the time our write carried): the content did not change.
            if (!writing && ownContent()) return;
            if (writing) {
                if (countedDuringWrite) return;
                countedDuringWrite = true;
            }
            ++count;
        });
    }

    // Before the members its reads use go.
    ~Impl() { contentReader.stop(); }

    // Whether the clipboard holds this process's content. Qt's ownsClipboard() is only what Qt
    // believes, and it goes on believing it owns the clipboard when the server refused its
    // claim (its time older than that of a copy made elsewhere that Qt has not heard of yet), or
    // when the program that took the clipboard from us is gone by the time Qt hears of it; every
    // later change would then pass for a late notice. The server's owner decides.
    bool ownContent() const {
        return clipboard && clipboard->ownsClipboard() && serverNamesUs(/*primary=*/false);
    }
    // The same for the primary selection.
    bool ownPrimary() const {
        return clipboard && clipboard->ownsSelection() && serverNamesUs(/*primary=*/true);
    }
    // True also when it cannot tell (no connection of our own).
    bool serverNamesUs(bool primary) const {
        const auto owner = reader && qtIdMask != 0 ? reader->owner(primary) : std::nullopt;
        return !owner || (*owner & ~qtIdMask) == qtIdBase;
    }

    // Whether the content belongs to another client and is read on our own connection.
    bool foreign() const { return clipboard && reader && !ownContent(); }

    const PasteboardContent* cached() const {
        return delivered && delivered->changeCount == count ? &*delivered : nullptr;
    }

    // Another owner's content, read now within the short bound. A read the owner leaves
    // unanswered marks the content as not answering.
    PasteboardContent readForeignNow(const PasteboardRequest& request) {
        if (unresponsiveAt == count) return {};
        auto ended = SelectionConnection::Status::ok;
        PasteboardContent content = readForeign(
            *reader, request, QDeadlineTimer(qint64(unresponsiveAfter * 1000)), nullptr, ended);
        if (ended == SelectionConnection::Status::timedOut) unresponsiveAt = count;
        return content;
    }

    std::optional<QByteArray> readForeignTarget(std::string_view type) {
        if (unresponsiveAt == count) return std::nullopt;
        using Status = SelectionConnection::Status;
        const QDeadlineTimer deadline(qint64(unresponsiveAfter * 1000));
        reader->beginRead();
        QStringList offered;
        Status status = reader->targets(deadline, nullptr, offered);
        QString target;
        if (status == Status::ok) {
            if (type == PasteboardTypes::gif) {
                target = offered.contains(kGif) ? kGif : QString();
            } else if (type == PasteboardTypes::png) {
                target = offered.contains(kPng) ? kPng : QString();
            } else if (type == PasteboardTypes::tiff) {
                target = otherImageTarget(offered);
            } else if (type == PasteboardTypes::concealed && offered.contains(kPasswordHint)) {
                target = kPasswordHint;
            } else {
                const QString name = QString::fromUtf8(type.data(), qsizetype(type.size()));
                if (offered.contains(name)) target = name;
            }
            if (target.isEmpty()) return std::nullopt;
            SelectionConnection::Transfer t =
                reader->convert(target, deadline, base::maxImageFileBytes, nullptr);
            status = t.status;
            if (status == Status::ok) return t.data;
        }
        if (status == Status::timedOut) unresponsiveAt = count;
        return std::nullopt;
    }

    const QMimeData* mime() const {
        return clipboard ? clipboard->mimeData(QClipboard::Clipboard) : nullptr;
    }

    // Our own content (or a desktop without X), through Qt.
    QStringList formats() {
        const QMimeData* m = mime();
        return m ? m->formats() : QStringList();
    }

    std::optional<QByteArray> data(const QString& format) {
        const QMimeData* m = mime();
        if (!m || !m->hasFormat(format)) return std::nullopt;
        return m->data(format);
    }

    std::vector<std::string> filePaths(const QStringList& offered) {
        if (offered.contains(kUriList)) {
            if (auto d = data(kUriList)) {
                auto paths = localPaths(parseUriLines(*d, false));
                if (!paths.empty()) return paths;
            }
        }
        if (offered.contains(kGnomeFiles)) {
            if (auto d = data(kGnomeFiles)) return localPaths(parseUriLines(*d, true));
        }
        return {};
    }

    void readContent(const PasteboardRequest& request, std::function<void(PasteboardContent)> done,
                     X11Pasteboard& board) {
        const std::uint64_t ticket = deliveries->nextTicket++;
        std::weak_ptr<Deliveries> weak = deliveries;
        const bool cacheable = request.files && request.text;
        const bool readsMarked = request.readMarked;
        auto deliver = [this, weak, ticket, cacheable, readsMarked, done = std::move(done)](
                           PasteboardContent content, bool complete) mutable {
            auto d = weak.lock();
            if (!d) return;
            d->arrive(ticket, [this, cacheable, readsMarked, complete, done = std::move(done),
                               content = std::move(content)]() mutable {
                // Kept only when it holds what any reader of files or text would have read.
                if (cacheable && complete && (readsMarked || !carriesPrivacyMarker(content.types)))
                    delivered = content;
                if (done) done(std::move(content));
            });
        };
        // Our own content, or another owner's that was read in full already (a read without
        // images is answered by any such read): nothing to ask anyone.
        const PasteboardContent* known = request.images ? nullptr : cached();
        if (!foreign() || known) {
            auto content = std::make_shared<PasteboardContent>(
                known ? *known : readContentNow(board, request));
            QMetaObject::invokeMethod(
                &context,
                [content, deliver = std::move(deliver)]() mutable {
                    deliver(std::move(*content), false);
                },
                Qt::QueuedConnection);
            return;
        }
        const std::int64_t at = count;
        contentReader.post([this, request, at, deliver = std::move(deliver)](
                               SelectionConnection* x, const std::atomic<bool>& stopping) mutable {
            PasteboardContent content;
            auto ended = SelectionConnection::Status::refused;
            const LastRead& last = lastRead;
            if (last.content && last.content->changeCount == at && last.covers(request)) {
                // The read just before was of the same change and got all this one asks for
                // (an expansion's text while the capture read it): the owner is not asked again.
                content = *last.content;
                if (!request.images) {
                    content.imageType.clear();
                    content.image.reset();
                }
                ended = SelectionConnection::Status::ok;
            } else if (x) {
                content = readForeign(*x, request, QDeadlineTimer(qint64(request.within * 1000)),
                                      &stopping, ended);
            }
            content.changeCount = at;
            const bool complete = ended == SelectionConnection::Status::ok;
            if (complete) {
                lastRead.content = content;
                lastRead.request = request;
            }
            // Queued to the GUI thread; `context` outlives the reader's thread.
            auto c = std::make_shared<PasteboardContent>(std::move(content));
            QMetaObject::invokeMethod(
                &context,
                [c, complete, deliver = std::move(deliver)]() mutable {
                    deliver(std::move(*c), complete);
                },
                Qt::QueuedConnection);
        });
    }

    bool write(QMimeData* content) {
        if (!clipboard) {
            delete content;
            return false;
        }
        const std::int64_t before = count;
        writing = true;
        countedDuringWrite = false;
        clipboard->setMimeData(content, QClipboard::Clipboard);
        writing = false;
        if (!ownContent()) {
            // The server refused the claim: the other program's copy stays, and its own notice,
            // still on its way, counts it. Nobody has read the count Qt's signal moved meanwhile.
            count = before;
            return false;
        }
        if (!countedDuringWrite) ++count;
        return true;
    }

    static void addFiles(QMimeData* content, const QList<QUrl>& urls) {
        content->setUrls(urls);
        content->setData(kGnomeFiles, gnomeCopiedFiles(urls));
    }
};

X11Pasteboard::X11Pasteboard(double unresponsiveAfter)
    : impl_(std::make_unique<Impl>(unresponsiveAfter)) {}

X11Pasteboard::~X11Pasteboard() = default;

std::int64_t X11Pasteboard::changeCount() const {
    return impl_->count;
}

bool X11Pasteboard::ownerUnresponsive() const {
    return impl_->unresponsiveAt == impl_->count;
}

std::vector<std::string> X11Pasteboard::types() {
    if (impl_->foreign()) {
        if (const PasteboardContent* c = impl_->cached()) return c->types;
        return impl_->readForeignNow({.files = false, .text = false, .images = false}).types;
    }
    const QStringList offered = impl_->formats();
    const bool files = (offered.contains(kUriList) || offered.contains(kGnomeFiles)) &&
                       !impl_->filePaths(offered).empty();
    return typesOf(offered, files);
}

std::vector<std::string> X11Pasteboard::readFilePaths() {
    if (impl_->foreign()) {
        if (const PasteboardContent* c = impl_->cached()) return c->filePaths;
        return impl_->readForeignNow({.text = false, .images = false}).filePaths;
    }
    return impl_->filePaths(impl_->formats());
}

std::optional<std::string> X11Pasteboard::readString() {
    if (impl_->foreign()) {
        const PasteboardContent* c = impl_->cached();
        PasteboardContent read;
        if (!c) {
            read = impl_->readForeignNow({.images = false});
            c = &read;
        }
        if (!c->filePaths.empty()) return filePathsText(c->filePaths);
        return c->text;
    }
    const QStringList offered = impl_->formats();
    if (offered.contains(kUriList) || offered.contains(kGnomeFiles)) {
        const std::vector<std::string> paths = impl_->filePaths(offered);
        if (!paths.empty()) return filePathsText(paths);
    }
    const QMimeData* m = impl_->mime();
    // Not hasText(): Qt counts a URL list as text too.
    if (!m || std::none_of(offered.begin(), offered.end(), isTextFormat)) return std::nullopt;
    return m->text().toStdString();
}

std::optional<PasteboardBytes> X11Pasteboard::readData(std::string_view type) {
    if (impl_->foreign()) {
        if (const PasteboardContent* c = impl_->cached(); c && c->image && c->imageType == type)
            return c->image;
        auto d = impl_->readForeignTarget(type);
        if (!d) return std::nullopt;
        return toBytes(*d);
    }
    QString format;
    const QStringList offered = impl_->formats();
    if (type == PasteboardTypes::gif) {
        format = kGif;
    } else if (type == PasteboardTypes::png) {
        format = kPng;
    } else if (type == PasteboardTypes::tiff) {
        format = otherImageTarget(offered);
        if (format.isEmpty()) return std::nullopt;
    } else if (type == PasteboardTypes::concealed) {
        format = offered.contains(kPasswordHint)
                     ? kPasswordHint
                     : QString::fromUtf8(type.data(), qsizetype(type.size()));
    } else {
        format = QString::fromUtf8(type.data(), qsizetype(type.size()));
    }
    auto d = impl_->data(format);
    if (!d) return std::nullopt;
    return toBytes(*d);
}

// The answers go through the GUI thread's own queue rather than the scheduler: a read may end
// while its caller's scheduler is already gone.
void X11Pasteboard::readContent(const PasteboardRequest& request, Scheduler&,
                                std::function<void(PasteboardContent)> done) {
    impl_->readContent(request, std::move(done), *this);
}

// Giving the selection up would be announced a second time, later, when the server reports the
// owner gone; owning it with no formats is the same empty clipboard under one change.
bool X11Pasteboard::clear() {
    return impl_->write(new QMimeData);
}

bool X11Pasteboard::writeString(const std::string& text) {
    auto* content = new QMimeData;
    content->setText(QString::fromUtf8(text.data(), qsizetype(text.size())));
    return impl_->write(content);
}

bool X11Pasteboard::writeFilePaths(const std::vector<std::string>& paths) {
    if (paths.empty()) return false;
    QList<QUrl> urls;
    for (const auto& p : paths) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(p)));
    auto* content = new QMimeData;
    Impl::addFiles(content, urls);
    // Without it Qt offers the URIs as the text, and a terminal or a text field gets file://.
    content->setText(QString::fromStdString(filePathsText(paths)));
    return impl_->write(content);
}

bool X11Pasteboard::writeImageFile(const std::string& path) {
    if (!impl_->clipboard) return false;
    const QString file = QString::fromStdString(path);
    QImage image(file);
    if (image.isNull()) return false;
    auto* content = new QMimeData;
    content->setImageData(image);
    // A PNG file goes out byte for byte; Qt encodes the other formats from the image on request.
    QFile in(file);
    if (in.open(QIODevice::ReadOnly)) {
        QByteArray head = in.peek(8);
        if (head.startsWith("\x89PNG\r\n\x1a\n")) content->setData(kPng, in.readAll());
    }
    Impl::addFiles(content, {QUrl::fromLocalFile(file)});
    return impl_->write(content);
}

bool X11Pasteboard::writeGIF(const PasteboardBytes& data, const std::string& filePath) {
    auto* content = new QMimeData;
    content->setData(
        kGif, QByteArray(reinterpret_cast<const char*>(data.data()), qsizetype(data.size())));
    if (!filePath.empty())
        Impl::addFiles(content, {QUrl::fromLocalFile(QString::fromStdString(filePath))});
    return impl_->write(content);
}

bool X11Pasteboard::writePrimaryString(const std::string& text) {
    if (!impl_->clipboard || !impl_->clipboard->supportsSelection()) return false;
    auto* content = new QMimeData;
    content->setText(QString::fromUtf8(text.data(), qsizetype(text.size())));
    impl_->clipboard->setMimeData(content, QClipboard::Selection);
    // Refused like a clipboard write when text was selected elsewhere a moment ago.
    return impl_->ownPrimary();
}

}  // namespace platform::x11
