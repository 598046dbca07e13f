#include "app/menubar/StatusBar.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <cmath>

#include "app/capture/ClipboardWatcher.h"
#include "app/capture/SecureInputMonitor.h"
#include "app/kit/Symbols.h"
#include "app/kit/TextLayout.h"
#include "app/settings/AppSettings.h"
#include "platform/KeySender.h"

namespace app::menubar {

namespace {

constexpr double kSpacing = 10;
constexpr double kHorizontal = 10;
constexpr double kVertical = 6;
constexpr double kSymbolGap = 3;

QFont barFont() {
    return kit::font(kit::TextStyle::Caption);
}
double symbolSize() {
    return std::round(QFontMetricsF(barFont()).height());
}

}  // namespace

StatusBar::StatusBar(ClipboardWatcher& watcher, SecureInputMonitor& secureInput,
                     AppSettings& settings, platform::KeySender& keySender, QWidget* parent)
    : QWidget(parent),
      watcher_(watcher),
      secureInput_(secureInput),
      settings_(settings),
      keySender_(keySender) {
    setObjectName(QStringLiteral("statusBar"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMouseTracking(true);
    refresh();
}

void StatusBar::refresh() {
    trusted_ = keySender_.isTrusted();
    std::vector<Segment> segments;
    segments.push_back({QStringLiteral("tray.and.arrow.down"),
                        QString::number(watcher_.capturedToday()) + QStringLiteral(" today"),
                        kit::ColorToken::Primary, QString(), false});
    if (settings_.capturePaused()) {
        segments.push_back({QStringLiteral("pause.circle.fill"), QStringLiteral("Paused"),
                            kit::ColorToken::Orange,
                            QStringLiteral("Capture is paused — click to resume"), true});
    } else {
        segments.push_back({QStringLiteral("record.circle"), QStringLiteral("Capturing"),
                            kit::ColorToken::Secondary,
                            QStringLiteral("Capturing the clipboard — click to pause"), true});
    }
    if (trusted_) {
        segments.push_back({QStringLiteral("checkmark.circle.fill"), QStringLiteral("Auto-paste"),
                            kit::ColorToken::Green,
                            QStringLiteral("Auto-paste available — Enter pastes directly"), true});
    } else {
        segments.push_back(
            {QStringLiteral("xmark.circle.fill"), QStringLiteral("Auto-paste"),
             kit::ColorToken::Orange,
             QStringLiteral("Auto-paste needs an X11 session with the XTest extension"), true});
    }
    if (secureInput_.secureInputActive()) {
        const QString name = secureInput_.culpritName()
                                 ? QString::fromStdString(*secureInput_.culpritName())
                                 : QStringLiteral("unknown app");
        segments.push_back({QStringLiteral("lock.fill"), QStringLiteral("Secure Input: ") + name,
                            kit::ColorToken::Orange,
                            QStringLiteral("Another app holds Secure Input — auto-paste may not "
                                           "work until it releases it"),
                            false});
    }
    segments_ = std::move(segments);
    update();
}

QSize StatusBar::sizeHint() const {
    const double height = std::max(QFontMetricsF(barFont()).height(), symbolSize()) + 2 * kVertical;
    return {380, static_cast<int>(std::ceil(height))};
}

QRectF StatusBar::segmentRect(int index) const {
    const QFontMetricsF metrics(barFont());
    const double symbol = symbolSize();
    double x = kHorizontal;
    for (int i = 0; i < static_cast<int>(segments_.size()); ++i) {
        const double w = symbol + kSymbolGap + metrics.horizontalAdvance(segments_[i].text);
        if (i == index) return {x, 0, w, static_cast<double>(height())};
        x += w + kSpacing;
    }
    return {};
}

int StatusBar::segmentAt(QPointF pos) const {
    for (int i = 0; i < static_cast<int>(segments_.size()); ++i)
        if (segmentRect(i).contains(pos)) return i;
    return -1;
}

void StatusBar::activate(int index) {
    if (index < 0 || index >= static_cast<int>(segments_.size())) return;
    if (index == 1) {
        // The settings object publishes the change, which refreshes the bar.
        settings_.setCapturePaused(!settings_.capturePaused());
    } else if (index == 2) {
        if (!keySender_.isTrusted()) keySender_.requestTrust();
        refresh();
    }
}

void StatusBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const kit::Theme theme = kit::Theme::of(this);
    const QFont font = barFont();
    const QFontMetricsF metrics(font);
    const double symbol = symbolSize();
    painter.setFont(font);
    for (int i = 0; i < static_cast<int>(segments_.size()); ++i) {
        const Segment& segment = segments_[i];
        const QRectF rect = segmentRect(i);
        if (rect.left() >= width()) break;
        const QColor color = theme.resolve(segment.color);
        kit::symbols::paint(painter, QRectF(rect.left(), (height() - symbol) / 2, symbol, symbol),
                            segment.symbol, color);
        painter.setPen(color);
        const double textX = rect.left() + symbol + kSymbolGap;
        const QString text = kit::elideTail(segment.text, font, width() - kHorizontal - textX);
        painter.drawText(QPointF(textX, (height() - metrics.height()) / 2 + metrics.ascent()),
                         text);
    }
}

bool StatusBar::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int index = segmentAt(help->pos());
        if (index >= 0 && !segments_[index].toolTip.isEmpty()) {
            QToolTip::showText(help->globalPos(), segments_[index].toolTip, this,
                               segmentRect(index).toRect());
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

void StatusBar::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const int index = segmentAt(event->position());
    if (index >= 0 && segments_[index].clickable) activate(index);
}

void StatusBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh();
}

}  // namespace app::menubar
