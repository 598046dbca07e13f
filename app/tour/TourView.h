#pragma once
// TourView: the tour panel's content. It draws the current step of a TourModel: the icon tile,
// the progress label ("STEP n OF 11"), title, body, the key hint with its status, the paste
// permission row on the welcome step, the shortcut grid on the shortcuts step, a progress bar and
// the step's buttons, and redraws on every change of the model (a new step fades in over 0.2 s).
// The panel has no title bar: a close button of its own emits closeRequested(), and dragging the
// background moves the window.
//
// An identity widget; main thread only. The model must outlive the view (the panel that holds
// the view is dropped with the model).

#include <functional>
#include <optional>

#include <QWidget>

#include "app/tour/TourStep.h"

class QLabel;
class QPushButton;
class QToolButton;
class QGridLayout;

namespace app {

class TourModel;

class TourView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 420;
    static constexpr int kHeight = 360;

    // `grantTrust` runs for the permission row's "Grant…" button.
    TourView(TourModel& model, std::function<void()> grantTrust, QWidget* parent = nullptr);

    // The texts the view shows now, for tests.
    QString progressText() const;
    QString statusText() const;
    QString mainButtonText() const;
    double progress() const;

signals:
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void applyTheme();
    void fadeInContent();

    TourModel& model_;
    std::function<void()> grantTrust_;
    QWidget* content_;
    std::optional<TourStep> shownStep_;
    QWidget* iconTile_;
    QLabel* progressLabel_;
    QLabel* titleLabel_;
    QWidget* cheatSheet_;
    QLabel* bodyLabel_;
    QWidget* hintRow_;
    QLabel* chip_;
    QLabel* statusIcon_;
    QLabel* statusLabel_;
    QWidget* permissionRow_;
    QLabel* permissionIcon_;
    QLabel* permissionLabel_;
    QPushButton* grantButton_;
    QWidget* progressBar_;
    QPushButton* skipButton_;
    QPushButton* mainButton_;
    QToolButton* closeButton_;
    QPoint dragOffset_;
    bool dragging_ = false;
    bool inThemeChange_ = false;
};

}  // namespace app
