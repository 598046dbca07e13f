#pragma once
// The floating paste pill: a small capsule above other windows showing the clip at the head of
// the history; a click pastes it into the application the user works in, hovering unfolds the
// next clips (2nd to 5th), each pasting on a click, and a drag moves the pill anywhere. Its menu
// opens the palette, pauses or resumes capture, and hides the pill.
//
// The panel never takes the keyboard, so a paste lands in the user's application. It is 260 x 44
// and grows to 180 upward while the pointer is over it, keeping its bottom-left corner, which is
// saved under "floatingPillOrigin" as "{x, y}" (x the left edge, y the bottom edge, in desktop
// coordinates with y growing downward) whenever the user drags it. Outside the capsule and the
// list, clicks go through to the windows below.
//
// A saved corner that puts the pill on no screen's visible area (a monitor unplugged, a value
// that does not parse) is not used: the pill then sits 300 left of the visible right edge and 24
// above the visible bottom of the primary screen, and the saved value stays until the next drag.
//
// PillModel keeps the first 5 history clips, reloaded on every store change (delivered through
// the main executor given to it). Identities with one controller instance installed by the
// application. The collaborators must outlive them. Main thread only.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include "app/kit/FloatingPanel.h"
#include "base/NotificationCenter.h"
#include "core/ClipItem.h"

class QMenu;

namespace base {
class DefaultsStore;
class Executor;
}  // namespace base
namespace core {
class ClipStore;
}

namespace app {

class AppSettings;
class PasteService;

class PillModel {
public:
    static constexpr int kLimit = 5;

    PillModel(core::ClipStore& store, base::Executor& mainExecutor);
    ~PillModel();
    PillModel(const PillModel&) = delete;
    PillModel& operator=(const PillModel&) = delete;

    const std::vector<core::ClipItem>& recent() const { return recent_; }
    void reload();
    std::function<void()> onChange;

private:
    core::ClipStore& store_;
    std::vector<core::ClipItem> recent_;
    base::NotificationCenter::Token token_ = 0;
};

namespace pill {

inline constexpr int kWidth = 260;
inline constexpr int kIdleHeight = 44;
inline constexpr int kHoverHeight = 180;
inline constexpr int kDefaultRightInset = 300;
inline constexpr int kDefaultBottomInset = 24;
inline constexpr std::size_t kTextLimit = 40;

// The capsule's text: "Stowbox empty", or the first clip's preview on one line, cut to 40
// user-perceived characters.
QString capsuleText(const std::vector<core::ClipItem>& recent);
// A row's text: the preview on one line, cut to 40 user-perceived characters.
QString rowText(const core::ClipItem& item);

// The first two numbers in the text, leniently ("{12, 34}", "12 34", "{12.5,-3}"); a missing
// number counts as 0, as the platform's point parser does.
QPoint parseOrigin(const std::string& text);
std::string formatOrigin(QPoint bottomLeft);
QPoint defaultOrigin(const QRect& visible);
// The pill's idle frame for a bottom-left corner.
QRect idleFrame(QPoint bottomLeft);
// The corner to show at: the saved one when the idle pill there meets some screen's visible
// area, else the default on `primaryVisible`.
QPoint resolveOrigin(const std::optional<std::string>& saved, const std::vector<QRect>& visible,
                     const QRect& primaryVisible);

}  // namespace pill

class PillView : public QWidget {
public:
    explicit PillView(const PillModel& model, QWidget* parent = nullptr);

    bool hovered() const { return hovered_; }
    void setHovered(bool hovered);
    // How often the hover state changed; for tests.
    int hoverChanges() const { return hoverChanges_; }
    // How far the list's entrance has come, 0 to 1.
    double listProgress() const { return listProgress_; }
    // The capsule and, while it shows, the list, in view coordinates.
    QRect capsuleRect() const;
    std::optional<QRect> listRect() const;
    bool listShown() const;
    QRect rowRect(int row) const;  // row 0 is recent()[1]
    QRegion clickRegion() const;

    std::function<void(bool)> onHover;
    std::function<void(int)> onPaste;  // index into recent()
    std::function<void(QPoint)> onMenu;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    const PillModel& model_;
    bool hovered_ = false;
    double listProgress_ = 1;
    int hoverChanges_ = 0;
    std::optional<QPoint> pressedAt_;
    bool dragging_ = false;
};

class FloatingPillController : public QObject {
public:
    FloatingPillController(core::ClipStore& store, PasteService& paste, AppSettings& settings,
                           base::Executor& mainExecutor);
    ~FloatingPillController() override;

    static FloatingPillController& shared();
    static void install(FloatingPillController* controller);

    // The palette toggle, the same action as its hot key; filled by the palette.
    std::function<void()> togglePalette;

    // Shows the pill; nothing when it is shown.
    void show();
    // For the showFloatingPill setting's hook: hides the pill, if shown.
    void hide();
    bool isShown() const { return !panel_.isNull(); }

    void setHovered(bool hovered);
    // Pastes recent()[index] into the frontmost application; nothing when there is none.
    void paste(int index);
    // The capsule's context menu (owned by the caller).
    QMenu* buildMenu(QWidget* parent);

    PillModel& model() { return model_; }
    kit::FloatingPanel* panel() const { return panel_.data(); }
    PillView* view() const { return view_.data(); }
    // The bottom-left corner the pill keeps.
    QPoint bottomLeft() const { return bottomLeft_; }

    static constexpr const char* kOriginKey = "floatingPillOrigin";

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyGeometry();
    void modelChanged();

    PasteService& paste_;
    AppSettings& settings_;
    PillModel model_;
    QPointer<kit::FloatingPanel> panel_;
    QPointer<PillView> view_;
    QPoint bottomLeft_;
    bool applying_ = false;
};

}  // namespace app
