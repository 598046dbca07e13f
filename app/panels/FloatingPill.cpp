#include "app/panels/FloatingPill.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <QContextMenuEvent>
#include <QCursor>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include "app/cards/CardStyle.h"
#include "app/kit/FloatingPanel.h"
#include "app/kit/Motion.h"
#include "app/kit/Shapes.h"
#include "app/kit/Symbols.h"
#include "app/kit/TextLayout.h"
#include "app/kit/Theme.h"
#include "app/paste/PasteService.h"
#include "app/settings/AppSettings.h"
#include "base/DefaultsStore.h"
#include "base/Executor.h"
#include "base/Shared.h"
#include "base/Text.h"
#include "core/ClipStore.h"

namespace app {
namespace {

base::Installed<FloatingPillController> gShared{"FloatingPillController"};

constexpr int kPad = 4;
constexpr int kStackSpacing = 6;
constexpr double kCapsulePadX = 12;
constexpr double kCapsulePadY = 8;
constexpr double kCapsuleSpacing = 8;
constexpr int kListPad = 6;
constexpr int kListSpacing = 2;
constexpr double kRowPadX = 8;
constexpr double kRowPadY = 4;
constexpr double kListCorner = 12;
constexpr int kDragThreshold = 4;

QString oneLine(const std::string& text) {
    std::string line = text;
    std::replace(line.begin(), line.end(), '\n', ' ');
    return QString::fromStdString(base::text::truncateGraphemes(line, pill::kTextLimit));
}

int capsuleHeight() {
    return static_cast<int>(std::ceil(QFontMetricsF(kit::font(12)).height() + 2 * kCapsulePadY));
}

int rowHeight() {
    return static_cast<int>(std::ceil(QFontMetricsF(kit::font(11)).height() + 2 * kRowPadY));
}

}  // namespace

// --- PillModel -----------------------------------------------------------------------------

PillModel::PillModel(core::ClipStore& store, base::Executor& mainExecutor) : store_(store) {
    token_ = base::NotificationCenter::defaultCenter().addObserver(
        core::ClipStore::didChangeNotification, nullptr, &mainExecutor,
        [this](const base::Notification&) { reload(); });
}

PillModel::~PillModel() {
    base::NotificationCenter::defaultCenter().removeObserver(token_);
}

void PillModel::reload() {
    recent_ = store_.fetchHistory(kLimit);
    if (onChange) onChange();
}

// --- pure parts ----------------------------------------------------------------------------

namespace pill {

QString capsuleText(const std::vector<core::ClipItem>& recent) {
    if (recent.empty()) return QStringLiteral("Stowbox empty");
    return oneLine(recent.front().preview());
}

QString rowText(const core::ClipItem& item) {
    return oneLine(item.preview());
}

QPoint parseOrigin(const std::string& text) {
    double values[2] = {0, 0};
    int found = 0;
    const char* p = text.c_str();
    while (*p && found < 2) {
        const bool starts = (*p >= '0' && *p <= '9') ||
                            ((*p == '-' || *p == '+' || *p == '.') && p[1] >= '0' && p[1] <= '9');
        if (!starts) {
            ++p;
            continue;
        }
        char* end = nullptr;
        const double value = std::strtod(p, &end);
        if (end == p) {
            ++p;
            continue;
        }
        // A coordinate far outside any desktop is as good as none.
        values[found++] = std::isfinite(value) ? std::clamp(value, -1e6, 1e6) : 0.0;
        p = end;
    }
    return QPoint(static_cast<int>(std::lround(values[0])),
                  static_cast<int>(std::lround(values[1])));
}

std::string formatOrigin(QPoint bottomLeft) {
    return "{" + std::to_string(bottomLeft.x()) + ", " + std::to_string(bottomLeft.y()) + "}";
}

QPoint defaultOrigin(const QRect& visible) {
    return {visible.x() + visible.width() - kDefaultRightInset,
            visible.y() + visible.height() - kDefaultBottomInset};
}

QRect idleFrame(QPoint bottomLeft) {
    return QRect(bottomLeft.x(), bottomLeft.y() - kIdleHeight, kWidth, kIdleHeight);
}

QPoint resolveOrigin(const std::optional<std::string>& saved, const std::vector<QRect>& visible,
                     const QRect& primaryVisible) {
    if (saved) {
        const QPoint origin = parseOrigin(*saved);
        const QRect frame = idleFrame(origin);
        for (const QRect& area : visible) {
            if (area.intersects(frame)) return origin;
        }
    }
    return defaultOrigin(primaryVisible);
}

}  // namespace pill

// --- PillView ------------------------------------------------------------------------------

PillView::PillView(const PillModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("pillView"));
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
}

