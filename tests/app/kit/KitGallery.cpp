// The kit's gallery: renders its pieces offscreen into PNG files under the build folder
// (gallery/kit/) for a person to look at. Nothing here compares pixels; each test only checks
// that its picture was written.

#include <functional>

#include <gtest/gtest.h>
#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QWidget>

#include "app/kit/FloatingPanel.h"
#include "app/kit/Shapes.h"
#include "app/kit/Symbols.h"
#include "app/kit/TextLayout.h"
#include "app/kit/Theme.h"
#include "tests/support/Gallery.h"
#include "tests/support/QtEnvironment.h"

namespace {

[[maybe_unused]] auto* const kEnv = testsupport::addQtOffscreenEnvironment();

// A busy backdrop, so that translucency and shadows can be judged.
void paintBackdrop(QPainter& p, const QRectF& r) {
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, QColor(70, 130, 200));
    g.setColorAt(0.5, QColor(230, 180, 90));
    g.setColorAt(1, QColor(120, 200, 140));
    p.fillRect(r, g);
    p.setPen(QPen(QColor(255, 255, 255, 120), 2));
    for (double x = r.left() - r.height(); x < r.right(); x += 18) {
        p.drawLine(QPointF(x, r.bottom()), QPointF(x + r.height(), r.top()));
    }
}

bool save(const QImage& img, const QString& name) {
    return testsupport::saveToGallery(img, QStringLiteral("kit/") + name);
}

