#include "app/tour/TourView.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/kit/Motion.h"
#include "app/kit/Shapes.h"
#include "app/kit/Symbols.h"
#include "app/kit/Theme.h"
#include "app/tour/TourModel.h"
#include "app/tour/TourStep.h"

namespace app {
namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// A label on a rounded quaternary fill: the key chips of the hint row and the cheat sheet.
class ChipLabel : public QLabel {
public:
    ChipLabel(double radius, QWidget* parent) : QLabel(parent), radius_(radius) {}

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(kit::continuousRoundedRect(QRectF(rect()), radius_),
                   kit::Theme::of(this).color(kit::ColorToken::Quaternary));
        p.end();
        QLabel::paintEvent(event);
    }

private:
    double radius_;
};

// A rounded panel behind a row (the permission row).
class RoundedBox : public QWidget {
public:
    RoundedBox(double radius, double opacity, QWidget* parent)
        : QWidget(parent), radius_(radius), opacity_(opacity) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = kit::Theme::of(this).color(kit::ColorToken::Quaternary);
        fill.setAlphaF(fill.alphaF() * opacity_);
        p.fillPath(kit::continuousRoundedRect(QRectF(rect()), radius_), fill);
    }

private:
    double radius_;
    double opacity_;
};

class IconTile : public QWidget {
public:
    IconTile(TourModel& model, QWidget* parent) : QWidget(parent), model_(model) {
        setFixedSize(40, 40);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const kit::Theme theme = kit::Theme::of(this);
        QColor tile = theme.accent();
        tile.setAlphaF(0.14);
        p.fillPath(kit::continuousRoundedRect(QRectF(rect()), 10), tile);
        const bool done = model_.isStepDone();
        const QString name =
            done ? QStringLiteral("checkmark.circle.fill") : qs(tour::symbol(model_.step()));
        const QColor tint = done ? theme.color(kit::ColorToken::Green) : theme.accent();
        kit::symbols::paint(p, QRectF(rect()).adjusted(9, 9, -9, -9), name, tint);
    }

private:
    TourModel& model_;
};

class ProgressBar : public QWidget {
public:
    ProgressBar(TourModel& model, QWidget* parent) : QWidget(parent), model_(model) {
        setFixedHeight(5);
    }
    double value() const { return tour::rawValue(model_.step()) / 10.0; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const kit::Theme theme = kit::Theme::of(this);
        const QRectF track(0, 0.5, width(), 4);
        p.fillPath(kit::capsule(track), theme.color(kit::ColorToken::Quaternary));
        if (value() > 0) {
            QRectF bar = track;
            bar.setWidth(track.width() * value());
            p.fillPath(kit::capsule(bar), theme.accent());
        }
    }

private:
    TourModel& model_;
};

void setColor(QWidget* widget, kit::ColorToken token) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, kit::Theme::of(widget).color(token));
    widget->setPalette(palette);
}

QPixmap symbolPixmap(const QWidget* widget, const QString& name, double points, QColor tint) {
    const double dpr = widget->devicePixelRatioF();
    QImage image = kit::symbols::image(name, points, tint, dpr);
    image.setDevicePixelRatio(dpr);
    return QPixmap::fromImage(image);
}

}  // namespace

