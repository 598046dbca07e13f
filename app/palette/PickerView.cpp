#include "app/palette/PickerView.h"

#include <QFontMetricsF>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "app/kit/Motion.h"
#include "app/kit/Shapes.h"
#include "app/kit/Symbols.h"
#include "app/kit/TextLayout.h"
#include "app/palette/PaletteOverlays.h"
#include "app/palette/PaletteTexts.h"
#include "app/palette/PickerModel.h"
#include "app/settings/AppSettings.h"

namespace app {
namespace {

QString q(const std::string& s) {
    return QString::fromStdString(s);
}
double advance(const QFont& font, const QString& text) {
    return QFontMetricsF(font).horizontalAdvance(text);
}

constexpr double kFieldWidth = 150;
constexpr double kControlHeight = 26;

QFont chipFont(bool active) {
    return kit::font(13, active ? kit::Weight::Semibold : kit::Weight::Regular);
}

}  // namespace

PickerView::PickerView(Services services, CardStrip::Actions actions, QWidget* parent)
    : QWidget(parent),
      services_(services),
      field_(new QLineEdit(this)),
      strip_(new CardStrip(services.model, services.scheduler, services.clock, std::move(actions),
                           this)) {
    setObjectName(QStringLiteral("pickerView"));
    setAttribute(Qt::WA_TranslucentBackground);
    field_->setObjectName(QStringLiteral("searchLineEdit"));
    field_->setPlaceholderText(QString::fromUtf8(palettetexts::kSearchPlaceholder));
    field_->setFrame(false);
    field_->setFont(kit::font(14));
    field_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    PickerModel& model = services_.model;
    field_->setText(q(model.searchText()));
    connect(field_, &QLineEdit::textEdited, this,
            [&model](const QString& text) { model.setSearchText(text.toStdString()); });
    connect(&model, &PickerModel::searchTextChanged, this, [this] {
        const QString text = q(services_.model.searchText());
        if (field_->text() != text) field_->setText(text);
        field_->setGeometry(topBar().field.toRect());
        update();
    });
    for (auto signal :
         {&PickerModel::filterChanged, &PickerModel::typeFilterChanged,
          &PickerModel::catalogChanged, &PickerModel::topTagChanged, &PickerModel::itemsChanged}) {
        connect(&model, signal, this, [this] {
            // The row moves with the chips and the Clear pill.
            field_->setGeometry(topBar().field.toRect());
            update();
        });
    }
    connect(&model, &PickerModel::explorerOpenChanged, this, [this] {
        field_->setGeometry(topBar().field.toRect());
        syncOverlays();
    });
    connect(&model, &PickerModel::previewOpenChanged, this, [this] { syncOverlays(); });
    connect(&model, &PickerModel::cheatSheetOpenChanged, this, [this] { syncOverlays(); });
    connect(&model, &PickerModel::selectedIndexChanged, this, [this] { syncOverlays(); });
    connect(&model, &PickerModel::itemsChanged, this, [this] { syncOverlays(); });
    resize(800, kHeight);
    layoutChildren();
    syncOverlays();
}

PickerView::~PickerView() = default;

void PickerView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutChildren();
}

void PickerView::layoutChildren() {
    const TopBar bar = topBar();
    field_->setGeometry(bar.field.toRect());
    strip_->setGeometry(0, kTopBarHeight, width(), kHeight - kTopBarHeight - kHintBarHeight);
    if (explorer_) explorer_->relayout();
    if (preview_) preview_->setGeometry(rect());
    if (cheatSheet_) cheatSheet_->setGeometry(rect());
}

void PickerView::syncOverlays() {
    PickerModel& model = services_.model;
    if (model.explorerOpen() && !explorer_) {
        explorer_ = new ExplorerPopover(model, this);
        explorer_->show();
        explorer_->appear(kit::motion::explorer().duration(), -8);
        explorer_->searchField()->setFocus(Qt::OtherFocusReason);
    } else if (!model.explorerOpen() && explorer_) {
        explorer_->deleteLater();
        explorer_->hide();
        explorer_ = nullptr;
        // The keyboard goes back to the search field; Qt would pick the next widget.
        field_->setFocus(Qt::OtherFocusReason);
    }
    const std::optional<core::ClipItem> focused = model.selectedItem();
    if (model.previewOpen() && focused) {
        if (!preview_) {
            preview_ = new PreviewOverlay([&model] { model.setPreviewOpen(false); }, this);
            preview_->setGeometry(rect());
            preview_->show();
            preview_->appear(kit::motion::overlay().duration());
        }
        preview_->setItem(*focused);
    } else if (preview_) {
        preview_->deleteLater();
        preview_->hide();
        preview_ = nullptr;
    }
    if (model.cheatSheetOpen() && !cheatSheet_) {
        cheatSheet_ = new CheatSheetOverlay([&model] { model.setCheatSheetOpen(false); }, this);
        cheatSheet_->setGeometry(rect());
        cheatSheet_->show();
        cheatSheet_->appear(kit::motion::overlay().duration());
    } else if (!model.cheatSheetOpen() && cheatSheet_) {
        cheatSheet_->deleteLater();
        cheatSheet_->hide();
        cheatSheet_ = nullptr;
    }
    if (explorer_) explorer_->raise();
    if (preview_) preview_->raise();
    if (cheatSheet_) cheatSheet_->raise();
    update();
}

