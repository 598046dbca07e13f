#pragma once
// The one base of every window the program floats over other apps: the palette, caret picker,
// edit and organize panels, tour panel and pill, the capture toast and the HUD.
//
// Kinds:
// - Key: takes the keyboard while shown and, when it closes, gives the focus back to the window
//   that was active when it showed (FocusHandBack, through the given Workspace or else the
//   kit's installed one).
// - NonKey: never takes the keyboard, also not on a click (the pill).
// - StatusPassive: status level, lets every click through to the window below (the HUD).
// - StatusClickable: status level, takes clicks without taking the focus (the capture toast).
//
// Every panel is frameless, on every desktop, above normal windows and out of the task bar and
// pager. Levels order our own panels: floating < pop-up menu < status. A panel is built anew for
// each show and dropped on close: dismiss() hides it, hands the focus back and deletes it later,
// so controllers hold it in a QPointer.
//
// Translucency: with a compositor (or offscreen) the window is transparent outside the content's
// shape and may carry a painted soft shadow in a margin around the content; without one the
// window is opaque and masked to the rounded shape, and no shadow is painted.
//
// Identity type; main thread only.

#include <cstdint>
#include <optional>

#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QWidget>

#include "app/kit/FocusHandBack.h"
#include "app/kit/Shapes.h"
#include "app/kit/Theme.h"

namespace kit {

enum class PanelKind { Key, NonKey, StatusPassive, StatusClickable };
enum class PanelLevel { Floating, PopUpMenu, Status };

class FloatingPanel : public QWidget {
    Q_OBJECT
public:
    // Status kinds are always at status level; `level` applies to Key and NonKey panels.
    // `workspace` (borrowed, must outlive the panel) is what a Key panel hands the focus back
    // through; none takes the kit's installed one (KitServices.h).
    explicit FloatingPanel(PanelKind kind, PanelLevel level = PanelLevel::Floating,
                           platform::Workspace* workspace = nullptr);
    ~FloatingPanel() override;

    PanelKind kind() const { return kind_; }
    PanelLevel level() const { return level_; }

    // The panel's own appearance; none follows the application's (Theme::current()).
    void setAppearance(std::optional<Appearance> appearance);
    std::optional<Appearance> appearance() const { return appearance_; }
    Theme theme() const { return Theme::of(this); }

    // The content's shape: a continuous rounded rectangle of this radius (0: square corners).
    void setCornerRadius(double radius);
    double cornerRadius() const { return cornerRadius_; }
    // The window's shape in content coordinates: outside it nothing shows and clicks go through
    // to the window below (the pill takes clicks only on its capsule and list). None: the
    // rounded content rectangle, cut only when the window cannot be translucent.
    void setShape(std::optional<QRegion> region);
    // A soft shadow around the content, painted only while translucency is available.
    void setShadow(std::optional<ShadowSpec> shadow);

    // The content widget fills the content rectangle; the panel owns it.
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }

    // Places the content at `rect` in screen coordinates; the window grows by the shadow margin.
    void setContentGeometry(const QRect& rect);
    QRect contentGeometry() const;

    // Shows the panel above other windows; a Key panel notes the active window first and takes
    // the keyboard. Nothing happens when it is already visible.
    void present();
    // Hides the panel, gives the focus back (Key panels), emits dismissed() and deletes the panel
    // from the event loop. Safe to call twice.
    void dismiss();
    bool isDismissed() const { return dismissed_; }

    // The desktop's frontmost application when this Key panel showed, for callers that must
    // bring it back before acting in it, as a paste does.
    std::optional<platform::RunningApp> previousApp() const { return focus_.rememberedApp(); }

    // Whether the window is transparent outside its shape (decided when the panel is built).
    bool isTranslucent() const { return translucent_; }
    int shadowMargin() const;

signals:
    void dismissed();
    // The keyboard went to another application's window while this panel was visible (the user
    // clicked into another app, or switched to it); moves between our own windows do not count.
    // The palette and the caret picker close on it.
    void focusLeftApplication();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void applyNativeProperties();
    void updateMask();
    void layoutContent();

    PanelKind kind_;
    PanelLevel level_;
    bool translucent_ = false;
    bool dismissed_ = false;
    double cornerRadius_ = 0;
    std::optional<ShadowSpec> shadow_;
    std::optional<QRegion> shape_;
    std::optional<Appearance> appearance_;
    QPointer<QWidget> content_;
    FocusHandBack focus_;
};

}  // namespace kit
