#pragma once
// The rounded card that the quick panels' forms sit on: the regular material inside a
// continuous rounded rectangle with a faint inner border, the same look as the capture toast.
// It lays out one child form with no margin of its own. Internal to app/panels.
//
// Identity (a widget); main thread only.

#include <QWidget>

namespace app::panels {

class PanelSurface : public QWidget {
public:
    explicit PanelSurface(QWidget* form, double cornerRadius = 12, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double radius_;
};

}  // namespace app::panels
