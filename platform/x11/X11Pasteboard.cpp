#include "platform/x11/X11Pasteboard.h"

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

struct X11Pasteboard::Impl {
    QPointer<QClipboard> clipboard;
    QObject context;
    std::int64_t count = 1;
    double unresponsiveAfter;
    // The change count whose owner did not answer; -1 when none.
    std::int64_t unresponsiveAt = -1;
    bool writing = false;
    bool countedDuringWrite = false;

    explicit Impl(double timeout) : unresponsiveAfter(timeout) {
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
        clipboard = QGuiApplication::clipboard();
        QObject::connect(clipboard, &QClipboard::changed, &context, [this](QClipboard::Mode mode) {
            if (mode != QClipboard::Clipboard) return;
            if (writing) {
                if (countedDuringWrite) return;
                countedDuringWrite = true;
            }
            ++count;
        });
    }

    bool ownContent() const { return clipboard && clipboard->ownsClipboard(); }

    // Runs one read of the clipboard under the unresponsive-owner rule. `read` returns whether
    // it found anything.
    template <typename Read>
    void guarded(Read&& read) {
        if (!clipboard) return;
        bool own = ownContent();
        if (!own && unresponsiveAt == count) return;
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
        writing = true;
        countedDuringWrite = false;
        clipboard->setMimeData(content, QClipboard::Clipboard);
        writing = false;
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
    bool hasText = false;
    for (const QString& f : offered)
        hasText = hasText || f.startsWith(QLatin1String("text/plain")) || f == "UTF8_STRING" ||
                  f == "STRING" || f == "TEXT";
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
    std::optional<std::string> out;
    impl_->guarded([&] {
        const QMimeData* m = impl_->mime();
        if (!m || !m->hasText()) return false;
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

}  // namespace platform::x11
