#pragma once
// SnippetSheet: the form that makes a clip a snippet or edits one: name, optional keyword,
// optional pinboard (typed as a path, created on the fly) and the text. It edits that very clip
// (promoteToSnippet, then updateText when the text changed) and writes nothing before Save.
// Return presses Save (the text editor keeps Return for line breaks); Cancel has no key.
//
// The pinboard field is filled with the path of the clip's pinboard; while it still holds that
// text, Save keeps the clip's pinboard id instead of resolving the text again (a renamed
// "Work/Old" or a sibling differing in case would resolve elsewhere). A path without any level
// name ("/", " / ") means no pinboard.
//
// Identity (a widget); main thread only. `onDone` runs after Save and after Cancel; the
// presenter removes the sheet later, never inside the call.

#include <functional>
#include <optional>
#include <string>

#include "app/menubar/PopoverStyle.h"
#include "core/ClipItem.h"

class QLineEdit;
class QPlainTextEdit;

namespace core {
class ClipStore;
}

namespace app::menubar {

class SnippetSheet : public SheetForm {
    Q_OBJECT
public:
    SnippetSheet(core::ClipStore& store, core::ClipItem item, std::function<void()> onDone,
                 QWidget* parent = nullptr);

    const core::ClipItem& item() const { return item_; }
    QLineEdit* nameField() const { return name_; }
    QLineEdit* keywordField() const { return keyword_; }
    QLineEdit* folderField() const { return folder_; }
    QPlainTextEdit* textEditor() const { return text_; }
    bool saveEnabled() const;

    void save();
    void cancel();

private:
    core::ClipStore& store_;
    core::ClipItem item_;
    std::function<void()> onDone_;
    std::string filledFolderText_;
    QString filledText_;
    QLineEdit* name_;
    QLineEdit* keyword_;
    QLineEdit* folder_;
    QPlainTextEdit* text_;
    bool done_ = false;
};

}  // namespace app::menubar