void PillView::setHovered(bool hovered) {
    if (hovered_ == hovered) return;
    hovered_ = hovered;
    ++hoverChanges_;
    // The list rises from the capsule and fades in (at once under Reduce Motion); it leaves with
    // the panel's shrinking, which comes first. An opaque window (no compositor) is cut to the
    // list's shape at once, so a fade would show an empty box first: the list is there at once.
    if (hovered && kit::translucencyAvailable()) {
        listProgress_ = 0;
        kit::animate(this, kit::motion::explorer(), 0.0, 1.0, [this](double v) {
            listProgress_ = std::clamp(v, 0.0, 1.0);
            update();
        });
    } else {
        listProgress_ = 1;
    }
    update();
}

QRect PillView::capsuleRect() const {
    const QFont font = kit::font(12);
    const double symbol = kit::symbols::sizeForFont(12);
    const double returnSymbol = kit::symbols::sizeForFont(10);
    const double text = QFontMetricsF(font).horizontalAdvance(pill::capsuleText(model_.recent()));
    const double natural =
        kCapsulePadX * 2 + symbol + kCapsuleSpacing + text + kCapsuleSpacing + returnSymbol;
    const int maxWidth = width() - 2 * kPad;
    const int w = std::min(maxWidth, static_cast<int>(std::ceil(natural)));
    const int h = capsuleHeight();
    return QRect(width() - kPad - w, height() - kPad - h, w, h);
}

bool PillView::listShown() const {
    return hovered_ && model_.recent().size() >= 2;
}

std::optional<QRect> PillView::listRect() const {
    if (!listShown()) return std::nullopt;
    const int rows = std::min<int>(4, static_cast<int>(model_.recent().size()) - 1);
    const int h = kListPad * 2 + rows * rowHeight() + (rows - 1) * kListSpacing;
    const QRect capsule = capsuleRect();
    return QRect(kPad, capsule.top() - kStackSpacing - h, width() - 2 * kPad, h);
}

QRect PillView::rowRect(int row) const {
    const std::optional<QRect> list = listRect();
    if (!list) return {};
    return QRect(list->left() + kListPad,
                 list->top() + kListPad + row * (rowHeight() + kListSpacing),
                 list->width() - 2 * kListPad, rowHeight());
}

QRegion PillView::clickRegion() const {
    const QPainterPath capsule = kit::capsule(QRectF(capsuleRect()));
    QRegion region(capsule.toFillPolygon().toPolygon());
    if (const std::optional<QRect> list = listRect()) {
        const QPainterPath shape = kit::continuousRoundedRect(QRectF(*list), kListCorner);
        region += QRegion(shape.toFillPolygon().toPolygon());
    }
    return region;
}

void PillView::enterEvent(QEnterEvent*) {
    if (onHover) onHover(true);
}

void PillView::leaveEvent(QEvent*) {
    // Growing or shrinking the window under the pointer makes the X server report crossings
    // while the pointer stays on the capsule; taken as they come, they made the pill grow and
    // shrink in turn. The pointer's own position decides.
    if (clickRegion().contains(mapFromGlobal(QCursor::pos()))) return;
    if (onHover) onHover(false);
}

void PillView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        pressedAt_ = event->position().toPoint();
        dragging_ = false;
    }
}

void PillView::mouseMoveEvent(QMouseEvent* event) {
    if (!pressedAt_ || dragging_ || !(event->buttons() & Qt::LeftButton)) return;
    if ((event->position().toPoint() - *pressedAt_).manhattanLength() < kDragThreshold) return;
    // The window manager moves the pill, as it moves a window by its title bar.
    dragging_ = true;
    if (QWindow* window = this->window()->windowHandle()) window->startSystemMove();
}