PickerView::TopBar PickerView::topBar() const {
    const PickerModel& model = services_.model;
    TopBar bar;
    const double top = 12;
    const double mid = top + 14;
    const auto row = [&](double w) {
        return QRectF(0, mid - kControlHeight / 2, w, kControlHeight);
    };

    // The row of controls, centred in the band.
    const double searchWidth = 14 + 6 + kFieldWidth;
    std::vector<TopBar::Chip> chips;
    double total = searchWidth;
    for (const PickerFilter& filter : model.chips()) {
        TopBar::Chip chip;
        chip.filter = filter;
        chip.active = filter == model.filter();
        chip.isTopTag = model.topTag() && filter.which() == PickerFilter::Case::tag &&
                        filter.name() == *model.topTag();
        const bool clearable = chip.active && filter.which() != PickerFilter::Case::clipboard;
        double w = 10 + 8 + 6 + advance(chipFont(chip.active), q(filter.label())) + 10;
        if (clearable) w += 6 + 11;
        chip.rect = row(w);
        if (clearable) chip.clear = QRectF(0, 0, 11, 11);
        total += 14 + w;
        chips.push_back(chip);
    }
    const QFont filterFont =
        kit::font(13, model.explorerOpen() ? kit::Weight::Semibold : kit::Weight::Regular);
    const double filterWidth = 10 + 14 + 5 + advance(filterFont, QStringLiteral("Filter")) + 5 +
                               advance(kit::font(kit::TextStyle::Caption2),
                                       QString::fromUtf8(palettetexts::kFilterShortcut)) +
                               10;
    total += 14 + filterWidth;

    // The right-hand overlay, from the right edge inwards.
    double right = width() - 20;
    const QFont caption = kit::font(kit::TextStyle::Caption);
    const QString count = QString::number(model.items().size());
    const double countWidth = advance(kit::monospacedDigits(caption), count);
    bar.count = QRectF(right - countWidth, mid - 8, countWidth, 16);
    right -= countWidth + 10;
    const bool showClear = !(model.filter() == PickerFilter::clipboard() && !model.typeFilter() &&
                             model.searchText().empty());
    if (showClear) {
        const double w = 8 + 12 + 4 + advance(caption, QStringLiteral("Clear")) + 8;
        bar.clearPill = QRectF(right - w, mid - 11, w, 22);
        right -= w + 10;
    }
    const double typeWidth = 3 + 6 * 26 + 5 * 2 + 3;
    bar.typeBar = QRectF(right - typeWidth, mid - 13, typeWidth, 26);
    for (int i = 0; i < 6; ++i)
        bar.typeIcons.push_back(QRectF(bar.typeBar.left() + 3 + i * 28, mid - 11, 26, 22));
    // Centred in the band while that leaves the right-hand overlay free; else as far left as
    // it takes to stay clear of it, and where even that does not do, the overlay covers the
    // row's end (it is painted cut off there and the overlay takes the clicks).
    double x = std::max(20.0, std::min((width() - total) / 2, bar.typeBar.left() - 14 - total));
    bar.searchIcon = QRectF(x, mid - 8, 14, 16);
    bar.field = QRectF(x + 20, mid - 10, kFieldWidth, 20);
    x += searchWidth + 14;
    for (TopBar::Chip& chip : chips) {
        chip.rect.moveLeft(x);
        if (chip.clear) chip.clear->moveTopLeft(QPointF(chip.rect.right() - 10 - 11, mid - 5.5));
        x += chip.rect.width() + 14;
    }
    bar.chips = std::move(chips);
    bar.filterButton = row(filterWidth);
    bar.filterButton.moveLeft(x);

    return bar;
}

