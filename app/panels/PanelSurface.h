#pragma once
// The rounded card that the quick panels' forms sit on: the regular material inside a
// continuous rounded rectangle with a faint inner border, the same look as the capture toast.
// It lays out one child form with no margin of its own. Internal to app/panels.
//
// Identity (a widget); main thread only.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

namespace kit {
class FloatingPanel;
}

namespace app::panels {

class PanelSurface : public QWidget {
public:
    explicit PanelSurface(QWidget* form, double cornerRadius = 12, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double radius_;
};

// Puts `form` on a surface as the panel's content, sizes the panel to the surface's fitting size
// (`fallback` when it has none), places it at `origin(size, visible frame)` on the kit's main
// screen and shows it. Returns the surface, which the panel owns.
PanelSurface* presentFitted(kit::FloatingPanel& panel, QWidget* form, QSize fallback,
                            QPoint (*origin)(QSize size, const QRect& visible));

}  // namespace app::panels