TourView::TourView(TourModel& model, std::function<void()> grantTrust, QWidget* parent)
    : QWidget(parent), model_(model), grantTrust_(std::move(grantTrust)) {
    setObjectName(QStringLiteral("tourView"));
    setFixedSize(kWidth, kHeight);
    setAttribute(Qt::WA_TranslucentBackground);

    // The content sits on a layer of its own, so a change of step can fade it in without the
    // panel's background fading with it.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    content_ = new QWidget(this);
    outer->addWidget(content_);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(22, 28, 22, 22);
    column->setSpacing(14);

    auto* header = new QHBoxLayout();
    header->setSpacing(12);
    header->setAlignment(Qt::AlignTop);
    iconTile_ = new IconTile(model_, this);
    header->addWidget(iconTile_, 0, Qt::AlignTop);
    auto* heading = new QVBoxLayout();
    heading->setSpacing(3);
    progressLabel_ = new QLabel(this);
    progressLabel_->setObjectName(QStringLiteral("tourProgressLabel"));
    progressLabel_->setFont(kit::font(kit::TextStyle::Caption2));
    QFont progressFont = kit::font(kit::TextStyle::Caption2);
    progressFont.setWeight(QFont::DemiBold);
    progressLabel_->setFont(progressFont);
    titleLabel_ = new QLabel(this);
    titleLabel_->setObjectName(QStringLiteral("tourTitle"));
    QFont titleFont = kit::font(kit::TextStyle::Title3);
    titleFont.setWeight(QFont::Bold);
    titleLabel_->setFont(titleFont);
    heading->addWidget(progressLabel_);
    heading->addWidget(titleLabel_);
    header->addLayout(heading, 1);
    closeButton_ = new QToolButton(this);
    closeButton_->setObjectName(QStringLiteral("tourCloseButton"));
    closeButton_->setAutoRaise(true);
    closeButton_->setFocusPolicy(Qt::NoFocus);
    closeButton_->setToolTip(QStringLiteral("Close"));
    closeButton_->setFixedSize(22, 22);
    header->addWidget(closeButton_, 0, Qt::AlignTop);
    column->addLayout(header);

    cheatSheet_ = new QWidget(this);
    cheatSheet_->setObjectName(QStringLiteral("tourCheatSheet"));
    auto* grid = new QGridLayout(cheatSheet_);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(6);
    grid->setHorizontalSpacing(10);
    // Keys and texts in four columns sized to their content: the Linux key names are longer
    // than two equal halves of the panel leave room for.
    const auto& rows = tour::cheatSheet();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto* keys = new ChipLabel(5, cheatSheet_);
        keys->setFont(kit::font(10, kit::Weight::Semibold));
        // The longest pair of keys goes on two lines, so both columns of texts keep one line.
        QString keyText = qs(rows[i].keys);
        if (keyText.size() > 16) keyText.replace(QStringLiteral(" / "), QStringLiteral(" /\n"));
        keys->setText(keyText);
        keys->setContentsMargins(5, 2, 5, 2);
        keys->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        auto* what = new QLabel(qs(rows[i].what), cheatSheet_);
        what->setFont(kit::font(kit::TextStyle::Caption));
        what->setWordWrap(true);
        const int row = static_cast<int>(i / 2);
        const int col = static_cast<int>(i % 2) * 2;
        grid->addWidget(keys, row, col, Qt::AlignLeft);
        grid->addWidget(what, row, col + 1);
    }
    grid->setHorizontalSpacing(5);
    grid->setColumnMinimumWidth(2, 0);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    column->addWidget(cheatSheet_);

    bodyLabel_ = new QLabel(this);
    bodyLabel_->setObjectName(QStringLiteral("tourBody"));
    bodyLabel_->setWordWrap(true);
    bodyLabel_->setTextFormat(Qt::PlainText);
    column->addWidget(bodyLabel_);

    hintRow_ = new QWidget(this);
    auto* hint = new QHBoxLayout(hintRow_);
    hint->setContentsMargins(0, 0, 0, 0);
    hint->setSpacing(8);
    chip_ = new ChipLabel(7, hintRow_);
    chip_->setObjectName(QStringLiteral("tourKeyChip"));
    chip_->setFont(kit::font(15, kit::Weight::Semibold));
    chip_->setContentsMargins(10, 5, 10, 5);
    statusIcon_ = new QLabel(hintRow_);
    statusLabel_ = new QLabel(hintRow_);
    statusLabel_->setObjectName(QStringLiteral("tourStatusLabel"));
    statusLabel_->setTextFormat(Qt::PlainText);
    hint->addWidget(chip_);
    hint->addWidget(statusIcon_);
    hint->addWidget(statusLabel_, 1);
    column->addWidget(hintRow_);

    permissionRow_ = new RoundedBox(9, 0.5, this);
    auto* permission = new QHBoxLayout(permissionRow_);
    permission->setContentsMargins(10, 10, 10, 10);
    permission->setSpacing(10);
    permissionIcon_ = new QLabel(permissionRow_);
    permissionLabel_ = new QLabel(permissionRow_);
    permissionLabel_->setObjectName(QStringLiteral("tourPermissionStatus"));
    permissionLabel_->setFont(kit::font(kit::TextStyle::Callout));
    grantButton_ = new QPushButton(QStringLiteral("Grant\u2026"), permissionRow_);
    grantButton_->setObjectName(QStringLiteral("tourGrantButton"));
    grantButton_->setFocusPolicy(Qt::NoFocus);
    permission->addWidget(permissionIcon_);
    permission->addWidget(permissionLabel_, 1);
    permission->addWidget(grantButton_);
    column->addWidget(permissionRow_);

    column->addStretch(1);
    progressBar_ = new ProgressBar(model_, this);
    progressBar_->setObjectName(QStringLiteral("tourProgressBar"));
    column->addWidget(progressBar_);

    auto* footer = new QHBoxLayout();
    skipButton_ = new QPushButton(QStringLiteral("Skip tour"), this);
    skipButton_->setObjectName(QStringLiteral("tourSkipButton"));
    skipButton_->setFlat(true);
    skipButton_->setCursor(Qt::PointingHandCursor);
    skipButton_->setFont(kit::font(kit::TextStyle::Callout));
    mainButton_ = new QPushButton(this);
    mainButton_->setObjectName(QStringLiteral("tourMainButton"));
    mainButton_->setMinimumHeight(30);
    mainButton_->setMinimumWidth(120);
    // The panel never takes the keyboard, so no button is a default one: Return typed while
    // trying a step belongs to the user's app.
    for (QPushButton* button : {skipButton_, mainButton_}) button->setFocusPolicy(Qt::NoFocus);
    footer->addWidget(skipButton_);
    footer->addStretch(1);
    footer->addWidget(mainButton_);
    column->addLayout(footer);

    connect(closeButton_, &QToolButton::clicked, this, &TourView::closeRequested);
    connect(skipButton_, &QPushButton::clicked, this, [this] { model_.finish(); });
    // At done, advance() finishes the tour, which is what "Start using Quorvel" does.
    connect(mainButton_, &QPushButton::clicked, this, [this] { model_.advance(); });
    connect(grantButton_, &QPushButton::clicked, this, [this] {
        if (grantTrust_) grantTrust_();
    });
    connect(&model_, &TourModel::changed, this, &TourView::refresh);

    applyTheme();
    refresh();
}