std::vector<std::string> PickerView::shownHints() const {
    const QFont caption = kit::font(kit::TextStyle::Caption);
    double available = width() - 40;
    if (services_.settings.capturePaused())
        available -=
            12 + 14 + 4 + advance(caption, QString::fromUtf8(palettetexts::kCapturePaused));
    std::vector<double> widths;
    for (const std::string& hint : palettetexts::hints())
        widths.push_back(advance(caption, q(hint)));
    const int n = palettetexts::hintsThatFit(widths, available, 12);
    return {palettetexts::hints().begin(), palettetexts::hints().begin() + n};
}

void PickerView::paintTopBar(QPainter& p, const TopBar& bar) {
    const PickerModel& model = services_.model;
    const kit::Theme theme = kit::Theme::of(this);
    const QColor secondary = theme.color(kit::ColorToken::Secondary);
    const QColor quaternary = theme.color(kit::ColorToken::Quaternary);
    kit::symbols::paint(p, bar.searchIcon, QStringLiteral("magnifyingglass"), secondary);
    p.save();
    p.setClipRect(QRectF(0, 0, bar.typeBar.left() - 6, kTopBarHeight));

    for (const TopBar::Chip& chip : bar.chips) {
        if (chip.active) {
            p.setPen(Qt::NoPen);
            p.setBrush(quaternary);
            p.drawPath(kit::capsule(chip.rect));
        }
        const QColor color = theme.resolve(chip.filter.color());
        double x = chip.rect.left() + 10;
        const double cy = chip.rect.center().y();
        if (chip.isTopTag) {
            kit::symbols::paint(p, QRectF(x - 1, cy - 5, 10, 10), QStringLiteral("star.fill"),
                                color);
        } else {
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawEllipse(QRectF(x, cy - 4, 8, 8));
        }
        x += 8 + 6;
        const QFont font = chipFont(chip.active);
        p.setFont(font);
        p.setPen(theme.color(kit::ColorToken::Primary));
        const QString label = q(chip.filter.label());
        p.drawText(QRectF(x, chip.rect.top(), advance(font, label) + 1, chip.rect.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, label);
        if (chip.clear)
            kit::symbols::paint(p, *chip.clear, QStringLiteral("xmark.circle.fill"), secondary);
    }

    // Filter button.
    const bool open = model.explorerOpen();
    if (open) {
        p.setPen(Qt::NoPen);
        p.setBrush(quaternary);
        p.drawPath(kit::capsule(bar.filterButton));
    }
    double x = bar.filterButton.left() + 10;
    const double cy = bar.filterButton.center().y();
    kit::symbols::paint(p, QRectF(x, cy - 7, 14, 14),
                        open ? QStringLiteral("line.3.horizontal.decrease.circle.fill")
                             : QStringLiteral("line.3.horizontal.decrease.circle"),
                        theme.color(kit::ColorToken::Primary));
    x += 14 + 5;
    const QFont filterFont = kit::font(13, open ? kit::Weight::Semibold : kit::Weight::Regular);
    p.setFont(filterFont);
    p.setPen(theme.color(kit::ColorToken::Primary));
    p.drawText(QRectF(x, bar.filterButton.top(), 60, bar.filterButton.height()),
               Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Filter"));
    x += advance(filterFont, QStringLiteral("Filter")) + 5;
    p.setFont(kit::font(kit::TextStyle::Caption2));
    p.setPen(theme.color(kit::ColorToken::Tertiary));
    p.drawText(QRectF(x, bar.filterButton.top(), 60, bar.filterButton.height()),
               Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8(palettetexts::kFilterShortcut));
    p.restore();

    // Type icons.
    QColor barFill = quaternary;
    barFill.setAlphaF(barFill.alphaF() * 0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(barFill);
    p.drawPath(kit::continuousRoundedRect(bar.typeBar, 8));
    for (int i = 0; i < 6; ++i) {
        const ContentType type = kAllContentTypes[static_cast<std::size_t>(i)];
        const bool selected = model.typeFilter() == type;
        const QRectF r = bar.typeIcons[static_cast<std::size_t>(i)];
        if (selected) {
            QColor c = theme.accent();
            c.setAlphaF(0.18);
            p.setBrush(c);
            p.drawPath(kit::continuousRoundedRect(r, 6));
        }
        kit::symbols::paint(p, QRectF(r.center().x() - 7, r.center().y() - 7, 14, 14),
                            QString::fromLatin1(palettetexts::contentTypeSymbol(type)),
                            selected ? theme.accent() : secondary);
    }

    const QFont caption = kit::font(kit::TextStyle::Caption);
    if (bar.clearPill) {
        p.setPen(Qt::NoPen);
        p.setBrush(quaternary);
        p.drawPath(kit::capsule(*bar.clearPill));
        kit::symbols::paint(
            p, QRectF(bar.clearPill->left() + 8, bar.clearPill->center().y() - 6, 12, 12),
            QStringLiteral("xmark.circle.fill"), secondary);
        p.setFont(caption);
        p.setPen(secondary);
        p.drawText(bar.clearPill->adjusted(8 + 12 + 4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Clear"));
    }
    p.setFont(kit::monospacedDigits(caption));
    p.setPen(theme.color(kit::ColorToken::Tertiary));
    p.drawText(bar.count.adjusted(0, 0, 1, 0), Qt::AlignRight | Qt::AlignVCenter,
               QString::number(model.items().size()));
}

void PickerView::paintHintBar(QPainter& p) {
    const kit::Theme theme = kit::Theme::of(this);
    const QFont caption = kit::font(kit::TextStyle::Caption);
    const QRectF band(20, kHeight - kHintBarHeight + 8, width() - 40, 16);
    p.setFont(caption);
    p.setPen(theme.color(kit::ColorToken::Tertiary));
    double x = band.left();
    for (const std::string& hint : shownHints()) {
        const QString text = q(hint);
        const double w = advance(caption, text);
        p.drawText(QRectF(x, band.top(), w + 1, band.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   text);
        x += w + 12;
    }
    if (services_.settings.capturePaused()) {
        const QString text = QString::fromUtf8(palettetexts::kCapturePaused);
        const QColor orange = theme.color(kit::ColorToken::Orange);
        const double w = advance(caption, text);
        p.setPen(orange);
        p.drawText(QRectF(band.right() - w, band.top(), w + 1, band.height()),
                   Qt::AlignRight | Qt::AlignVCenter, text);
        kit::symbols::paint(p, QRectF(band.right() - w - 4 - 13, band.top() + 1.5, 13, 13),
                            QStringLiteral("pause.circle.fill"), orange);
    }
}

void PickerView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const kit::Theme theme = kit::Theme::of(this);
    const QRectF all = QRectF(rect());
    const QPainterPath shape = kit::continuousRoundedRect(all, kCornerRadius);
    kit::paintMaterial(p, shape, kit::Material::UltraThin, theme, kit::translucencyAvailable());
    kit::strokeInside(p, kit::Shape::ContinuousRounded, all, kCornerRadius, 1,
                      QColor(255, 255, 255, 31));
    paintTopBar(p, topBar());
    paintHintBar(p);
}

void PickerView::mousePressEvent(QMouseEvent* event) {
    PickerModel& model = services_.model;
    const QPointF at = event->position();
    if (event->button() != Qt::LeftButton || at.y() > kTopBarHeight) return;
    const TopBar bar = topBar();
    // The right-hand overlay lies over the row: it takes clicks first.
    for (int i = 0; i < 6; ++i) {
        if (!bar.typeIcons[static_cast<std::size_t>(i)].contains(at)) continue;
        const ContentType type = kAllContentTypes[static_cast<std::size_t>(i)];
        model.setTypeFilter(model.typeFilter() == type ? std::nullopt
                                                       : std::optional<ContentType>(type));
        model.refresh();
        return;
    }
    if (bar.clearPill && bar.clearPill->contains(at)) {
        model.setSearchText("");
        model.setTypeFilter(std::nullopt);
        model.refresh();
        model.setFilter(PickerFilter::clipboard());
        model.refresh();
        return;
    }
    if (bar.typeBar.contains(at) || bar.count.contains(at)) return;
    for (const TopBar::Chip& chip : bar.chips) {
        if (chip.clear && chip.clear->adjusted(-3, -3, 3, 3).contains(at)) {
            model.setFilter(PickerFilter::clipboard());
            model.refresh();
            return;
        }
        if (chip.rect.contains(at)) {
            PickerModel::recordRecent(chip.filter, services_.defaults);
            model.setFilter(chip.filter);
            model.refresh();
            return;
        }
    }
    if (bar.filterButton.contains(at)) {
        model.setExplorerOpen(!model.explorerOpen());
        return;
    }
    field_->setFocus(Qt::MouseFocusReason);
}

}  // namespace app
