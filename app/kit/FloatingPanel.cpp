#include "app/kit/FloatingPanel.h"

#include <algorithm>
#include <cmath>

#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QRegion>
#include <QWindow>

#include "app/kit/KitServices.h"
#include "app/kit/X11Support.h"

namespace kit {

namespace {

// Property read by Theme::of(); holds the Appearance as an int while the panel has its own.
constexpr const char* kWindowAppearanceProperty = "kitAppearance";

Qt::WindowFlags flagsFor(PanelKind kind) {
    Qt::WindowFlags f = Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
    switch (kind) {
        case PanelKind::Key:
            return f | Qt::Tool;
        case PanelKind::NonKey:
            return f | Qt::Tool | Qt::WindowDoesNotAcceptFocus;
        // Status windows are not managed by the window manager: they never take the focus,
        // belong to no desktop (so show on all) and stay above managed windows.
        case PanelKind::StatusPassive:
            return f | Qt::ToolTip | Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput |
                   Qt::X11BypassWindowManagerHint;
        case PanelKind::StatusClickable:
            return f | Qt::ToolTip | Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint;
    }
    return f;
}

// Asks for activation once the window is on screen: a window manager ignores activation
// requests for windows it has not mapped yet.
class ActivateOnExpose : public QObject {
public:
    ActivateOnExpose(QWidget* panel, QWindow* window)
        : QObject(panel), panel_(panel), window_(window) {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Expose && window_->isExposed()) {
            window_->removeEventFilter(this);
            panel_->activateWindow();
            if (x11::available()) {
                x11::activateOwnWindow(static_cast<x11::WindowId>(panel_->internalWinId()));
            }
            deleteLater();
        }
        return false;
    }

private:
    QWidget* panel_;
    QWindow* window_;
};

}  // namespace

FloatingPanel::FloatingPanel(PanelKind kind, PanelLevel level, platform::Workspace* workspace)
    : QWidget(nullptr, flagsFor(kind)),
      kind_(kind),
      level_(kind == PanelKind::StatusPassive || kind == PanelKind::StatusClickable
                 ? PanelLevel::Status
                 : level),
      focus_(workspace ? workspace : kit::workspace()) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    if (kind_ != PanelKind::Key) setAttribute(Qt::WA_ShowWithoutActivating);
    if (kind_ == PanelKind::StatusPassive) setAttribute(Qt::WA_TransparentForMouseEvents);
    translucent_ = translucencyAvailable();
    if (translucent_) {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_NoSystemBackground);
    }
    setAutoFillBackground(false);
    // Qt reports "no focus window" only once the keyboard has left all of our windows: the xcb
    // platform waits briefly after a focus-out for a focus-in on another of our windows.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focused) {
        if (!focused && isVisible() && !dismissed_) emit focusLeftApplication();
    });
}

FloatingPanel::~FloatingPanel() = default;

void FloatingPanel::setAppearance(std::optional<Appearance> appearance) {
    appearance_ = appearance;
    if (appearance) {
        setProperty(kWindowAppearanceProperty, static_cast<int>(*appearance));
        setPalette(Theme::of(this).palette());
    } else {
        setProperty(kWindowAppearanceProperty, QVariant());
        setPalette(QPalette());
    }
    update();
}

void FloatingPanel::setCornerRadius(double radius) {
    cornerRadius_ = std::max(0.0, radius);
    updateMask();
    update();
}

void FloatingPanel::setShadow(std::optional<ShadowSpec> shadow) {
    const QRect content = contentGeometry();
    shadow_ = shadow;
    if (isVisible() || !content.isEmpty()) setContentGeometry(content);
    layoutContent();
    update();
}

int FloatingPanel::shadowMargin() const {
    if (!translucent_ || !shadow_) return 0;
    const double off = std::max(std::abs(shadow_->offset.x()), std::abs(shadow_->offset.y()));
    return static_cast<int>(std::ceil(shadow_->blurRadius + off));
}

void FloatingPanel::setContent(QWidget* content) {
    if (content_ == content) return;
    if (content_) content_->deleteLater();
    content_ = content;
    if (content_) {
        content_->setParent(this);
        content_->show();
    }
    layoutContent();
}

void FloatingPanel::setContentGeometry(const QRect& rect) {
    const int m = shadowMargin();
    setGeometry(rect.adjusted(-m, -m, m, m));
    layoutContent();
}

QRect FloatingPanel::contentGeometry() const {
    const int m = shadowMargin();
    return geometry().adjusted(m, m, -m, -m);
}

void FloatingPanel::present() {
    if (dismissed_ || isVisible()) return;
    if (kind_ == PanelKind::Key) focus_.remember(this);
    // The native window must exist before its EWMH properties can be set, and they must be set
    // before it is mapped: window managers read the initial state only at map time.
    winId();
    applyNativeProperties();
    if (kind_ == PanelKind::Key) new ActivateOnExpose(this, windowHandle());
    show();
    raise();
    if (kind_ == PanelKind::Key && !x11::available()) activateWindow();
}

void FloatingPanel::dismiss() {
    if (dismissed_) return;
    dismissed_ = true;
    if (kind_ == PanelKind::Key) focus_.restore(this);
    hide();
    emit dismissed();
    deleteLater();
}

void FloatingPanel::applyNativeProperties() {
    if (!x11::available()) return;
    const auto id = static_cast<x11::WindowId>(internalWinId());
    const x11::WindowType type = level_ == PanelLevel::Status      ? x11::WindowType::Notification
                                 : level_ == PanelLevel::PopUpMenu ? x11::WindowType::PopupMenu
                                                                   : x11::WindowType::Utility;
    x11::setFloatingPanelProperties(id, type);
}

void FloatingPanel::paintEvent(QPaintEvent*) {
    if (!translucent_ || !shadow_) return;
    QPainter p(this);
    const int m = shadowMargin();
    drawShadow(p, QRectF(rect().adjusted(m, m, -m, -m)), cornerRadius_, *shadow_);
}

void FloatingPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutContent();
    updateMask();
}

void FloatingPanel::closeEvent(QCloseEvent* event) {
    // A close from outside (the window manager, QWidget::close) ends the panel like dismiss().
    event->ignore();
    dismiss();
}

void FloatingPanel::setShape(std::optional<QRegion> region) {
    shape_ = std::move(region);
    updateMask();
}

void FloatingPanel::updateMask() {
    if (shape_) {
        const int m = shadowMargin();
        setMask(shape_->translated(m, m));
        return;
    }
    if (translucent_ || cornerRadius_ <= 0) {
        clearMask();
        return;
    }
    // Without a compositor the window is opaque: cut it to the rounded shape instead.
    const QPainterPath shape = continuousRoundedRect(QRectF(rect()), cornerRadius_);
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

void FloatingPanel::layoutContent() {
    if (!content_) return;
    const int m = shadowMargin();
    content_->setGeometry(rect().adjusted(m, m, -m, -m));
}

}  // namespace kit
