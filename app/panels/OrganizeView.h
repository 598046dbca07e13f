#pragma once
// OrganizeView: the form that gives one clip its tags and its pinboard: the clip's preview, a
// tags field (comma separated) and a pinboard field (a "/"-separated path, made on the fly),
// closed with "Save" (Return) or the dismiss button (Escape). The same form is shown in the
// floating Organize Capture panel (dismiss label "Skip") and embedded in the menu-bar window's
// History tab (dismiss label "Cancel"); its completion runs after either button.
//
// The form is filled from the clip when it is built; the initial field gets the keyboard 0.05 s
// after the form is first shown, through the scheduler. Nothing is written before Save.
//
// Identity (a widget, owned by its Qt parent). The store and the scheduler must outlive it.
// Main thread only.

#include <functional>
#include <string>

#include <QString>
#include <QWidget>

#include "core/ClipItem.h"
#include "platform/Scheduler.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace core {
class ClipStore;
}

namespace app {

class OrganizeView : public QWidget {
public:
    enum class Field { tags = 0, pinboard = 1 };

    static constexpr int kWidth = 340;
    static constexpr double kFocusDelay = 0.05;

    OrganizeView(core::ClipStore& store, platform::Scheduler& scheduler, core::ClipItem item,
                 QString dismissLabel, Field initialFocus, std::function<void()> onDone,
                 QWidget* parent = nullptr);
    ~OrganizeView() override;

    // Writes the tags and the pinboard (see saveOrganize), then runs the completion.
    void save();
    // The dismiss button: writes nothing, runs the completion.
    void dismiss();
    // Drops the completion: a form that was replaced must not report.
    void detach() { onDone_ = nullptr; }

    const core::ClipItem& item() const { return item_; }
    QLineEdit* tagsField() const { return tags_; }
    QLineEdit* pinboardField() const { return pinboard_; }
    QPushButton* dismissButton() const { return dismissButton_; }
    QPushButton* saveButton() const { return saveButton_; }
    // The pinboard text the form showed when it was filled.
    const QString& shownPinboard() const { return shownPinboard_; }

    // The writes of Save, apart from the form so that callers and tests can use them:
    // - tags: `tagsText` split at every "," with empty pieces dropped, always written (the store
    //   trims and lower-cases them; an empty text removes every tag);
    // - pinboard: `pinboardText` trimmed of spaces and tabs; empty takes a filed clip out of its
    //   pinboard; a text equal to `shownPinboard` keeps the pinboard as it is, without a lookup
    //   (a lookup could pick a same-named sibling, or make a new pinboard when the shown path
    //   was cut short by a damaged parent chain); otherwise the path is found or made, and a
    //   path that names no pinboard, or a level the store could not write, leaves the clip's
    //   pinboard as it is.
    static void saveOrganize(core::ClipStore& store, const core::ClipItem& item,
                             const std::string& tagsText, const std::string& pinboardText,
                             const std::string& shownPinboard);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void finish();

    core::ClipStore& store_;
    platform::Scheduler& scheduler_;
    core::ClipItem item_;
    Field initialFocus_;
    std::function<void()> onDone_;
    QString shownPinboard_;
    QLabel* preview_ = nullptr;
    QLineEdit* tags_ = nullptr;
    QLineEdit* pinboard_ = nullptr;
    QPushButton* dismissButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    platform::ScheduledTask focusTask_;
    bool focusScheduled_ = false;
    bool finished_ = false;
};

}  // namespace app