QString TourView::progressText() const {
    return progressLabel_->text();
}
QString TourView::statusText() const {
    return statusLabel_->text();
}
QString TourView::mainButtonText() const {
    return mainButton_->text();
}
double TourView::progress() const {
    return static_cast<ProgressBar*>(progressBar_)->value();
}

void TourView::applyTheme() {
    // Standard widgets take the panel's palette by inheritance; only the labels drawn in a
    // secondary colour and the link carry colours of their own.
    const kit::Theme theme = kit::Theme::of(this);
    setColor(progressLabel_, kit::ColorToken::Secondary);
    setColor(bodyLabel_, kit::ColorToken::Secondary);
    QPalette link = skipButton_->palette();
    link.setColor(QPalette::ButtonText, theme.accent());
    skipButton_->setPalette(link);
    closeButton_->setIcon(QIcon(symbolPixmap(this, QStringLiteral("xmark.circle.fill"), 16,
                                             theme.color(kit::ColorToken::Tertiary))));
    closeButton_->setIconSize(QSize(16, 16));
}

void TourView::fadeInContent() {
    auto* effect = new QGraphicsOpacityEffect(content_);
    effect->setOpacity(0.35);
    content_->setGraphicsEffect(effect);
    QPointer<QGraphicsOpacityEffect> weak = effect;
    kit::animate(
        effect, kit::Curve::easeInOut(0.2), 0.35, 1.0,
        [weak](double value) {
            if (weak) weak->setOpacity(value);
        },
        [this, weak] {
            // Painting through an effect costs a layer: drop it once the fade is over.
            if (weak && content_->graphicsEffect() == weak) content_->setGraphicsEffect(nullptr);
        });
}

