#include "app/menubar/EmptyState.h"

#include <QPainter>
#include <QVBoxLayout>

#include "app/kit/Symbols.h"

namespace app::menubar {

namespace {
constexpr int kSymbolPoints = 34;  // the large-title symbol
}

EmptyState::EmptyState(const QString& symbol, std::vector<Line> lines, QWidget* parent)
    : QWidget(parent), symbol_(symbol), symbolBox_(new QWidget(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 0, 16, 0);
    layout->setSpacing(6);
    layout->addStretch(1);
    symbolBox_->setFixedSize(kSymbolPoints, kSymbolPoints);
    layout->addWidget(symbolBox_, 0, Qt::AlignHCenter);
    for (Line& line : lines) {
        auto* text = new ThemedText(line.text, line.font, line.color, this);
        text->setAlignment(kit::TextAlign::Center);
        layout->addWidget(text);
        lines_.push_back(text);
    }
    layout->addStretch(1);
}

QStringList EmptyState::texts() const {
    QStringList out;
    for (const ThemedText* line : lines_) out << line->text();
    return out;
}

void EmptyState::setLineText(int index, const QString& text) {
    if (index >= 0 && index < static_cast<int>(lines_.size())) lines_[index]->setText(text);
}

void EmptyState::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const kit::Theme theme = kit::Theme::of(this);
    kit::symbols::paint(painter, QRectF(symbolBox_->geometry()), symbol_,
                        theme.resolve(kit::ColorToken::Secondary));
}

}  // namespace app::menubar
