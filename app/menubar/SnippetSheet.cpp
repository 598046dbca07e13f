#include "app/menubar/SnippetSheet.h"

#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "app/kit/Shapes.h"
#include "app/kit/Theme.h"
#include "app/menubar/FolderPaths.h"
#include "app/menubar/ThemedText.h"
#include "core/ClipStore.h"

namespace app::menubar {

namespace {

// The editor with its thin rounded outline in the quaternary colour.
class SnippetEditor final : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    void paintEvent(QPaintEvent* event) override {
        QPlainTextEdit::paintEvent(event);
        QPainter painter(viewport());
        painter.setRenderHint(QPainter::Antialiasing);
        kit::strokeInside(painter, kit::Shape::ContinuousRounded, QRectF(viewport()->rect()), 4, 1,
                          kit::Theme::of(this).color(kit::ColorToken::Quaternary));
    }
};

}  // namespace

SnippetSheet::SnippetSheet(core::ClipStore& store, core::ClipItem item,
                           std::function<void()> onDone, QWidget* parent)
    : SheetForm(360, 16,
                item.name ? QStringLiteral("Edit Snippet") : QStringLiteral("Save as Snippet"),
                parent),
      store_(store),
      item_(std::move(item)),
      onDone_(std::move(onDone)) {
    setObjectName(QStringLiteral("snippetSheet"));
    name_ = addField(QStringLiteral("Name"), QStringLiteral("nameLineEdit"));
    keyword_ = addField(QStringLiteral("Keyword (optional, e.g. :addr)"),
                        QStringLiteral("keywordLineEdit"));
    folder_ = addField(QStringLiteral("Pinboard (optional, e.g. Work/Clients)"),
                       QStringLiteral("pinboardLineEdit"));
    text_ = new SnippetEditor(this);
    text_->setObjectName(QStringLiteral("snippetTextEdit"));
    text_->setFont(kit::font(kit::TextStyle::Caption, kit::Design::Monospaced));
    text_->setFixedHeight(100);
    text_->setFrameShape(QFrame::NoFrame);
    text_->setTabChangesFocus(true);
    body()->addWidget(text_);
    addCaption(
        QStringLiteral(
            "Placeholders: {date} {clipboard} {cursor} {stowbox offset=1} {uuid} — pipes: | trim | "
            "uppercase | lowercase"))
        ->setMaxLines(0);
    addButtons(QStringLiteral("Cancel"), QStringLiteral("Save"));

    // Filled once, as the sheet comes up; nothing is written before Save.
    name_->setText(QString::fromStdString(item_.name.value_or(std::string())));
    keyword_->setText(QString::fromStdString(item_.keyword.value_or(std::string())));
    text_->setPlainText(QString::fromStdString(item_.text));
    filledText_ = text_->toPlainText();
    const FolderPaths paths = FolderPaths::read(store_);
    if (auto path = paths.path(item_.folderId)) {
        filledFolderText_ = *path;
        folder_->setText(QString::fromStdString(*path));
    }

    const auto update = [this] { defaultButton()->setEnabled(saveEnabled()); };
    connect(name_, &QLineEdit::textChanged, this, update);
    update();
    connect(cancelButton(), &QPushButton::clicked, this, &SnippetSheet::cancel);
    connect(defaultButton(), &QPushButton::clicked, this, &SnippetSheet::save);
    name_->setFocus();
}

bool SnippetSheet::saveEnabled() const {
    // Raw test: a name of blanks is a name.
    return !name_->text().isEmpty();
}

void SnippetSheet::save() {
    if (done_ || !saveEnabled()) return;
    done_ = true;
    const std::string folderText = folder_->text().toStdString();
    std::optional<int64_t> folderId;
    if (!folderText.empty()) {
        if (folderText == filledFolderText_ && item_.folderId) {
            folderId = item_.folderId;
        } else {
            const core::ClipFolder folder = store_.folder(folderText);
            // A path with no level name stores nothing and has no id: no pinboard.
            if (folder.id != 0) folderId = folder.id;
        }
    }
    const std::string keywordText = keyword_->text().toStdString();
    std::optional<std::string> keyword;
    if (!keywordText.empty()) keyword = keywordText;
    store_.promoteToSnippet(item_.id, {name_->text().toStdString(), keyword, folderId});
    // Compared with what the editor showed, not with the stored text: the editor gives back
    // no-break spaces as spaces and line separators as line feeds, and an untouched text must
    // not be written back changed.
    const QString shown = text_->toPlainText();
    if (shown != filledText_) store_.updateText(item_.id, shown.toStdString());
    if (onDone_) onDone_();
}

void SnippetSheet::cancel() {
    if (done_) return;
    done_ = true;
    if (onDone_) onDone_();
}

}  // namespace app::menubar
