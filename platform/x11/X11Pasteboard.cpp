#include "platform/x11/X11Pasteboard.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>

#include <QtGui/qguiapplication_platform.h>
#include <QByteArray>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QUrl>

#include <xcb/xcb.h>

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

// Asks the clipboard's owner for its TARGETS on a connection of our own and waits at most
// `timeout` for the answer, so that a hung owner is found out before Qt's much longer wait.
class OwnerProbe {
public:
    OwnerProbe() {
        c_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c_)) {
            xcb_disconnect(c_);
            c_ = nullptr;
            return;
        }
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        window_ = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, 0, nullptr);
        clipboard_ = intern("CLIPBOARD");
        targets_ = intern("TARGETS");
        property_ = intern("QUORVEL_OWNER_PROBE");
        xcb_flush(c_);
    }
    ~OwnerProbe() {
        if (c_) xcb_disconnect(c_);
    }
    OwnerProbe(const OwnerProbe&) = delete;
    OwnerProbe& operator=(const OwnerProbe&) = delete;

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

    // False only when an owner exists and did not answer in time.
    bool answers(double timeout) {
        if (!c_ || xcb_connection_has_error(c_)) return true;  // cannot tell: let Qt try
        drop();
        const auto current = owner();
        if (!current || *current == XCB_NONE) return true;
        xcb_convert_selection(c_, window_, clipboard_, targets_, property_, XCB_CURRENT_TIME);
        xcb_flush(c_);
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
                bool answered = (e->response_type & 0x7f) == XCB_SELECTION_NOTIFY;
                free(e);
                if (answered) {
                    xcb_delete_property(c_, window_, property_);
                    xcb_flush(c_);
                    return true;
                }
            }
            qint64 left = qint64(timeout * 1000) - timer.elapsed();
            if (left <= 0) return false;
            pollfd p{xcb_get_file_descriptor(c_), POLLIN, 0};
            if (::poll(&p, 1, int(left)) < 0 && errno != EINTR) return true;
            if (xcb_connection_has_error(c_)) return true;
        }
    }

private:
    xcb_atom_t intern(const char* name) {
        auto cookie = xcb_intern_atom(c_, 0, uint16_t(std::strlen(name)), name);
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c_, cookie, nullptr);
        xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(r);
        return a;
    }
    // Late answers to earlier probes.
    void drop() {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) free(e);
    }

    xcb_connection_t* c_ = nullptr;
    xcb_window_t window_ = 0;
    xcb_atom_t clipboard_ = 0, targets_ = 0, property_ = 0;
};

struct X11Pasteboard::Impl {
    QPointer<QClipboard> clipboard;
    QObject context;
    std::int64_t count = 1;
    double unresponsiveAfter;
    // The change count whose owner did not answer; -1 when none.
    std::int64_t unresponsiveAt = -1;
    // The change count whose owner the probe has asked; -1 when none.
    std::int64_t probedAt = -1;
    std::unique_ptr<OwnerProbe> probe;
    bool writing = false;
    bool countedDuringWrite = false;
    // The ids of the windows Qt creates (its selection owner among them): the server hands
    // each connection a base and a mask for the ids of its resources.
    std::uint32_t qtIdBase = 0;
    std::uint32_t qtIdMask = 0;

    explicit Impl(double timeout) : unresponsiveAfter(timeout) {
        auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
        if (!application) return;
        clipboard = QGuiApplication::clipboard();
        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            probe = std::make_unique<OwnerProbe>();
            auto* x11 = application->nativeInterface<QNativeInterface::QX11Application>();
            if (xcb_connection_t* qt = x11 ? x11->connection() : nullptr) {
                const xcb_setup_t* setup = xcb_get_setup(qt);
                qtIdBase = setup->resource_id_base;
                qtIdMask = setup->resource_id_mask;
            }
        }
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
    // True also when it cannot tell (no probe connection).
    bool serverNamesUs(bool primary) const {
        const auto owner = probe && qtIdMask != 0 ? probe->owner(primary) : std::nullopt;
        return !owner || (*owner & ~qtIdMask) == qtIdBase;
    }

    // Runs one read of the clipboard under the unresponsive-owner rule. `read` returns whether
    // it found anything.
    template <typename Read>
    void guarded(Read&& read) {
        if (!clipboard) return;
        bool own = ownContent();
        if (!own && unresponsiveAt == count) return;
        if (!own && probe && probedAt != count) {
            probedAt = count;
            if (!probe->answers(unresponsiveAfter)) {
                unresponsiveAt = count;
                return;
            }
        }
        std::int64_t before = count;
        QElapsedTimer timer;
        timer.start();
        bool found = read();
        if (!own && !found && count == before &&
            double(timer.elapsed()) / 1000.0 >= unresponsiveAfter)
            unresponsiveAt = before;
    }

    const QMimeData* mime() const {
        return clipboard ? clipboard->mimeData(QClipboard::Clipboard) : nullptr;
    }

    QStringList formats() {
        QStringList out;
        guarded([&] {
            if (const QMimeData* m = mime()) out = m->formats();
            return !out.isEmpty();
        });
        return out;
    }

    std::optional<QByteArray> data(const QString& format) {
        std::optional<QByteArray> out;
        guarded([&] {
            const QMimeData* m = mime();
            if (!m || !m->hasFormat(format)) return false;
            out = m->data(format);
            return true;
        });
        return out;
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
    const QStringList offered = impl_->formats();
    std::vector<std::string> out;
    auto add = [&](std::string_view type) {
        for (const auto& t : out)
            if (t == type) return;
        out.emplace_back(type);
    };
    bool hasText = std::any_of(offered.begin(), offered.end(), isTextFormat);
    if ((offered.contains(kUriList) || offered.contains(kGnomeFiles)) &&
        !impl_->filePaths(offered).empty())
        add(PasteboardTypes::fileURL);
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

std::vector<std::string> X11Pasteboard::readFilePaths() {
    return impl_->filePaths(impl_->formats());
}

std::optional<std::string> X11Pasteboard::readString() {
    const QStringList offered = impl_->formats();
    if (offered.contains(kUriList) || offered.contains(kGnomeFiles)) {
        const std::vector<std::string> paths = impl_->filePaths(offered);
        if (!paths.empty()) return filePathsText(paths);
    }
    std::optional<std::string> out;
    impl_->guarded([&] {
        const QMimeData* m = impl_->mime();
        // Not hasText(): Qt counts a URL list as text too.
        if (!m) return false;
        const QStringList formats = m->formats();
        if (std::none_of(formats.begin(), formats.end(), isTextFormat)) return false;
        out = m->text().toStdString();
        return true;
    });
    return out;
}

std::optional<PasteboardBytes> X11Pasteboard::readData(std::string_view type) {
    QString format;
    if (type == PasteboardTypes::gif) {
        format = kGif;
    } else if (type == PasteboardTypes::png) {
        format = kPng;
    } else if (type == PasteboardTypes::tiff) {
        const QStringList offered = impl_->formats();
        if (offered.contains(kTiff)) {
            format = kTiff;
        } else {
            for (const QString& f : offered)
                if (isOtherReadableImage(f)) {
                    format = f;
                    break;
                }
        }
        if (format.isEmpty()) return std::nullopt;
    } else if (type == PasteboardTypes::concealed) {
        const QStringList offered = impl_->formats();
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
