#pragma once
// ClipRow: one row of the History tab: an image clip's thumbnail, or any other clip's two-line
// preview over a footer of small facts (screen-text mark, source app, age, "expires"); under
// either, the pinboard and tag chips; at the trailing edge the pin button. A click anywhere but
// on the pin button pastes; the pin button toggles the pin; the context menu pastes, pins,
// saves as a snippet, organizes or deletes.
//
// A value: the clip as read at the last reload with what it shows (its pinboard's path and
// thumbnail, looked up once per reload by the list). It lays itself out for a width, paints
// and hit-tests, and builds its menu as data (RowMenu) so that tests trigger items without
// opening a menu. The two store actions it performs itself (pin and delete) end in `changed`,
// with which the owner reloads the list. Main thread only.

#include <functional>
#include <optional>
#include <string>

#include <QImage>
#include <QRectF>

#include "app/kit/TextLayout.h"
#include "app/kit/Theme.h"
#include "app/menubar/RowMenu.h"
#include "core/ClipItem.h"

class QPainter;

namespace core {
class ClipStore;
}

namespace app::menubar {

class ClipRow {
public:
    static constexpr double kLeading = 12;
    static constexpr double kTrailing = 10;
    static constexpr double kVertical = 6;
    static constexpr double kPinSize = 22;  // the pin button's hit square
    static constexpr double kThumbnailHeight = 44;
    static constexpr int kPreviewCharacters = 400;

    struct Actions {
        std::function<void()> paste;
        std::function<void()> saveSnippet;
        std::function<void()> organize;
        std::function<void()> changed;
    };

    // `thumbnail` is the loaded image of an image clip, null when it could not be loaded (the
    // row then takes the text form); `folderPath` the path of its live pinboard.
    ClipRow(core::ClipItem item, std::optional<std::string> folderPath, QImage thumbnail);

    const core::ClipItem& item() const { return item_; }
    bool usesImageForm() const;
    const std::optional<std::string>& folderPath() const { return folderPath_; }

    // What the footer shows, in order; the age is the relative text at `now`.
    struct FooterPart {
        QString symbol;
        QString text;
        kit::Color color;
        bool operator==(const FooterPart&) const = default;
    };
    std::vector<FooterPart> footer(core::Time now) const;
    // The chip texts, pinboard first (without its symbol), then "#tag" per tag.
    QStringList chips() const;
    // Only the pinboard chip's colour: CardStyle's palette colour of the whole path.
    std::optional<kit::Color> folderChipColor() const;
    QString pinSymbol() const;

    int height(int width) const;
    QRectF pinButtonRect(int width) const;
    bool hitsPinButton(QPointF pos, int width) const;
    void paint(QPainter& painter, const QRect& rect, const kit::Theme& theme, core::Time now,
               bool hovered) const;

    // The pin button and the menu's "Pin"/"Unpin": toggles the stored pin, then `changed`.
    static void togglePin(core::ClipStore& store, const core::ClipItem& item,
                          const Actions& actions);
    static Menu menu(core::ClipStore& store, const core::ClipItem& item, const Actions& actions);

private:
    struct Geometry {
        double contentWidth = 0;
        kit::TextBlock preview;
        QSizeF image;
        double height = 0;
    };
    Geometry geometry(int width) const;
    void paintChips(QPainter& painter, QPointF topLeft, double width,
                    const kit::Theme& theme) const;

    core::ClipItem item_;
    std::optional<std::string> folderPath_;
    QImage thumbnail_;
    // The start of the preview, enough for two lines at any width the popover has: a clip of a
    // megabyte is laid out as a few hundred characters, not as a megabyte at every reload.
    QString previewText_;
};

}  // namespace app::menubar
