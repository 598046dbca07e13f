#include "app/panels/OrganizeView.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/kit/Theme.h"
#include "core/ClipStore.h"

namespace app {
namespace {

std::string trimBlanks(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::vector<std::string> splitTags(const std::string& text) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = text.find(',', start);
        const std::size_t end = comma == std::string::npos ? text.size() : comma;
        if (end > start) pieces.push_back(text.substr(start, end - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return pieces;
}

std::string joinTags(const std::vector<std::string>& tags) {
    std::string out;
    for (const auto& tag : tags) {
        if (!out.empty()) out += ", ";
        out += tag;
    }
    return out;
}

}  // namespace

OrganizeView::OrganizeView(core::ClipStore& store, platform::Scheduler& scheduler,
                           core::ClipItem item, QString dismissLabel, Field initialFocus,
                           std::function<void()> onDone, QWidget* parent)
    : QWidget(parent),
      store_(store),
      scheduler_(scheduler),
      item_(std::move(item)),
      initialFocus_(initialFocus),
      onDone_(std::move(onDone)) {
    setObjectName(QStringLiteral("organizeView"));
    setFixedWidth(kWidth);

    auto* title = new QLabel(QStringLiteral("Organize Capture"), this);
    title->setFont(kit::font(kit::TextStyle::Headline));

    // At most two lines of the preview, cut with an ellipsis.
    auto* preview = new QLabel(this);
    preview->setObjectName(QStringLiteral("previewLabel"));
    preview->setFont(kit::font(kit::TextStyle::Caption));
    preview->setWordWrap(true);
    preview->setTextFormat(Qt::PlainText);
    {
        const QFontMetrics metrics(preview->font());
        const int lineWidth = kWidth - 28;
        QString text = QString::fromStdString(item_.preview());
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        // Elide against two lines' worth of width, which keeps long texts to two lines.
        text = metrics.elidedText(text, Qt::ElideRight,
                                  lineWidth * 2 - metrics.averageCharWidth() * 4);
        preview->setText(text);
        preview->setMaximumHeight(metrics.lineSpacing() * 2 + 2);
    }
    preview_ = preview;

    tags_ = new QLineEdit(this);
    tags_->setObjectName(QStringLiteral("tagsLineEdit"));
    tags_->setPlaceholderText(QStringLiteral("Tags (comma separated, e.g. receipts, work)"));
    pinboard_ = new QLineEdit(this);
    pinboard_->setObjectName(QStringLiteral("pinboardLineEdit"));
    pinboard_->setPlaceholderText(
        QStringLiteral("Pinboard (e.g. Work/Clients \u2014 clear to un-file)"));

    dismissButton_ = new QPushButton(dismissLabel, this);
    dismissButton_->setObjectName(QStringLiteral("dismissButton"));
    saveButton_ = new QPushButton(QStringLiteral("Save"), this);
    saveButton_->setObjectName(QStringLiteral("saveButton"));
    saveButton_->setDefault(true);
    connect(dismissButton_, &QPushButton::clicked, this, [this] { dismiss(); });
    connect(saveButton_, &QPushButton::clicked, this, [this] { save(); });

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(dismissButton_);
    buttons->addWidget(saveButton_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(10);
    layout->addWidget(title);
    layout->addWidget(preview);
    layout->addWidget(tags_);
    layout->addWidget(pinboard_);
    layout->addLayout(buttons);

    // The form starts from the clip's present tags and pinboard.
    tags_->setText(QString::fromStdString(joinTags(item_.tags)));
    if (item_.folderId) {
        for (const core::ClipFolder& folder : store_.folders()) {
            if (folder.id == *item_.folderId) {
                shownPinboard_ = QString::fromStdString(store_.path(folder));
                break;
            }
        }
    }
    pinboard_->setText(shownPinboard_);
}

OrganizeView::~OrganizeView() = default;

void OrganizeView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The panel's own appearance is known only once the form sits in it.
    QPalette previewPalette = preview_->palette();
    previewPalette.setColor(QPalette::WindowText,
                            kit::Theme::of(this).color(kit::ColorToken::Secondary));
    preview_->setPalette(previewPalette);
    if (focusScheduled_) return;
    focusScheduled_ = true;
    QPointer<OrganizeView> self(this);
    focusTask_ = platform::ScheduledTask(scheduler_, scheduler_.postAfter(kFocusDelay, [self] {
        if (!self) return;
        self->focusTask_.release();
        QLineEdit* field = self->initialFocus_ == Field::pinboard ? self->pinboard_ : self->tags_;
        field->setFocus(Qt::OtherFocusReason);
        field->end(false);
    }));
}

void OrganizeView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            save();
            event->accept();
            return;
        case Qt::Key_Escape:
            dismiss();
            event->accept();
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

void OrganizeView::saveOrganize(core::ClipStore& store, const core::ClipItem& item,
                                const std::string& tagsText, const std::string& pinboardText,
                                const std::string& shownPinboard) {
    store.setTags(item.id, splitTags(tagsText));

    const std::string path = trimBlanks(pinboardText);
    if (path.empty()) {
        if (item.folderId) store.setFolder(item.id, std::nullopt);
        return;
    }
    if (pinboardText == shownPinboard) return;
    const core::ClipFolder folder = store.folder(path);
    if (folder.id == 0) return;
    store.setFolder(item.id, folder.id);
}

void OrganizeView::save() {
    if (finished_) return;
    saveOrganize(store_, item_, tags_->text().toStdString(), pinboard_->text().toStdString(),
                 shownPinboard_.toStdString());
    finish();
}

void OrganizeView::dismiss() {
    if (finished_) return;
    finish();
}

void OrganizeView::finish() {
    finished_ = true;
    focusTask_.cancel();
    // The completion may delete this form (its panel goes): nothing of it is used afterwards.
    if (auto done = std::move(onDone_)) done();
}

}  // namespace app
