#pragma once
// EditPanelController: the floating Edit Clip panel: a monospaced editor over one clip's text,
// its length in user-perceived characters, Cancel and Save. Save writes through the store only
// when the text changed (canonically equivalent texts count as equal). The panel takes the
// keyboard; in the editor Return types a line break, Ctrl+Return saves and Escape cancels.
//
// The panel is sized to its form (420 x 260 when the form cannot be measured), centred
// horizontally on the primary screen's visible frame with its bottom edge at the frame's middle
// height. One panel at a time: a second show() replaces the first, whose completion never runs.
//
// Identity with one instance, installed by the application (shared()/install()). The
// collaborators must outlive it. Main thread only.

#include <functional>

#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include "app/kit/FloatingPanel.h"
#include "core/ClipItem.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace core {
class ClipStore;
}

namespace app {

class AppSettings;

// The form of the Edit Clip panel. Identity (a widget); main thread only.
class EditView : public QWidget {
public:
    static constexpr QSize kEditorSize{400, 180};

    EditView(core::ClipStore& store, core::ClipItem item, std::function<void()> onDone,
             QWidget* parent = nullptr);

    void save();
    void cancel();
    void detach() { onDone_ = nullptr; }

    QPlainTextEdit* editor() const { return editor_; }
    QLabel* countLabel() const { return count_; }
    // "12 characters": user-perceived characters of the editor's text.
    static QString countText(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool handleKey(QKeyEvent* event);
    void finish();

    core::ClipStore& store_;
    core::ClipItem item_;
    std::function<void()> onDone_;
    QPlainTextEdit* editor_ = nullptr;
    QLabel* count_ = nullptr;
    bool finished_ = false;
};

class EditPanelController {
public:
    static constexpr QSize kFallbackSize{420, 260};

    EditPanelController(core::ClipStore& store, AppSettings& settings);
    ~EditPanelController();
    EditPanelController(const EditPanelController&) = delete;
    EditPanelController& operator=(const EditPanelController&) = delete;

    static EditPanelController& shared();
    static void install(EditPanelController* controller);

    // Opens the editor for `item` (its id and text); `onDone` runs once the panel is gone,
    // after Save (changed or not) and after Cancel.
    void show(const core::ClipItem& item, std::function<void()> onDone);

    kit::FloatingPanel* panel() const { return panel_.data(); }
    EditView* view() const { return view_.data(); }

    // Top-left of a panel of `size` on the visible frame `visible` (Qt's coordinates).
    static QPoint origin(QSize size, const QRect& visible);

private:
    core::ClipStore& store_;
    AppSettings& settings_;
    QPointer<kit::FloatingPanel> panel_;
    QPointer<EditView> view_;
};

}  // namespace app