QImage sheet(int w, int h, const std::function<void(QPainter&)>& draw, double dpr = 2.0) {
    QImage img(static_cast<int>(w * dpr), static_cast<int>(h * dpr),
               QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    draw(p);
    return img;
}

void label(QPainter& p, const QPointF& at, const QString& text, const QColor& c, double size = 11) {
    p.setFont(kit::font(size));
    p.setPen(c);
    p.drawText(at, text);
}

TEST(KitGallery, Symbols) {
    const QStringList& names = kit::symbols::names();
    const int cols = 6, cellW = 185, cellH = 64;
    const int rows = static_cast<int>((names.size() + cols - 1) / cols);
    for (bool dark : {false, true}) {
        const kit::Theme theme(dark, kit::accentColor("blue", dark));
        const QImage img = sheet(cols * cellW, rows * cellH + 30, [&](QPainter& p) {
            p.fillRect(QRectF(0, 0, cols * cellW, rows * cellH + 30),
                       theme.color(kit::ColorToken::WindowBackground));
            label(p, {10, 20},
                  QStringLiteral(
                      "theme icon (left) and our painted glyph (right), accent and primary tints"),
                  theme.color(kit::ColorToken::Secondary));
            for (qsizetype i = 0; i < names.size(); ++i) {
                const double x = static_cast<double>(i % cols) * cellW,
                             y = 30 + static_cast<double>(i / cols) * cellH;
                const QString& n = names[i];
                const bool themed = !kit::symbols::resolvedThemeIcon(n).isEmpty();
                const QImage a = kit::symbols::image(n, 24, theme.accent(), 2.0);
                const QImage b = kit::symbols::image(n, 24, theme.color(kit::ColorToken::Primary),
                                                     2.0, kit::symbols::Source::Painted);
                p.drawImage(QPointF(x + 10, y + 6), a);
                p.drawImage(QPointF(x + 44, y + 6), b);
                if (!themed)
                    label(p, {x + 74, y + 22}, QStringLiteral("painted"),
                          theme.color(kit::ColorToken::Orange), 9);
                label(p, {x + 10, y + 48}, n, theme.color(kit::ColorToken::Primary), 9);
            }
        });
        EXPECT_TRUE(save(img, dark ? "symbols-dark" : "symbols-light"));
    }
}

TEST(KitGallery, ShapesShadowsAndMaterials) {
    const QImage img = sheet(900, 560, [](QPainter& p) {
        paintBackdrop(p, QRectF(0, 0, 900, 560));
        // Continuous corners against circular ones, outlined on white.
        p.fillRect(QRectF(20, 20, 420, 150), Qt::white);
        for (int i = 0; i < 3; ++i) {
            const double r = 12.0 + i * 12;
            const QRectF box(40 + i * 130, 40, 110, 110);
            p.setPen(QPen(QColor(255, 59, 48), 1));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(box, r, r);
            p.setPen(QPen(Qt::black, 1));
            p.drawPath(kit::continuousRoundedRect(box, r));
            label(p, {box.left(), box.bottom() + 14},
                  QStringLiteral("r %1: black ours, red circular").arg(r), Qt::black, 9);
        }
        // Cached shadows under cards.
        for (int i = 0; i < 3; ++i) {
            const QRectF card(480 + i * 135, 40, 110, 110);
            kit::drawShadow(p, card, 16, {8.0 + i * 8, QColor(0, 0, 0, 84), {0, i * 2.0}});
            p.fillPath(kit::continuousRoundedRect(card, 16),
                       kit::Theme(false, {}).color(kit::ColorToken::CardBody));
            kit::strokeInside(p, kit::Shape::ContinuousRounded, card, 16, 1, QColor(0, 0, 0, 20));
            label(p, {card.left() + 8, card.top() + 20}, QStringLiteral("blur %1").arg(8 + i * 8),
                  Qt::black);
        }
        // Materials, light then dark, translucent and opaque fallback.
        const kit::Material mats[] = {kit::Material::UltraThin, kit::Material::Thin,
                                      kit::Material::Regular, kit::Material::Thick,
                                      kit::Material::HudDark};
        const char* names[] = {"ultra-thin", "thin", "regular", "thick", "hud"};
        for (int row = 0; row < 4; ++row) {
            const bool dark = row >= 2;
            const bool translucent = row % 2 == 0;
            const kit::Theme theme(dark, Qt::blue);
            for (int i = 0; i < 5; ++i) {
                const QRectF box(20 + i * 175, 200 + row * 70, 160, 56);
                kit::paintMaterial(p, kit::continuousRoundedRect(box, 14), mats[i], theme,
                                   translucent);
                kit::strokeInside(p, kit::Shape::ContinuousRounded, box, 14, 1,
                                  QColor(255, 255, 255, 38));
                const QColor text =
                    i == 4 ? QColor(Qt::white) : theme.color(kit::ColorToken::Primary);
                label(p, {box.left() + 12, box.top() + 24}, QString::fromUtf8(names[i]), text, 12);
                label(p, {box.left() + 12, box.top() + 42},
                      QStringLiteral("%1, %2").arg(dark ? "dark" : "light",
                                                   translucent ? "translucent" : "opaque"),
                      i == 4 ? QColor(255, 255, 255, 170) : theme.color(kit::ColorToken::Secondary),
                      10);
            }
        }
        // Gradients of the eight named colours, as capsules.
        for (size_t i = 0; i < kit::namedColors().size(); ++i) {
            const QRectF box(20 + static_cast<double>(i) * 110, 490, 96, 30);
            const QColor c = kit::Theme(false, {}).resolve(kit::namedColors()[i].color);
            p.fillPath(kit::capsule(box), kit::colorGradient(c, box));
            label(p, {box.left() + 14, box.top() + 20}, kit::namedColors()[i].name, Qt::white, 12);
        }
    });
    EXPECT_TRUE(save(img, "shapes"));
}

TEST(KitGallery, ThemeAndText) {
    for (bool dark : {false, true}) {
        const kit::Theme theme(dark, kit::accentColor("system", dark));
        const QImage img = sheet(760, 540, [&](QPainter& p) {
            p.fillRect(QRectF(0, 0, 760, 540), theme.color(kit::ColorToken::WindowBackground));
            const kit::ColorToken labels[] = {kit::ColorToken::Primary, kit::ColorToken::Secondary,
                                              kit::ColorToken::Tertiary,
                                              kit::ColorToken::Quaternary};
            const char* labelNames[] = {"primary", "secondary", "tertiary", "quaternary"};
            for (int i = 0; i < 4; ++i) {
                p.setFont(kit::font(13, kit::Weight::Semibold));
                p.setPen(theme.color(labels[i]));
                p.drawText(QPointF(20, 30 + i * 22),
                           QStringLiteral("%1 label Aa 0123").arg(labelNames[i]));
            }
            // Accent choices and standard colours.
            for (size_t i = 0; i < kit::accents().size(); ++i) {
                const QRectF dot(20 + static_cast<double>(i) * 80, 130, 24, 24);
                p.setPen(Qt::NoPen);
                p.setBrush(kit::accentColor(kit::accents()[i].name, dark));
                p.drawEllipse(dot);
                label(p, {dot.left(), dot.bottom() + 14}, kit::accents()[i].name,
                      theme.color(kit::ColorToken::Secondary), 10);
            }
            // Text styles.
            struct S {
                kit::TextStyle style;
                const char* name;
            };
            const S styles[] = {{kit::TextStyle::LargeTitle, "large title"},
                                {kit::TextStyle::Title2, "title 2"},
                                {kit::TextStyle::Title3, "title 3"},
                                {kit::TextStyle::Headline, "headline"},
                                {kit::TextStyle::Body, "body"},
                                {kit::TextStyle::Callout, "callout"},
                                {kit::TextStyle::Caption, "caption"},
                                {kit::TextStyle::Caption2, "caption 2"}};
            double y = 200;
            for (const auto& s : styles) {
                p.setFont(kit::font(s.style));
                p.setPen(theme.color(kit::ColorToken::Primary));
                p.drawText(QPointF(20, y),
                           QString::fromUtf8(s.name) + QStringLiteral(" — Quorvel"));
                y += QFontMetricsF(p.font()).lineSpacing() + 4;
            }
            p.setFont(kit::smallCaps(kit::font(12, kit::Weight::Semibold), 0.6));
            p.setPen(theme.accent());
            p.drawText(QPointF(20, y + 6), QStringLiteral("Small Capitals Chip"));
            p.setFont(kit::font(12, kit::Weight::Medium, kit::Design::Monospaced));
            p.setPen(theme.color(kit::ColorToken::Secondary));
            p.drawText(QPointF(220, y + 6), QStringLiteral("#FF9500 monospaced"));

            // Elision: the same text at three widths and line limits.
            const QString text = QStringLiteral(
                "Copied text from a long line that will not fit, with a second line\nand a third "
                "line after a break");
            const double widths[] = {300, 200, 140};
            for (int i = 0; i < 3; ++i) {
                const QRectF box(420, 200 + i * 100, widths[i], 70);
                p.setPen(QPen(theme.color(kit::ColorToken::Separator), 1));
                p.setBrush(Qt::NoBrush);
                p.drawRect(box);
                p.setFont(kit::font(12));
                p.setPen(theme.color(kit::ColorToken::Primary));
                const kit::TextBlock block = kit::layoutText(text, p.font(), widths[i], i + 1);
                kit::drawText(p, block, box.topLeft() + QPointF(0, 2), widths[i]);
                label(p, {box.left(), box.bottom() + 12},
                      QStringLiteral("%1 pt, %2 line(s)").arg(widths[i]).arg(i + 1),
                      theme.color(kit::ColorToken::Tertiary), 9);
            }
        });
        EXPECT_TRUE(save(img, dark ? "theme-dark" : "theme-light"));
    }
}

// A capsule line of a symbol and one line of text on the dark glass, painted by its own widget.
class CapsuleLine : public QWidget {
public:
    CapsuleLine(QString symbol, QString text)
        : symbol_(std::move(symbol)), text_(std::move(text)) {}
    QSize sizeHint() const override {
        const QFontMetricsF fm(kit::font(14, kit::Weight::Medium));
        return QSize(static_cast<int>(18 + 17 + 8 + fm.horizontalAdvance(text_) + 18 + 1),
                     12 + 20 + 12);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto* panel = qobject_cast<kit::FloatingPanel*>(window());
        const bool translucent = panel ? panel->isTranslucent() : true;
        kit::paintMaterial(p, kit::continuousRoundedRect(QRectF(rect()), 12),
                           kit::Material::HudDark, kit::Theme::of(this), translucent);
        kit::symbols::paint(p, QRectF(18, (height() - 17) / 2.0, 17, 17), symbol_, Qt::white);
        p.setFont(kit::font(14, kit::Weight::Medium));
        p.setPen(Qt::white);
        const double x = 18 + 17 + 8;
        const kit::TextBlock b = kit::layoutText(text_, p.font(), width() - x - 18, 1);
        kit::drawText(p, b, QPointF(x, (height() - b.size.height()) / 2), width() - x - 18);
    }

private:
    QString symbol_;
    QString text_;
};

TEST(KitGallery, PanelsOverABackdrop) {
    // A status panel with a shadow and a capsule, grabbed as the window it is.
    kit::FloatingPanel panel(kit::PanelKind::StatusPassive);
    auto* line = new CapsuleLine(QStringLiteral("checkmark.circle.fill"), QStringLiteral("Copied"));
    panel.setContent(line);
    panel.setCornerRadius(12);
    panel.setShadow(kit::ShadowSpec{16, QColor(0, 0, 0, 90), {0, 3}});
    panel.setContentGeometry(QRect(QPoint(100, 100), line->sizeHint()));
    const QPixmap grabbed = panel.grab();
    const QImage img = sheet(420, 220, [&](QPainter& p) {
        paintBackdrop(p, QRectF(0, 0, 420, 220));
        p.drawPixmap(QPointF(30, 30), grabbed);
        kit::FloatingPanel second(kit::PanelKind::StatusPassive);
        auto* other = new CapsuleLine(QStringLiteral("square.stack.3d.up"),
                                      QStringLiteral("Pasted — 2 left in stack"));
        second.setContent(other);
        second.setCornerRadius(12);
        second.setContentGeometry(QRect(QPoint(0, 0), other->sizeHint()));
        p.drawPixmap(QPointF(46, 140), second.grab());
    });
    EXPECT_TRUE(save(img, "panels"));
}

}  // namespace
