#pragma once
// The HUD's window: a dark capsule (black at 0.78, corner radius 12) holding a white symbol and
// one line of white text at 14 pt medium, 18 pt side and 12 pt top and bottom padding, centred
// horizontally 12 % of the screen's height above the bottom of its available area, at status
// level, letting every click through. The same in light and dark appearance.
//
// Main thread only.

#include <QPointer>
#include <QWidget>

#include "app/feedback/HUD.h"

class QVariantAnimation;

namespace kit {
class FloatingPanel;
}

namespace app {

// The capsule's content, also used on its own by the gallery.
class HudLine : public QWidget {
public:
    HudLine(QString message, QString symbol, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString message_;
    QString symbol_;
};

class HudWindowPresenter final : public HudPresenter {
public:
    HudWindowPresenter() = default;
    ~HudWindowPresenter() override;

    void present(const std::string& message, const std::string& symbol) override;
    void fadeOut(double seconds, std::function<void()> done) override;
    void dismiss() override;

    // The window shown, if any (for tests).
    kit::FloatingPanel* window() const { return panel_.data(); }

private:
    QPointer<kit::FloatingPanel> panel_;
};

}  // namespace app
