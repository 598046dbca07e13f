#pragma once
// CardStyle: the shared look of clips on every surface: the title and colour a card shows for
// its kind or pinboard, the colour of a pinboard, tag or other string, the card background, the
// source application's icon and the image of an image clip.
//
// The pinboard list is read from the store once and kept until the store changes. Application
// icons are looked up once per process (misses included). Images are kept scaled to at most
// kThumbnailMaxPixels on their longer side, with the pixel size of the file beside them, and the
// cache starts again from empty once it holds more than 200 of them.
//
// Static operations; main thread only. install() gives it the store (none: no pinboards), the
// workspace that knows application icons (none: no icons) and the main queue on which the
// pinboard list is dropped after each store change.

#include <QImage>
#include <QSize>
#include <QString>

#include <optional>
#include <string>
#include <vector>

#include "app/kit/Theme.h"
#include "core/ClipItem.h"

namespace base {
class Executor;
}
namespace core {
class ClipStore;
}
namespace platform {
class Workspace;
}

namespace app {

class CardStyle {
public:
    CardStyle() = delete;

    static constexpr int kThumbnailMaxPixels = 1024;
    static constexpr std::size_t kImageCacheLimit = 200;

    struct Header {
        QString title;
        kit::Color color;
        bool operator==(const Header&) const = default;
    };
    struct Thumbnail {
        QImage image;     // scaled to fit kThumbnailMaxPixels
        QSize pixelSize;  // of the image in the file
    };

    // The colour of a string: the sum of its Unicode scalar values picks one of the eight.
    static kit::Color palette(const std::string& text);
    // The eight pinboard colours with their stored names.
    static const std::vector<kit::NamedColor>& namedColors();
    static kit::Color cardBody();

    // "Parent/Child" from the top-level pinboard down; a damaged parent chain that comes back to
    // a pinboard already on the path ends the walk there.
    static std::string path(const core::ClipFolder& folder);
    static kit::Color folderColor(const core::ClipFolder& folder, const std::string& path);
    static Header header(const core::ClipItem& item);

    static std::optional<QImage> sourceIcon(const core::ClipItem& item);
    static std::optional<Thumbnail> thumbnail(const std::string& path);

    // The store and workspace to read. Clears every cache. For the application at launch and
    // for tests.
    static void install(core::ClipStore* store, platform::Workspace* workspace,
                        base::Executor* mainQueue);
    // How often the pinboard list and application icons were looked up; for tests.
    static int folderLoads();
    static int iconLookups();
    static std::size_t cachedImages();
};

}  // namespace app
