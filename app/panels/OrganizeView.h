#pragma once
// OrganizeView: the form that gives one clip its tags (comma separated) and its pinboard (a
// slash-separated path, created on the fly): the clip's preview, the two fields, the dismiss
// button (titled by the caller: "Skip" in the floating panel, "Cancel" in the popover's sheet;
// Escape presses it) and "Save" (Return). It writes nothing before Save; `onDone` runs after
// either button.
//
// The pinboard field is filled with the path of the clip's pinboard. While it still holds that
// text, Save keeps the clip's pinboard id instead of resolving the text again, which could name
// another pinboard (one renamed to hold a "/", or a sibling differing only in case). A path with
// no level name ("/", " / ") leaves the clip's pinboard as it is; an empty field un-files it.
//
// Identity (a widget); main thread only. The store must outlive it. The caller removes the form
// after `onDone`, from the event loop, never inside the call.

#include <functional>
#include <string>

#include <QWidget>

#include "core/ClipItem.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace core {
class ClipStore;
}

namespace app {

class OrganizeView : public QWidget {
    Q_OBJECT
public:
    enum class Field { tags = 0, pinboard = 1 };
    static constexpr int kWidth = 340;
    static constexpr int kFocusDelayMs = 50;

    OrganizeView(core::ClipStore& store, core::ClipItem item, QString dismissLabel,
                 Field initialFocus, std::function<void()> onDone, QWidget* parent = nullptr);

    const core::ClipItem& item() const { return item_; }
    QLineEdit* tagsField() const { return tags_; }
    QLineEdit* pinboardField() const { return folder_; }
    QPushButton* dismissButton() const { return dismiss_; }
    QPushButton* saveButton() const { return save_; }

    void save();
    void dismiss();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    core::ClipStore& store_;
    core::ClipItem item_;
    std::function<void()> onDone_;
    std::string filledFolderText_;
    QLineEdit* tags_;
    QLineEdit* folder_;
    QPushButton* dismiss_;
    QPushButton* save_;
    QString preview_;
    bool done_ = false;
};

}  // namespace app
