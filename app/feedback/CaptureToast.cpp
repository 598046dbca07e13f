#include "app/feedback/CaptureToast.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QScreen>

#include "app/feedback/ToastView.h"
#include "app/kit/FloatingPanel.h"
#include "app/kit/MainScreen.h"
#include "app/kit/Motion.h"
#include "base/Shared.h"

namespace app {
namespace {

base::Installed<CaptureToast> gShared{"CaptureToast"};

std::optional<QString> toQString(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return QString::fromStdString(*text);
}

// The captured image at the size the card's icon needs on the densest screen, never the whole
// picture: a screenshot decoded whole is 8 MB or more, held for as long as the toast's content.
std::optional<QImage> iconImage(const std::string& path) {
    QImageReader reader(QString::fromStdString(path));
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    const int side = CaptureToast::kImageSide;
    if (size.isValid() && (size.width() > side || size.height() > side))
        reader.setScaledSize(size.scaled(side, side, Qt::KeepAspectRatioByExpanding));
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    // Formats that cannot scale while they decode.
    if (image.width() > side && image.height() > side)
        image = image.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    return image;
}

}  // namespace

CaptureToast::CaptureToast(platform::Scheduler& scheduler) : scheduler_(&scheduler) {}

CaptureToast::~CaptureToast() {
    dismissWork_.cancel();
    if (panel_) panel_->deleteLater();
}

CaptureToast& CaptureToast::shared() {
    return gShared.get();
}
void CaptureToast::install(CaptureToast* toast) {
    gShared.install(toast);
}

kit::FloatingPanel* CaptureToast::panel() const {
    return panel_.data();
}
ToastView* CaptureToast::view() const {
    return view_.data();
}

void CaptureToast::show(std::optional<std::string> imagePath, std::string title,
                        std::optional<std::string> subtitle) {
    platform::Scheduler* scheduler = scheduler_;
    if (!scheduler) return;
    std::weak_ptr<char> alive = alive_;
    scheduler->post([alive, this, imagePath = std::move(imagePath), title = std::move(title),
                     subtitle = std::move(subtitle)] {
        if (!alive.lock()) return;
        present(imagePath, QString::fromStdString(title), toQString(subtitle));
    });
}

void CaptureToast::present(const std::optional<std::string>& imagePath, const QString& title,
                           const std::optional<QString>& subtitle) {
    dismissWork_.cancel();

    Content next;
    next.title = title;
    next.subtitle = subtitle;
    if (imagePath) next.image = iconImage(*imagePath);
    if (next.image)
        next.symbol = QStringLiteral("photo.fill");
    else if (title.contains(QStringLiteral("secret"), Qt::CaseInsensitive))
        next.symbol = QStringLiteral("lock.fill");
    else
        next.symbol = QStringLiteral("doc.on.clipboard.fill");

    const bool wasShowing = !panel_.isNull();
    if (!wasShowing) buildPanel();

    const bool textChanged = next.title != content_.title || next.subtitle != content_.subtitle;
    const bool hasImage = next.image.has_value();
    count_ = wasShowing ? count_ + 1 : 1;
    content_ = std::move(next);
    ++pulse_;
    if (view_) view_->modelChanged(true, textChanged);

    position(!wasShowing);
    scheduleDismiss(hasImage);
}

void CaptureToast::buildPanel() {
    auto* panel = new kit::FloatingPanel(kit::PanelKind::StatusClickable);
    panel->setCornerRadius(16);
    panel->setShadow(kit::ShadowSpec{});
    auto* view = new ToastView(&content_, &count_);
    view->setOnOpen([this] { open(); });
    view->setToolTip(QStringLiteral("Open the Quorvel palette (%1)").arg(kShortcutText));
    panel->setContent(view);
    panel->setContentGeometry(QRect(0, 0, kWidth, kHeight));
    panel->setWindowOpacity(0.0);
    panel->present();
    panel_ = panel;
    view_ = view;
}

void CaptureToast::position(bool animated) {
    kit::FloatingPanel* panel = panel_.data();
    QScreen* screen = kit::mainScreen();
    if (!panel || !screen) return;
    const QRect visible = screen->availableGeometry();
    const bool aboveThePalette = isPaletteVisible && isPaletteVisible();
    const int x = visible.x() + visible.width() - kWidth - kRightMargin;
    // The card's bottom edge sits this far above the bottom of the visible area.
    const int bottomOffset = aboveThePalette ? kBottomOffsetAbovePalette : kBottomOffset;
    const int y = visible.y() + visible.height() - bottomOffset - kHeight;

    if (animated && !kit::reduceMotion()) {
        panel->setContentGeometry(QRect(x, y + 12, kWidth, kHeight));
        kit::animate(panel, kit::motion::toastSlideIn(), 0.0, 1.0, [panel, x, y](double t) {
            panel->setContentGeometry(
                QRect(x, static_cast<int>(std::lround(y + 12 * (1 - t))), kWidth, kHeight));
            panel->setWindowOpacity(std::clamp(t, 0.0, 1.0));
        });
    } else {
        panel->setContentGeometry(QRect(x, y, kWidth, kHeight));
        panel->setWindowOpacity(1.0);
    }
}

void CaptureToast::scheduleDismiss(bool hasImage) {
    if (!scheduler_) return;
    dismissWork_ = platform::ScheduledTask(
        *scheduler_,
        scheduler_->postAfter(hasImage ? kDismissSecondsWithImage : kDismissSeconds, [this] {
            dismissWork_.release();
            dismiss(true);
        }));
}

void CaptureToast::dismiss(bool animated) {
    dismissWork_.cancel();
    QPointer<kit::FloatingPanel> old = panel_;
    if (!old) return;
    panel_.clear();  // a toast from now on builds a new card
    view_.clear();
    count_ = 0;
    if (animated && !kit::reduceMotion()) {
        const QRect start = old->contentGeometry();
        const double startOpacity = old->windowOpacity();
        kit::animate(
            old.data(), kit::motion::toastFadeOut(), 0.0, 1.0,
            [old, start, startOpacity](double t) {
                if (!old) return;
                old->setWindowOpacity(startOpacity * (1 - t));
                old->setContentGeometry(start.translated(0, static_cast<int>(std::lround(8 * t))));
            },
            [old] {
                if (old) old->dismiss();
            });
    } else {
        old->dismiss();
    }
}

void CaptureToast::open() {
    dismiss(false);
    if (isPaletteVisible && isPaletteVisible()) return;
    if (openPalette) openPalette();
}

}  // namespace app
