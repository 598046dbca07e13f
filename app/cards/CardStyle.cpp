#include "app/cards/CardStyle.h"

#include <QIcon>
#include <QImageReader>

#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "base/NotificationCenter.h"
#include "base/Text.h"
#include "core/ClipStore.h"
#include "platform/Workspace.h"

namespace app {
namespace {

struct State {
    core::ClipStore* store = nullptr;
    platform::Workspace* workspace = nullptr;
    std::optional<std::vector<core::ClipFolder>> folderCache;
    std::unordered_map<int64_t, std::size_t> folderIndex;  // id -> first place in folderCache
    std::optional<base::NotificationCenter::Token> cacheObserver;
    std::map<std::string, std::optional<QImage>> iconCache;
    std::map<std::string, CardStyle::Thumbnail> imageCache;
    int folderLoads = 0;
    int iconLookups = 0;
};

State& state() {
    static State s;
    return s;
}

const std::vector<core::ClipFolder>& loadedFolders() {
    State& s = state();
    if (!s.folderCache) {
        // Nothing installed (a view drawn outside the program): no pinboards to name.
        s.folderCache = s.store ? s.store->folders() : std::vector<core::ClipFolder>{};
        s.folderIndex.clear();
        for (std::size_t i = 0; i < s.folderCache->size(); ++i)
            s.folderIndex.emplace((*s.folderCache)[i].id, i);
        ++s.folderLoads;
    }
    return *s.folderCache;
}

// `folders` is the list loadedFolders() returned; looked up through its index, so that a path
// walk up a deep chain costs one step per level.
const core::ClipFolder* folderById(const std::vector<core::ClipFolder>& folders, int64_t id) {
    const auto& index = state().folderIndex;
    const auto found = index.find(id);
    if (found == index.end() || found->second >= folders.size()) return nullptr;
    return &folders[found->second];
}

std::optional<kit::Color> namedColor(const std::optional<std::string>& name) {
    if (!name) return std::nullopt;
    const QString wanted = QString::fromStdString(*name);
    for (const auto& named : kit::namedColors())
        if (named.name == wanted) return named.color;
    return std::nullopt;
}

int nonEmptyLines(const std::string& text) {
    int count = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) ++count;
        start = end + 1;
    }
    return count;
}

}  // namespace

kit::Color CardStyle::palette(const std::string& text) {
    static const kit::ColorToken colors[] = {
        kit::ColorToken::Orange, kit::ColorToken::Red,    kit::ColorToken::Blue,
        kit::ColorToken::Green,  kit::ColorToken::Purple, kit::ColorToken::Pink,
        kit::ColorToken::Teal,   kit::ColorToken::Indigo,
    };
    uint64_t sum = 0;
    for (char32_t c : base::text::toCodePoints(text)) sum += c;
    return kit::Color(colors[sum % 8]);
}

const std::vector<kit::NamedColor>& CardStyle::namedColors() {
    return kit::namedColors();
}

kit::Color CardStyle::cardBody() {
    return kit::Color(kit::ColorToken::CardBody);
}

std::string CardStyle::path(const core::ClipFolder& folder) {
    const auto& folders = loadedFolders();
    std::vector<const std::string*> names{&folder.name};  // from the pinboard up
    std::unordered_set<int64_t> seen{folder.id};
    std::optional<int64_t> parent = folder.parentId;
    while (parent && seen.insert(*parent).second) {
        const core::ClipFolder* up = folderById(folders, *parent);
        if (!up) break;
        names.push_back(&up->name);
        parent = up->parentId;
    }
    std::string joined;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        if (!joined.empty()) joined += '/';
        joined += **it;
    }
    return joined;
}

kit::Color CardStyle::folderColor(const core::ClipFolder& folder, const std::string& path) {
    if (auto own = namedColor(folder.color)) return *own;
    std::string root;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) {
            root = path.substr(start, end - start);
            break;
        }
        start = end + 1;
    }
    for (const auto& f : loadedFolders()) {
        if (!f.parentId && f.name == root) {
            if (auto rootColor = namedColor(f.color)) return *rootColor;
            break;
        }
    }
    return palette(root);
}