void TourView::refresh() {
    const kit::Theme theme = kit::Theme::of(this);
    const TourStep step = model_.step();
    if (shownStep_ && *shownStep_ != step && !kit::reduceMotion()) fadeInContent();
    shownStep_ = step;
    const int raw = tour::rawValue(step);
    const bool done = model_.isStepDone();

    progressLabel_->setText(
        QStringLiteral("Step %1 of %2").arg(raw + 1).arg(tour::kStepCount).toUpper());
    titleLabel_->setText(qs(tour::title(step)));
    cheatSheet_->setVisible(step == TourStep::shortcuts);
    bodyLabel_->setFont(
        kit::font(step == TourStep::shortcuts ? kit::TextStyle::Caption : kit::TextStyle::Callout));
    bodyLabel_->setText(qs(tour::body(step)));

    const auto shortcut = tour::shortcut(step);
    hintRow_->setVisible(shortcut.has_value());
    if (shortcut) {
        chip_->setText(qs(*shortcut));
        if (done) {
            QString text = QStringLiteral("Done");
            if (step == TourStep::copy && model_.lastCapturePreview()) {
                text = QStringLiteral("Captured \u201C") + qs(*model_.lastCapturePreview()) +
                       QStringLiteral("\u201D");
            }
            QFont font = kit::font(kit::TextStyle::Callout);
            font.setWeight(QFont::Medium);
            statusLabel_->setFont(font);
            statusLabel_->setText(text);
            setColor(statusLabel_, kit::ColorToken::Green);
            statusIcon_->setPixmap(symbolPixmap(this, QStringLiteral("checkmark"), 13,
                                                theme.color(kit::ColorToken::Green)));
            statusIcon_->show();
        } else {
            statusLabel_->setFont(kit::font(kit::TextStyle::Callout));
            statusLabel_->setText(QStringLiteral("Waiting for you to try it\u2026"));
            setColor(statusLabel_, kit::ColorToken::Tertiary);
            statusIcon_->hide();
        }
    }

    permissionRow_->setVisible(step == TourStep::permission);
    const bool granted = model_.accessibilityGranted();
    permissionIcon_->setPixmap(symbolPixmap(
        this, granted ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle.dashed"),
        16, theme.color(granted ? kit::ColorToken::Green : kit::ColorToken::Secondary)));
    permissionLabel_->setText(granted ? QStringLiteral("Auto-paste available")
                                      : QStringLiteral("Auto-paste not available in this session"));
    grantButton_->setVisible(!granted);

    skipButton_->setVisible(raw >= 1 && raw <= 9);
    QString main;
    if (step == TourStep::permission) {
        main = granted ? QStringLiteral("Continue") : QStringLiteral("Continue without it");
    } else if (step == TourStep::done) {
        main = QStringLiteral("Start using Quorvel");
    } else if (step == TourStep::shortcuts) {
        main = QStringLiteral("Continue");
    } else if (tour::isOptional(step)) {
        main = QStringLiteral("Skip this step");
    } else {
        main = QStringLiteral("I did it");
    }
    mainButton_->setText(main);
    update();
}

void TourView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const kit::Theme theme = kit::Theme::of(this);
    const QPainterPath shape =
        kit::continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12);
    p.fillPath(shape, theme.color(kit::ColorToken::WindowBackground));
    p.setPen(QPen(theme.color(kit::ColorToken::Separator), 1));
    p.drawPath(shape);
}

void TourView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    dragging_ = true;
    dragOffset_ = event->globalPosition().toPoint() - window()->frameGeometry().topLeft();
}

void TourView::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_ || !(event->buttons() & Qt::LeftButton)) return QWidget::mouseMoveEvent(event);
    window()->move(event->globalPosition().toPoint() - dragOffset_);
}

void TourView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange ||
        event->type() == QEvent::ParentChange) {
        // applyTheme sets palettes itself; only a change from outside is followed.
        if (!inThemeChange_) {
            inThemeChange_ = true;
            applyTheme();
            refresh();
            inThemeChange_ = false;
        }
    }
}

}  // namespace app
