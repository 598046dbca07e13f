#pragma once
// StatusBar: the popover's bottom line: today's capture count, whether capture runs (a click
// pauses or resumes it), whether auto-paste is available (a click asks for the permission when
// it is not), and, while another app holds secure keyboard input, which one. Segments are drawn
// labels without button chrome; the two clickable ones take the click anywhere on their label.
//
// The auto-paste state is read from the key sender at each refresh (any published change of the
// watcher, monitor or settings, and each opening), not watched.
//
// Identity (a widget); main thread only. Its collaborators must outlive it.

#include <vector>

#include <QWidget>

#include "app/kit/Theme.h"

namespace platform {
class KeySender;
}

namespace app {
class AppSettings;
class ClipboardWatcher;
class SecureInputMonitor;
}  // namespace app

namespace app::menubar {

class StatusBar : public QWidget {
    Q_OBJECT
public:
    struct Segment {
        QString symbol;
        QString text;
        kit::Color color;
        QString toolTip;
        bool clickable = false;
        bool operator==(const Segment&) const = default;
    };

    StatusBar(ClipboardWatcher& watcher, SecureInputMonitor& secureInput, AppSettings& settings,
              platform::KeySender& keySender, QWidget* parent = nullptr);

    // Reads every state again (the key sender's trust included) and repaints.
    void refresh();
    const std::vector<Segment>& segments() const { return segments_; }
    // The segment's rectangle in the bar's coordinates.
    QRectF segmentRect(int index) const;
    // A click on segment `index`, as the mouse gives it.
    void activate(int index);

    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    int segmentAt(QPointF pos) const;

    ClipboardWatcher& watcher_;
    SecureInputMonitor& secureInput_;
    AppSettings& settings_;
    platform::KeySender& keySender_;
    std::vector<Segment> segments_;
    bool trusted_ = false;
};

}  // namespace app::menubar
