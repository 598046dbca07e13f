#include "app/panels/EditPanel.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/kit/FloatingPanel.h"
#include "app/kit/Shapes.h"
#include "app/kit/Theme.h"
#include "app/panels/PanelSurface.h"
#include "app/settings/AppSettings.h"
#include "base/Shared.h"
#include "base/Text.h"
#include "core/ClipStore.h"

namespace app {
namespace {
base::Installed<EditPanelController> gShared{"EditPanelController"};
}  // namespace

// --- EditView ------------------------------------------------------------------------------

EditView::EditView(core::ClipStore& store, core::ClipItem item, std::function<void()> onDone,
                   QWidget* parent)
    : QWidget(parent), store_(store), item_(std::move(item)), onDone_(std::move(onDone)) {
    setObjectName(QStringLiteral("editView"));

    auto* title = new QLabel(QStringLiteral("Edit Clip"), this);
    title->setFont(kit::font(kit::TextStyle::Headline));

    editor_ = new QPlainTextEdit(this);
    editor_->setObjectName(QStringLiteral("textEditor"));
    editor_->setFont(kit::font(kit::TextStyle::Caption, kit::Design::Monospaced));
    editor_->setFixedSize(kEditorSize);
    editor_->setFrameShape(QFrame::NoFrame);
    editor_->setTabChangesFocus(false);
    editor_->setPlainText(QString::fromStdString(item_.text));
    editor_->installEventFilter(this);
    {
        QTextCursor cursor = editor_->textCursor();
        cursor.movePosition(QTextCursor::End);
        editor_->setTextCursor(cursor);
    }

    count_ = new QLabel(countText(editor_->toPlainText()), this);
    count_->setObjectName(QStringLiteral("countLabel"));
    count_->setFont(kit::font(kit::TextStyle::Caption2));
    connect(editor_, &QPlainTextEdit::textChanged, this,
            [this] { count_->setText(countText(editor_->toPlainText())); });

    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    auto* saveButton = new QPushButton(QStringLiteral("Save"), this);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    saveButton->setDefault(true);
    saveButton->setToolTip(QStringLiteral("Ctrl+Return"));
    connect(cancel, &QPushButton::clicked, this, [this] { this->cancel(); });
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });

    auto* row = new QHBoxLayout();
    row->addWidget(count_);
    row->addStretch(1);
    row->addWidget(cancel);
    row->addWidget(saveButton);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(10);
    layout->addWidget(title);
    layout->addWidget(editor_);
    layout->addLayout(row);
}

QString EditView::countText(const QString& text) {
    return QStringLiteral("%1 characters").arg(base::text::graphemeCount(text.toStdString()));
}

bool EditView::handleKey(QKeyEvent* event) {
    const bool command = event->modifiers() & Qt::ControlModifier;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && command) {
        save();
        return true;
    }
    if (event->key() == Qt::Key_Escape) {
        cancel();
        return true;
    }
    return false;
}

bool EditView::eventFilter(QObject* watched, QEvent* event) {
    // The editor would take Ctrl+Return as a line break; it is the Save key here.
    if (watched == editor_ && event->type() == QEvent::KeyPress) {
        if (handleKey(static_cast<QKeyEvent*>(event))) return true;
    }
    return QWidget::eventFilter(watched, event);
}

void EditView::keyPressEvent(QKeyEvent* event) {
    if (handleKey(event)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void EditView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The panel's own appearance is known only once the form sits in it.
    QPalette palette = count_->palette();
    palette.setColor(QPalette::WindowText, kit::Theme::of(this).color(kit::ColorToken::Tertiary));
    count_->setPalette(palette);
}

void EditView::paintEvent(QPaintEvent*) {
    // The editor's outline: 1 pt in the quaternary colour, corner radius 4.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const kit::Theme theme = kit::Theme::of(this);
    const QRectF outline = QRectF(editor_->geometry()).adjusted(-1, -1, 1, 1);
    kit::strokeInside(painter, kit::Shape::ContinuousRounded, outline, 4, 1,
                      theme.color(kit::ColorToken::Quaternary));
}

void EditView::save() {
    if (finished_) return;
    const std::string text = editor_->toPlainText().toStdString();
    if (!base::text::canonicallyEqual(text, item_.text)) store_.updateText(item_.id, text);
    finish();
}

void EditView::cancel() {
    if (finished_) return;
    finish();
}

void EditView::finish() {
    finished_ = true;
    if (auto done = std::move(onDone_)) done();
}

// --- EditPanelController -------------------------------------------------------------------

EditPanelController& EditPanelController::shared() {
    return gShared.get();
}
void EditPanelController::install(EditPanelController* controller) {
    gShared.install(controller);
}

EditPanelController::EditPanelController(core::ClipStore& store, AppSettings& settings)
    : store_(store), settings_(settings) {}

EditPanelController::~EditPanelController() {
    if (view_) view_->detach();
    if (panel_) panel_->dismiss();
}

QPoint EditPanelController::origin(QSize size, const QRect& visible) {
    const int x = visible.x() + (visible.width() - size.width()) / 2;
    const int bottom = visible.y() + visible.height() / 2;
    return {x, bottom - size.height()};
}

void EditPanelController::show(const core::ClipItem& item, std::function<void()> onDone) {
    if (view_) view_->detach();
    if (panel_) panel_->dismiss();
    panel_.clear();
    view_.clear();

    auto* panel = new kit::FloatingPanel(kit::PanelKind::Key, kit::PanelLevel::Floating);
    panel->setObjectName(QStringLiteral("editPanel"));
    panel->setAppearance(settings_.appearance());
    panel->setCornerRadius(12);
    panel->setShadow(kit::ShadowSpec{});
    QPointer<kit::FloatingPanel> guard(panel);
    auto* view = new EditView(store_, item, [this, guard, onDone = std::move(onDone)] {
        if (guard) {
            if (panel_ == guard) {
                panel_.clear();
                view_.clear();
            }
            guard->dismiss();
        }
        if (onDone) onDone();
    });
    panels::presentFitted(*panel, view, kFallbackSize, &origin);
    view->editor()->setFocus(Qt::OtherFocusReason);
    panel_ = panel;
    view_ = view;
}

}  // namespace app