void PillView::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = event->button() == Qt::LeftButton && pressedAt_ && !dragging_;
    pressedAt_.reset();
    dragging_ = false;
    if (!click || !onPaste) return;
    const QPoint at = event->position().toPoint();
    if (capsuleRect().contains(at)) {
        onPaste(0);
        return;
    }
    const int rows = std::min<int>(4, static_cast<int>(model_.recent().size()) - 1);
    for (int row = 0; row < rows && listShown(); ++row) {
        if (rowRect(row).contains(at)) {
            onPaste(row + 1);
            return;
        }
    }
}

void PillView::contextMenuEvent(QContextMenuEvent* event) {
    if (capsuleRect().contains(event->pos()) && onMenu) onMenu(event->globalPos());
}

void PillView::paintEvent(QPaintEvent*) {
    const kit::Theme theme = kit::Theme::of(this);
    const bool translucent = kit::translucencyAvailable();
    const QColor primary = theme.color(kit::ColorToken::Primary);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    if (const std::optional<QRect> list = listRect()) {
        painter.save();
        painter.setOpacity(listProgress_);
        painter.translate(0, (1 - listProgress_) * 12);
        const QPainterPath shape = kit::continuousRoundedRect(QRectF(*list), kListCorner);
        kit::paintMaterial(painter, shape, kit::Material::UltraThin, theme, translucent);
        kit::strokeInside(painter, kit::Shape::ContinuousRounded, QRectF(*list), kListCorner, 1,
                          QColor(255, 255, 255, 31));
        const QFont font = kit::font(11);
        painter.setFont(font);
        const std::vector<core::ClipItem>& recent = model_.recent();
        const int rows = std::min<int>(4, static_cast<int>(recent.size()) - 1);
        for (int row = 0; row < rows; ++row) {
            const core::ClipItem& item = recent[static_cast<std::size_t>(row + 1)];
            const QRectF r = rowRect(row);
            const double midY = r.center().y();
            painter.setPen(Qt::NoPen);
            painter.setBrush(theme.resolve(CardStyle::header(item).color));
            painter.drawEllipse(QRectF(r.left() + kRowPadX, midY - 3, 6, 6));
            const double textX = r.left() + kRowPadX + 6 + 6;
            const double textWidth = r.right() - kRowPadX - textX;
            painter.setPen(primary);
            painter.drawText(QRectF(textX, r.top(), textWidth, r.height()),
                             Qt::AlignVCenter | Qt::AlignLeft,
                             kit::elideTail(pill::rowText(item), font, textWidth));
        }
        painter.restore();
    }

    const QRectF capsule = capsuleRect();
    const QPainterPath shape = kit::capsule(capsule);
    kit::paintMaterial(painter, shape, kit::Material::UltraThin, theme, translucent);
    kit::strokeInside(painter, kit::Shape::Capsule, capsule, 0, 1, QColor(255, 255, 255, 38));
    const double symbol = kit::symbols::sizeForFont(12);
    const double returnSymbol = kit::symbols::sizeForFont(10);
    const double midY = capsule.center().y();
    double x = capsule.left() + kCapsulePadX;
    kit::symbols::paint(painter, QRectF(x, midY - symbol / 2, symbol, symbol),
                        QStringLiteral("doc.on.clipboard.fill"), theme.accent());
    x += symbol + kCapsuleSpacing;
    const double textWidth = capsule.right() - kCapsulePadX - returnSymbol - kCapsuleSpacing - x;
    const QFont font = kit::font(12);
    painter.setFont(font);
    painter.setPen(primary);
    painter.drawText(QRectF(x, capsule.top(), textWidth, capsule.height()),
                     Qt::AlignVCenter | Qt::AlignLeft,
                     kit::elideTail(pill::capsuleText(model_.recent()), font, textWidth));
    kit::symbols::paint(painter,
                        QRectF(capsule.right() - kCapsulePadX - returnSymbol,
                               midY - returnSymbol / 2, returnSymbol, returnSymbol),
                        QStringLiteral("return"), theme.color(kit::ColorToken::Tertiary));
}

// --- FloatingPillController ----------------------------------------------------------------

