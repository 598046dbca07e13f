#include "app/menubar/FolderSheet.h"

#include <QLineEdit>
#include <QTimer>

#include "app/feedback/HUD.h"
#include "app/menubar/FolderPaths.h"
#include "app/menubar/ThemedText.h"
#include "base/Text.h"
#include "core/ClipStore.h"

namespace app::menubar {

namespace {

QString nameOf(const FolderSheetMode& mode) {
    return mode.folder ? QString::fromStdString(mode.folder->name) : QString();
}

}  // namespace

QString FolderSheet::title(const FolderSheetMode& mode) {
    switch (mode.kind) {
        case FolderSheetMode::Kind::create:
            return mode.folder ? QStringLiteral("New Subfolder in ") + nameOf(mode)
                               : QStringLiteral("New Pinboard");
        case FolderSheetMode::Kind::rename:
            return QStringLiteral("Rename ") + nameOf(mode);
        case FolderSheetMode::Kind::move:
            return QStringLiteral("Move ") + nameOf(mode);
    }
    return {};
}

QString FolderSheet::placeholder(const FolderSheetMode& mode) {
    switch (mode.kind) {
        case FolderSheetMode::Kind::create:
            return QStringLiteral("Name (or path, e.g. Clients/Acme)");
        case FolderSheetMode::Kind::rename:
            return QStringLiteral("New name");
        case FolderSheetMode::Kind::move:
            return QStringLiteral("New parent path (empty = top level)");
    }
    return {};
}

QString FolderSheet::caption(const FolderSheetMode& mode) {
    return mode.kind == FolderSheetMode::Kind::move
               ? QStringLiteral("Can't move a pinboard into its own subfolder.")
               : QString();
}

std::string FolderSheet::initialText(core::ClipStore& store, const FolderSheetMode& mode) {
    if (!mode.folder) return {};
    switch (mode.kind) {
        case FolderSheetMode::Kind::create:
            return {};
        case FolderSheetMode::Kind::rename:
            return mode.folder->name;
        case FolderSheetMode::Kind::move:
            return FolderPaths::read(store).path(mode.folder->parentId).value_or(std::string());
    }
    return {};
}

FolderSheet::FolderSheet(core::ClipStore& store, FolderSheetMode mode, std::function<void()> onDone,
                         QWidget* parent)
    : SheetForm(320, 16, title(mode), parent),
      store_(store),
      mode_(std::move(mode)),
      onDone_(std::move(onDone)),
      initialText_(initialText(store, mode_)) {
    setObjectName(QStringLiteral("folderSheet"));
    setCancelOnEscape(true);
    field_ = addField(placeholder(mode_), QStringLiteral("folderLineEdit"));
    addCaption(caption(mode_));
    addButtons(QStringLiteral("Cancel"), QStringLiteral("Save"));
    field_->setText(QString::fromStdString(initialText_));
    const auto update = [this] { defaultButton()->setEnabled(!saveDisabled()); };
    connect(field_, &QLineEdit::textChanged, this, update);
    update();
    connect(cancelButton(), &QPushButton::clicked, this, &FolderSheet::cancel);
    connect(defaultButton(), &QPushButton::clicked, this, &FolderSheet::save);
    field_->setFocus();
}

bool FolderSheet::saveDisabled() const {
    if (mode_.kind == FolderSheetMode::Kind::move) return false;
    return base::text::trimSpacesAndTabs(field_->text().toStdString()).empty();
}

void FolderSheet::save() {
    if (done_ || saveDisabled()) return;
    done_ = true;
    const std::string raw = field_->text().toStdString();
    const std::string text = base::text::trimSpacesAndTabs(raw);
    switch (mode_.kind) {
        case FolderSheetMode::Kind::create:
            store_.folder(text,
                          mode_.folder ? std::optional<int64_t>(mode_.folder->id) : std::nullopt);
            break;
        case FolderSheetMode::Kind::rename:
            if (mode_.folder) store_.renameFolder(mode_.folder->id, text);
            break;
        case FolderSheetMode::Kind::move: {
            // The field still shows the present parent: nothing to move (resolving the text
            // again could name another pinboard, one renamed to hold a "/" or a sibling that
            // differs in case).
            if (!mode_.folder || (!initialText_.empty() && raw == initialText_)) break;
            std::optional<int64_t> parent;
            if (!text.empty()) {
                const core::ClipFolder target = store_.folder(text);
                // No level name in the path: the top level, never the unsaved id 0.
                if (target.id != 0) parent = target.id;
            }
            if (!store_.moveFolder(mode_.folder->id, parent)) {
                HUD::show("Can't move into its own subfolder", "exclamationmark.triangle.fill");
            }
            break;
        }
    }
    if (onDone_) onDone_();
}

void FolderSheet::cancel() {
    if (done_) return;
    done_ = true;
    if (onDone_) onDone_();
}

}  // namespace app::menubar
