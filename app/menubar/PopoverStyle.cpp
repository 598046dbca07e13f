#include "app/menubar/PopoverStyle.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include "app/kit/Symbols.h"
#include "app/kit/Theme.h"
#include "app/menubar/ThemedText.h"

namespace app::menubar {

QPushButton* smallButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFont(kit::font(11));
    button->setFocusPolicy(Qt::NoFocus);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

void paintDrawnSymbol(QPainter& painter, const QRectF& rect, const QString& name,
                      const QColor& tint) {
    const double side = std::min(rect.width(), rect.height());
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QImage image =
        kit::symbols::image(name, side, tint, ratio, kit::symbols::Source::Painted);
    const QRectF target(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    painter.drawImage(target, image);
}

Divider::Divider(QWidget* parent) : QWidget(parent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Divider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kit::Theme::of(this).color(kit::ColorToken::Separator));
}

SheetForm::SheetForm(int width, int padding, const QString& title, QWidget* parent)
    : QWidget(parent),
      body_(new QVBoxLayout(this)),
      title_(new ThemedText(title, kit::font(kit::TextStyle::Headline), kit::ColorToken::Primary,
                            this)) {
    setFixedWidth(width);
    body_->setContentsMargins(padding, padding, padding, padding);
    body_->setSpacing(10);
    title_->setObjectName(QStringLiteral("sheetTitle"));
    body_->addWidget(title_);
}

QLineEdit* SheetForm::addField(const QString& placeholder, const QString& objectName) {
    auto* field = new QLineEdit(this);
    field->setPlaceholderText(placeholder);
    field->setObjectName(objectName);
    body_->addWidget(field);
    return field;
}

ThemedText* SheetForm::addCaption(const QString& text) {
    auto* caption =
        new ThemedText(text, kit::font(kit::TextStyle::Caption2), kit::ColorToken::Tertiary, this);
    caption->setObjectName(QStringLiteral("sheetCaption"));
    body_->addWidget(caption);
    return caption;
}

void SheetForm::addButtons(const QString& cancelTitle, const QString& defaultTitle) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    cancel_ = new QPushButton(cancelTitle, this);
    cancel_->setObjectName(QStringLiteral("cancelButton"));
    default_ = new QPushButton(defaultTitle, this);
    default_->setObjectName(QStringLiteral("saveButton"));
    default_->setDefault(true);
    for (QPushButton* button : {cancel_, default_}) button->setAutoDefault(false);
    row->addWidget(cancel_);
    row->addWidget(default_);
    body_->addLayout(row);
}

void SheetForm::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && default_) {
        event->accept();
        if (default_->isEnabled()) default_->click();
        return;
    }
    if (key == Qt::Key_Escape && cancelOnEscape_ && cancel_) {
        event->accept();
        cancel_->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace app::menubar
