#include "platform/x11/QtScreenSnipper.h"

#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QRasterWindow>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "base/Files.h"

namespace platform::x11 {

namespace {

// The crop goes into the data folder: a new file only the user can read, never written
// through a link put at its name.
bool savePrivately(const QImage& image, const std::string& destination) {
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return false;
    return base::writePrivateFile(
               destination, std::string_view(png.constData(), static_cast<size_t>(png.size())))
        .ok();
}

}  // namespace

// One overlay per screen, showing that screen's grab.
class SnipWindow final : public QRasterWindow {
public:
    SnipWindow(QtScreenSnipper* owner, QScreen* screen, QPixmap grab)
        : owner_(owner), grab_(std::move(grab)) {
        setScreen(screen);
        setFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                 Qt::X11BypassWindowManagerHint | Qt::Tool);
        setGeometry(screen->geometry());
        setCursor(Qt::CrossCursor);
    }

    // The selection in this screen's logical coordinates, normalised.
    // The selection between the press and the pointer, in this screen's logical coordinates: a
    // drag from x = 10 to x = 30 selects 20 pixels.
    QRect selection() const {
        return QRect(
            QPoint(std::min(anchor_.x(), current_.x()), std::min(anchor_.y(), current_.y())),
            QSize(std::abs(current_.x() - anchor_.x()), std::abs(current_.y() - anchor_.y())));
    }
    const QPixmap& grab() const { return grab_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRect all(QPoint(0, 0), size());
        painter.drawPixmap(all, grab_);
        painter.fillRect(all, QColor(0, 0, 0, 110));
        if (dragging_) {
            const QRect chosen = selection();
            const double ratio = grab_.devicePixelRatio();
            const QRectF source(chosen.x() * ratio, chosen.y() * ratio, chosen.width() * ratio,
                                chosen.height() * ratio);
            painter.drawPixmap(QRectF(chosen), grab_, source);
            painter.setPen(QPen(QColor(255, 255, 255, 220), 1));
            painter.drawRect(chosen.adjusted(0, 0, -1, -1));
            const QString label = QStringLiteral("%1 \u00d7 %2")
                                      .arg(qRound(chosen.width() * ratio))
                                      .arg(qRound(chosen.height() * ratio));
            QFont font = painter.font();
            font.setPixelSize(12);
            painter.setFont(font);
            const QRect text = painter.fontMetrics().boundingRect(label).adjusted(-6, -3, 6, 3);
            QRect box(chosen.right() - text.width(), chosen.bottom() + 6, text.width(),
                      text.height());
            if (box.bottom() > height()) box.moveBottom(chosen.top() - 6);
            painter.fillRect(box, QColor(0, 0, 0, 170));
            painter.setPen(Qt::white);
            painter.drawText(box, Qt::AlignCenter, label);
        }
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) {
            owner_->finish(this, nullptr);
            return;
        }
        anchor_ = current_ = event->position().toPoint();
        dragging_ = true;
        update();
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!dragging_) return;
        current_ = event->position().toPoint();
        update();
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (!dragging_ || event->button() != Qt::LeftButton) return;
        current_ = event->position().toPoint();
        dragging_ = false;
        const QRect chosen = selection();
        if (chosen.width() < 2 || chosen.height() < 2) {
            owner_->finish(this, nullptr);  // a click without a drag
            return;
        }
        owner_->finish(this, &chosen);
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape) owner_->finish(this, nullptr);
    }

private:
    QtScreenSnipper* owner_;
    QPixmap grab_;
    QPoint anchor_;
    QPoint current_;
    bool dragging_ = false;
};

QtScreenSnipper::QtScreenSnipper() = default;

QtScreenSnipper::~QtScreenSnipper() {
    windows_.clear();
}

bool QtScreenSnipper::begin(const std::string& destination, Finished finished) {
    if (active_ || !qGuiApp) return false;
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty()) return false;
    for (QScreen* screen : screens) {
        QPixmap grab = screen->grabWindow(0);
        if (grab.isNull()) continue;
        windows_.push_back(std::make_unique<SnipWindow>(this, screen, std::move(grab)));
    }
    if (windows_.empty()) return false;
    active_ = true;
    destination_ = destination;
    finished_ = std::move(finished);
    for (auto& window : windows_) window->show();
    // Take the keyboard and the mouse once the windows are mapped.
    QTimer::singleShot(0, [this] {
        for (auto& window : windows_) {
            window->requestActivate();
            window->setKeyboardGrabEnabled(true);
            window->setMouseGrabEnabled(true);
        }
    });
    return true;
}

void QtScreenSnipper::finish(SnipWindow* window, const QRect* selection) {
    if (!active_ || closing_) return;
    closing_ = true;
    bool saved = false;
    if (window && selection) {
        const QPixmap& grab = window->grab();
        const double ratio = grab.devicePixelRatio();
        const QRect pixels(qRound(selection->x() * ratio), qRound(selection->y() * ratio),
                           qRound(selection->width() * ratio), qRound(selection->height() * ratio));
        const QImage crop =
            grab.copy(pixels.intersected(QRect(QPoint(0, 0), grab.size()))).toImage();
        saved = !crop.isNull() && savePrivately(crop, destination_);
    }
    Finished finished = std::move(finished_);
    // The windows go after this event has been handled.
    QTimer::singleShot(0, [this, finished = std::move(finished), saved] {
        close();
        active_ = false;
        closing_ = false;
        if (finished) finished(saved);
    });
}

void QtScreenSnipper::close() {
    for (auto& window : windows_) {
        window->setKeyboardGrabEnabled(false);
        window->setMouseGrabEnabled(false);
        window->hide();
    }
    windows_.clear();
}

}  // namespace platform::x11