CardStyle::Header CardStyle::header(const core::ClipItem& item) {
    if (item.id < 0) return {QStringLiteral("Emoji"), kit::Color(kit::ColorToken::Pink)};
    std::optional<kit::Color> folderTint;
    if (item.folderId) {
        const auto& folders = loadedFolders();
        if (const core::ClipFolder* folder = folderById(folders, *item.folderId)) {
            const core::ClipFolder copy = *folder;  // the list may be reloaded below
            folderTint = folderColor(copy, path(copy));
        }
    }
    auto pick = [&](QString title, kit::ColorToken fallback) {
        return Header{std::move(title), folderTint.value_or(kit::Color(fallback))};
    };
    if (item.isSnippet()) return pick(QString::fromStdString(*item.name), kit::ColorToken::Yellow);
    switch (item.kind) {
        case core::ClipKind::file: {
            const int lines = nonEmptyLines(item.text);
            return pick(lines < 2 ? QStringLiteral("File") : QString::number(lines) + " Files",
                        kit::ColorToken::Teal);
        }
        case core::ClipKind::ocr:
            return pick(QStringLiteral("Screen OCR"), kit::ColorToken::Purple);
        case core::ClipKind::image:
            return pick(QStringLiteral("Image"), kit::ColorToken::Pink);
        case core::ClipKind::text:
            break;
    }
    if (item.hexColor()) return pick(QStringLiteral("Color"), kit::ColorToken::Indigo);
    if (item.text.rfind("http://", 0) == 0 || item.text.rfind("https://", 0) == 0)
        return pick(QStringLiteral("Link"), kit::ColorToken::Blue);
    return pick(QStringLiteral("Text"), kit::ColorToken::Orange);
}

std::optional<QImage> CardStyle::sourceIcon(const core::ClipItem& item) {
    if (!item.sourceBundleId) return std::nullopt;
    State& s = state();
    const std::string& id = *item.sourceBundleId;
    if (auto found = s.iconCache.find(id); found != s.iconCache.end()) return found->second;
    ++s.iconLookups;
    std::optional<QImage> icon;
    if (s.workspace) {
        if (auto name = s.workspace->iconForAppId(id)) {
            const QString value = QString::fromStdString(*name);
            QImage image;
            if (value.startsWith('/'))
                image = QImage(value);
            else
                image = QIcon::fromTheme(value).pixmap(64, 64).toImage();
            if (!image.isNull()) icon = image;
        }
    }
    s.iconCache.emplace(id, icon);
    return icon;
}

std::optional<CardStyle::Thumbnail> CardStyle::thumbnail(const std::string& path) {
    State& s = state();
    if (auto found = s.imageCache.find(path); found != s.imageCache.end()) return found->second;
    QImageReader reader(QString::fromStdString(path));
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid() && std::max(size.width(), size.height()) > kThumbnailMaxPixels)
        reader.setScaledSize(
            size.scaled(kThumbnailMaxPixels, kThumbnailMaxPixels, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    if (std::max(image.width(), image.height()) >
        kThumbnailMaxPixels)  // formats without scaled reads
        image = image.scaled(kThumbnailMaxPixels, kThumbnailMaxPixels, Qt::KeepAspectRatio,
                             Qt::SmoothTransformation);
    if (s.imageCache.size() > kImageCacheLimit) s.imageCache.clear();
    const QSize pixelSize = size.isValid() ? size : image.size();
    Thumbnail thumb{std::move(image), pixelSize};
    s.imageCache.emplace(path, thumb);
    return thumb;
}

void CardStyle::install(core::ClipStore* clipStore, platform::Workspace* workspace,
                        base::Executor* mainQueue) {
    State& s = state();
    if (s.cacheObserver) base::NotificationCenter::defaultCenter().removeObserver(*s.cacheObserver);
    s.cacheObserver.reset();
    if (clipStore && mainQueue) {
        // Cleared on every store change, on the main thread where the cards are drawn.
        s.cacheObserver = base::NotificationCenter::defaultCenter().addObserver(
            core::ClipStore::didChangeNotification, nullptr, mainQueue,
            [](const base::Notification&) { state().folderCache.reset(); });
    }
    s.store = clipStore;
    s.workspace = workspace;
    s.folderCache.reset();
    s.iconCache.clear();
    s.imageCache.clear();
    s.folderLoads = 0;
    s.iconLookups = 0;
}

int CardStyle::folderLoads() {
    return state().folderLoads;
}
int CardStyle::iconLookups() {
    return state().iconLookups;
}
std::size_t CardStyle::cachedImages() {
    return state().imageCache.size();
}

}  // namespace app