FloatingPillController& FloatingPillController::shared() {
    return gShared.get();
}
void FloatingPillController::install(FloatingPillController* controller) {
    gShared.install(controller);
}

FloatingPillController::FloatingPillController(core::ClipStore& store, PasteService& paste,
                                               AppSettings& settings, base::Executor& mainExecutor)
    : paste_(paste), settings_(settings), model_(store, mainExecutor) {
    model_.onChange = [this] { modelChanged(); };
}

FloatingPillController::~FloatingPillController() {
    model_.onChange = nullptr;
    hide();
}

void FloatingPillController::show() {
    if (panel_) return;
    auto* panel = new kit::FloatingPanel(kit::PanelKind::NonKey, kit::PanelLevel::Floating);
    panel->setObjectName(QStringLiteral("pillPanel"));
    panel->setAppearance(settings_.appearance());
    auto* view = new PillView(model_);
    view->onHover = [this](bool hovered) { setHovered(hovered); };
    view->onPaste = [this](int index) { paste(index); };
    view->onMenu = [this](QPoint at) {
        QMenu* menu = buildMenu(view_);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(at);
    };
    panel->setContent(view);
    panel_ = panel;
    view_ = view;

    std::vector<QRect> visible;
    for (QScreen* screen : QGuiApplication::screens())
        visible.push_back(screen->availableGeometry());
    QScreen* primary = QGuiApplication::primaryScreen();
    const QRect primaryVisible = primary ? primary->availableGeometry() : QRect();
    const std::optional<std::string> saved = settings_.defaults().string(kOriginKey);
    bottomLeft_ = primary || saved ? pill::resolveOrigin(saved, visible, primaryVisible) : QPoint();

    model_.reload();
    applyGeometry();
    panel->installEventFilter(this);
    panel->present();
}

void FloatingPillController::hide() {
    QPointer<kit::FloatingPanel> panel = panel_;
    panel_.clear();
    view_.clear();
    if (panel) {
        panel->removeEventFilter(this);
        panel->dismiss();
    }
}

void FloatingPillController::setHovered(bool hovered) {
    if (!view_ || view_->hovered() == hovered) return;
    view_->setHovered(hovered);
    applyGeometry();
}

void FloatingPillController::applyGeometry() {
    if (!panel_ || !view_) return;
    const int height = view_->hovered() ? pill::kHoverHeight : pill::kIdleHeight;
    applying_ = true;
    panel_->setContentGeometry(
        QRect(bottomLeft_.x(), bottomLeft_.y() - height, pill::kWidth, height));
    view_->resize(pill::kWidth, height);
    panel_->setShape(view_->clickRegion());
    applying_ = false;
    view_->update();
}

void FloatingPillController::modelChanged() {
    // The capsule's width follows its text, and the list comes and goes with the clips.
    if (panel_ && view_) {
        panel_->setShape(view_->clickRegion());
        view_->update();
    }
}

void FloatingPillController::paste(int index) {
    const std::vector<core::ClipItem>& recent = model_.recent();
    if (index < 0 || index >= static_cast<int>(recent.size())) return;
    const core::ClipItem item = recent[static_cast<std::size_t>(index)];
    paste_.paste(item, true);
}

QMenu* FloatingPillController::buildMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->addAction(QStringLiteral("Open Palette (Shift+Super+V)"), menu, [this] {
        if (togglePalette) togglePalette();
    });
    menu->addAction(settings_.capturePaused() ? QStringLiteral("Resume Capture")
                                              : QStringLiteral("Pause Capture"),
                    menu, [this] { settings_.setCapturePaused(!settings_.capturePaused()); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("Hide Paste Button"), menu,
                    [this] { settings_.setShowFloatingPill(false); });
    return menu;
}

bool FloatingPillController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == panel_ && event->type() == QEvent::Move && !applying_) {
        // Our own resizes keep the corner; any other move is the user's drag.
        const QRect frame = panel_->contentGeometry();
        const QPoint corner(frame.x(), frame.y() + frame.height());
        if (corner != bottomLeft_) {
            bottomLeft_ = corner;
            settings_.defaults().set(kOriginKey, pill::formatOrigin(corner));
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace app
