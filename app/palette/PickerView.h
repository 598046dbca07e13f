#pragma once
// PickerView: the palette's content, three bands of fixed heights (so no font can squeeze the
// cards): the top bar (search field, scope chips, the Filter button, and at the right end the
// type icons, the Clear pill and the count), the card strip, and the hint bar (the whole hints
// that fit, in order, and "capture paused" while capture is paused). It paints the palette's
// glass and hairline border and lays the explorer, the preview and the cheat sheet over
// itself while the model asks for them (the cheat sheet on top, the explorer lowest).
//
// It reflects the model and writes it on clicks; every key is the controller's. Settings
// (accent, capture paused) are read at each paint, not observed.
//
// Identity (a widget); main thread only. Everything in Services must outlive it.

#include <optional>
#include <vector>

#include <QPointer>
#include <QRectF>
#include <QWidget>

#include "app/palette/CardStrip.h"
#include "app/palette/PaletteOverlays.h"
#include "app/palette/PickerFilter.h"

class QLineEdit;

namespace base {
class Clock;
class DefaultsStore;
}  // namespace base
namespace platform {
class Scheduler;
}

namespace app {

class AppSettings;
class CheatSheetOverlay;
class ExplorerPopover;
class PickerModel;
class PreviewOverlay;

class PickerView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 280;
    static constexpr int kTopBarHeight = 52;
    static constexpr int kHintBarHeight = 32;
    static constexpr double kCornerRadius = 24;

    struct Services {
        PickerModel& model;
        platform::Scheduler& scheduler;
        base::Clock& clock;
        base::DefaultsStore& defaults;
        AppSettings& settings;
    };

    // The top bar's hit areas, in view coordinates.
    struct TopBar {
        QRectF searchIcon;
        QRectF field;
        struct Chip {
            PickerFilter filter;
            QRectF rect;
            std::optional<QRectF> clear;
            bool active = false;
            bool isTopTag = false;
        };
        std::vector<Chip> chips;
        QRectF filterButton;
        QRectF typeBar;
        std::vector<QRectF> typeIcons;  // in ContentType order
        std::optional<QRectF> clearPill;
        QRectF count;
    };

    PickerView(Services services, CardStrip::Actions actions, QWidget* parent = nullptr);
    ~PickerView() override;

    QLineEdit* searchField() const { return field_; }
    CardStrip* strip() const { return strip_; }
    ExplorerPopover* explorer() const { return explorer_; }
    PreviewOverlay* preview() const { return preview_; }
    CheatSheetOverlay* cheatSheet() const { return cheatSheet_; }

    TopBar topBar() const;
    // The hints shown at the present width.
    std::vector<std::string> shownHints() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // The second press of a double click has already acted: each click is one tap.
    void mouseDoubleClickEvent(QMouseEvent*) override {}
    void resizeEvent(QResizeEvent* event) override;

private:
    void syncOverlays();
    void layoutChildren();
    void paintTopBar(QPainter& painter, const TopBar& bar);
    void paintHintBar(QPainter& painter);

    Services services_;
    QLineEdit* field_;
    CardStrip* strip_;
    QPointer<ExplorerPopover> explorer_;
    QPointer<PreviewOverlay> preview_;
    QPointer<CheatSheetOverlay> cheatSheet_;
};

}  // namespace app
