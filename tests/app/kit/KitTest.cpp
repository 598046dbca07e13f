// The UI kit offscreen: theme and colour tokens, motion and Reduce Motion, shapes and shadows,
// text elision, symbols and floating panels.

#include <cstdlib>
#include <set>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTextBoundaryFinder>
#include <QVariantAnimation>

#include "app/kit/DesktopSettings.h"
#include "app/kit/FloatingPanel.h"
#include "app/kit/Motion.h"
#include "app/kit/Shapes.h"
#include "app/kit/Symbols.h"
#include "app/kit/TextLayout.h"
#include "app/kit/Theme.h"
#include "tests/support/QtEnvironment.h"

namespace {

[[maybe_unused]] auto* const kEnv = testsupport::addQtOffscreenEnvironment();

// Sets an environment variable for the scope of one test.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

int alphaAt(const QImage& img, int x, int y) {
    return qAlpha(img.pixel(x, y));
}

// --- theme ------------------------------------------------------------------------------------

TEST(Theme, AppearanceSettingTextsAreExactLowerCase) {
    struct Case {
        const char* text;
        kit::Appearance expected;
    };
    const Case cases[] = {
        {"light", kit::Appearance::Light},   {"dark", kit::Appearance::Dark},
        {"system", kit::Appearance::System}, {"Dark", kit::Appearance::System},
        {"", kit::Appearance::System},       {"sepia", kit::Appearance::System},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kit::appearanceFromString(QString::fromUtf8(c.text)), c.expected) << c.text;
    }
    EXPECT_FALSE(kit::windowAppearance(kit::Appearance::System).has_value());
    EXPECT_EQ(kit::windowAppearance(kit::Appearance::Dark), kit::Appearance::Dark);
}

TEST(Theme, SystemAppearanceFollowsDesktopSchemeAtEachRead) {
    {
        ScopedEnv scheme("QUORVEL_COLOR_SCHEME", "dark");
        EXPECT_TRUE(kit::resolvesDark(kit::Appearance::System));
        EXPECT_FALSE(kit::resolvesDark(kit::Appearance::Light));
    }
    {
        ScopedEnv scheme("QUORVEL_COLOR_SCHEME", "light");
        EXPECT_FALSE(kit::resolvesDark(kit::Appearance::System));
        EXPECT_TRUE(kit::resolvesDark(kit::Appearance::Dark));
    }
    ScopedEnv none("QUORVEL_COLOR_SCHEME", "no-preference");
    EXPECT_FALSE(kit::resolvesDark(kit::Appearance::System));
}

TEST(Theme, PortalSchemeValues) {
    EXPECT_EQ(kit::DesktopSettings::schemeFromPortalValue(0), kit::ColorScheme::NoPreference);
    EXPECT_EQ(kit::DesktopSettings::schemeFromPortalValue(1), kit::ColorScheme::Dark);
    EXPECT_EQ(kit::DesktopSettings::schemeFromPortalValue(2), kit::ColorScheme::Light);
    EXPECT_EQ(kit::DesktopSettings::schemeFromPortalValue(7), kit::ColorScheme::NoPreference);
}

TEST(Theme, TokensResolveAtPaintTimeInEachAppearance) {
    const kit::Theme light(false, Qt::blue), dark(true, Qt::blue);
    const kit::Color primary(kit::ColorToken::Primary);
    EXPECT_LT(light.resolve(primary).lightness(), 60);
    EXPECT_GT(dark.resolve(primary).lightness(), 200);
    // Secondary and tertiary labels fade from the primary, in both appearances.
    for (const auto& t : {light, dark}) {
        EXPECT_GT(t.resolve(primary).alpha(), t.resolve(kit::ColorToken::Secondary).alpha());
        EXPECT_GT(t.resolve(kit::ColorToken::Secondary).alpha(),
                  t.resolve(kit::ColorToken::Tertiary).alpha());
        EXPECT_GT(t.resolve(kit::ColorToken::Tertiary).alpha(),
                  t.resolve(kit::ColorToken::Quaternary).alpha());
    }
    // Opacity multiplies the token's own alpha; a fixed colour ignores the appearance.
    EXPECT_NEAR(light.resolve(primary.opacity(0.5)).alphaF(), light.resolve(primary).alphaF() * 0.5,
                0.01);
    EXPECT_EQ(light.resolve(kit::Color(kit::ColorToken::Orange, 0.16)).alpha(), 41);
    const kit::Color fixed = kit::Color::fixed(QColor(10, 20, 30));
    EXPECT_EQ(light.resolve(fixed), dark.resolve(fixed));
    EXPECT_EQ(light.resolve(fixed.opacity(0.5)).alpha(), 128);
    EXPECT_EQ(dark.resolve(kit::ColorToken::Accent), QColor(Qt::blue));
    EXPECT_NE(light.resolve(kit::ColorToken::CardBody), dark.resolve(kit::ColorToken::CardBody));
}

TEST(Theme, AccentNamesMatchExactlyElseTheDesktopAccent) {
    const auto& list = kit::accents();
    ASSERT_EQ(list.size(), 9u);
    EXPECT_EQ(list.front().name, "system");
    EXPECT_EQ(kit::accentColor("teal", false), kit::Theme(false, {}).color(kit::ColorToken::Teal));
    EXPECT_EQ(kit::accentColor("teal", true), kit::Theme(true, {}).color(kit::ColorToken::Teal));
    for (const char* other : {"system", "Teal", "TEAL", "", "mauve"}) {
        EXPECT_EQ(kit::accentColor(other, false), kit::systemAccent(false)) << other;
    }
    QStringList named;
    for (const auto& n : kit::namedColors()) named << n.name;
    EXPECT_EQ(named,
              QStringList({"orange", "red", "blue", "green", "purple", "pink", "teal", "indigo"}));
}

TEST(Theme, PanelWithOwnAppearanceOverridesTheApplication) {
    kit::applyAppearance(kit::Appearance::Light);
    kit::FloatingPanel panel(kit::PanelKind::Key);
    auto* child = new QWidget;
    panel.setContent(child);
    EXPECT_FALSE(kit::Theme::of(child).isDark());
    panel.setAppearance(kit::Appearance::Dark);
    EXPECT_TRUE(kit::Theme::of(child).isDark());
    EXPECT_TRUE(panel.theme().isDark());
    panel.setAppearance(std::nullopt);
    EXPECT_FALSE(kit::Theme::of(child).isDark());

    kit::applyAppearance(kit::Appearance::Dark);
    EXPECT_TRUE(kit::Theme::of(child).isDark());
    EXPECT_EQ(QApplication::palette().color(QPalette::Window),
              kit::Theme(true, {}).color(kit::ColorToken::WindowBackground));
    kit::applyAppearance(kit::Appearance::Light);
}

TEST(Theme, TextStylesSizeInLogicalPixels) {
    EXPECT_EQ(QFontInfo(kit::font(20)).pixelSize(), 20);
    EXPECT_EQ(QFontInfo(kit::font(kit::TextStyle::LargeTitle)).pixelSize(), 26);
    EXPECT_GT(kit::font(13, kit::Weight::Semibold).weight(), kit::font(13).weight());
    EXPECT_TRUE(
        QFontInfo(kit::font(12, kit::Weight::Regular, kit::Design::Monospaced)).fixedPitch());
    const QFont caps = kit::smallCaps(kit::font(12), 0.6);
    EXPECT_EQ(caps.capitalization(), QFont::SmallCaps);
    EXPECT_NEAR(caps.letterSpacing(), 0.6, 0.02);
}

// --- motion -----------------------------------------------------------------------------------

TEST(Motion, TimingCurvesRunFromZeroToOne) {
    for (const auto& c :
         {kit::Curve::linear(0.3), kit::Curve::easeIn(0.24), kit::Curve::easeOut(0.28),
          kit::Curve::easeInOut(0.5), kit::Curve::spring(0.3, 0.75)}) {
        EXPECT_DOUBLE_EQ(c.valueAt(0), 0);
        EXPECT_DOUBLE_EQ(c.valueAt(c.duration()), 1);
        EXPECT_DOUBLE_EQ(c.valueAt(c.duration() + 1), 1);
    }
    const auto out = kit::Curve::easeOut(1), in = kit::Curve::easeIn(1);
    EXPECT_GT(out.valueAt(0.5), 0.5);
    EXPECT_LT(in.valueAt(0.5), 0.5);
    double last = 0;
    for (int i = 1; i <= 100; ++i) {
        const double v = out.valueAt(i / 100.0);
        EXPECT_GE(v, last);
        last = v;
    }
}

TEST(Motion, SpringsOvershootOnlyBelowCriticalDamping) {
    auto peak = [](const kit::Curve& c) {
        double m = 0;
        for (double t = 0; t < c.duration(); t += 0.002) m = std::max(m, c.valueAt(t));
        return m;
    };
    EXPECT_GT(peak(kit::Curve::spring(0.18, 0.5)), 1.1);
    EXPECT_LE(peak(kit::Curve::spring(0.3, 1.0)), 1.0);
    // A stiffer (shorter) response settles sooner; every spring settles within a few seconds.
    EXPECT_LT(kit::Curve::spring(0.18, 0.7).duration(), kit::Curve::spring(0.35, 0.7).duration());
    EXPECT_LT(kit::Curve::spring(0.35, 0.8).duration(), 2.0);
    EXPECT_GT(kit::Curve::spring(0.35, 0.8).duration(), 0.2);
}

TEST(Motion, ReduceMotionIsReadAtEachUseAndMakesChangesImmediate) {
    QObject owner;
    std::vector<double> values;
    int done = 0;
    {
        ScopedEnv reduce("QUORVEL_REDUCE_MOTION", "1");
        EXPECT_TRUE(kit::reduceMotion());
        auto* anim = kit::animate(
            &owner, kit::motion::toastSlideIn(), 0, 12, [&](double v) { values.push_back(v); },
            [&] { ++done; });
        EXPECT_EQ(anim, nullptr);
        EXPECT_EQ(values, std::vector<double>{12});
        EXPECT_EQ(done, 1);
    }
    ScopedEnv normal("QUORVEL_REDUCE_MOTION", "0");
    EXPECT_FALSE(kit::reduceMotion());
    values.clear();
    auto* anim = kit::animate(
        &owner, kit::Curve::easeOut(0.05), 0, 12, [&](double v) { values.push_back(v); },
        [&] { ++done; });
    ASSERT_NE(anim, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return done == 2; }, 30000));
    ASSERT_FALSE(values.empty());
    EXPECT_DOUBLE_EQ(values.back(), 12);
}

TEST(Motion, AnimationEndsWithItsOwner) {
    ScopedEnv normal("QUORVEL_REDUCE_MOTION", "0");
    int calls = 0;
    QPointer<QVariantAnimation> anim;
    {
        QObject owner;
        anim = kit::animate(&owner, kit::Curve::linear(5), 0, 1, [&](double) { ++calls; });
        ASSERT_FALSE(anim.isNull());
    }
    EXPECT_TRUE(anim.isNull());
    const int before = calls;
    QTest::qWait(30);
    EXPECT_EQ(calls, before);
}

// --- shapes -----------------------------------------------------------------------------------

QImage render(const QSize& size, const std::function<void(QPainter&)>& draw) {
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    return img;
}

TEST(Shapes, ContinuousCornersStayInsideAndCutTheCorner) {
    const QRectF r(10, 10, 200, 80);
    const QPainterPath path = kit::continuousRoundedRect(r, 16);
    EXPECT_NEAR(path.boundingRect().left(), r.left(), 1e-9);
    EXPECT_NEAR(path.boundingRect().right(), r.right(), 1e-9);
    EXPECT_NEAR(path.boundingRect().bottom(), r.bottom(), 1e-9);
    EXPECT_TRUE(path.contains(r.center()));
    for (QPointF corner : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()}) {
        const QPointF in = corner + QPointF(corner.x() < r.center().x() ? 2 : -2,
                                            corner.y() < r.center().y() ? 2 : -2);
        EXPECT_FALSE(path.contains(in)) << in.x() << "," << in.y();
    }
    // Edges are straight away from the corners.
    EXPECT_TRUE(path.contains(QPointF(r.center().x(), r.top() + 0.5)));
    EXPECT_TRUE(path.contains(QPointF(r.left() + 0.5, r.center().y())));
    // The corner begins further along the edge than a circular arc of the same radius would:
    // where the arc would meet the edge (r from the corner), the edge is still curving away.
    EXPECT_FALSE(path.contains(QPointF(r.left() + 16, r.top() + 0.1)));
    QPainterPath circular;
    circular.addRoundedRect(r, 16, 16);
    EXPECT_TRUE(circular.contains(QPointF(r.left() + 16, r.top() + 0.1)));
    // Radius 0 is a plain rectangle; a huge radius is clamped to the shorter side.
    EXPECT_TRUE(kit::continuousRoundedRect(r, 0).contains(r.topLeft() + QPointF(0.5, 0.5)));
    const QPainterPath pill = kit::continuousRoundedRect(r, 1000);
    EXPECT_TRUE(pill.contains(r.center()));
    EXPECT_LE(pill.boundingRect().width(), r.width() + 1e-9);
    EXPECT_TRUE(kit::continuousRoundedRect(QRectF(), 10).isEmpty());
}

TEST(Shapes, InsideStrokeNeverPaintsOutsideTheShape) {
    const QRectF r(4, 4, 120, 60);
    const QImage img = render({128, 68}, [&](QPainter& p) {
        kit::strokeInside(p, kit::Shape::ContinuousRounded, r, 12, 1.5, Qt::black);
    });
    const QPainterPath shape = kit::continuousRoundedRect(r, 12);
    int inked = 0;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            if (alphaAt(img, x, y) == 0) continue;
            ++inked;
            // A pixel with ink overlaps the shape.
            EXPECT_TRUE(shape.intersects(QRectF(x - 0.25, y - 0.25, 1.5, 1.5)))
                << x << "," << y << " alpha " << alphaAt(img, x, y);
        }
    }
    EXPECT_GT(inked, 200);
    EXPECT_GT(alphaAt(img, 64, 4), 100);  // the top edge's first row carries the line
    EXPECT_EQ(alphaAt(img, 64, 34), 0);   // the inside stays empty
}

TEST(Shapes, ShadowsAreBlurredOncePerShapeAndSpread) {
    kit::clearShadowCache();
    const kit::ShadowSpec spec{20, QColor(0, 0, 0, 84), {0, 0}};
    const QImage a = kit::shadowImage({100, 50}, 12, spec);
    const QImage b = kit::shadowImage({100, 50}, 12, spec);
    EXPECT_EQ(kit::shadowCacheStats().renders, 1);
    EXPECT_EQ(a.cacheKey(), b.cacheKey());
    EXPECT_EQ(a.size(), QSize(140, 90));
    kit::shadowImage({100, 50}, 12, {20, QColor(0, 0, 0, 40), {0, 0}});
    EXPECT_EQ(kit::shadowCacheStats().renders, 2);

    EXPECT_NEAR(alphaAt(a, 70, 45), 84, 4);  // under the shape: the full shadow colour
    EXPECT_GT(alphaAt(a, 70, 15), 5);        // 5 px outside the top edge: the blur reaches out
    EXPECT_LT(alphaAt(a, 70, 15), 60);
    EXPECT_EQ(alphaAt(a, 0, 0), 0);  // the far corner of the padding: nothing
    // Painting the same shadow many times does not blur again.
    QImage target(300, 200, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&target);
    for (int i = 0; i < 50; ++i) kit::drawShadow(p, QRectF(50, 50, 100, 50), 12, spec);
    EXPECT_EQ(kit::shadowCacheStats().renders, 2);
}

TEST(Shapes, MaterialsFallBackToOpaqueWithoutCompositor) {
    for (bool dark : {false, true}) {
        const kit::Theme theme(dark, Qt::blue);
        for (auto m : {kit::Material::UltraThin, kit::Material::Thin, kit::Material::Regular,
                       kit::Material::Thick, kit::Material::HudDark}) {
            EXPECT_LT(kit::materialColor(m, theme, true).alpha(), 255);
            EXPECT_EQ(kit::materialColor(m, theme, false).alpha(), 255);
        }
    }
    // The HUD's glass is the same in both appearances.
    EXPECT_EQ(kit::materialColor(kit::Material::HudDark, kit::Theme(false, {}), true),
              kit::materialColor(kit::Material::HudDark, kit::Theme(true, {}), true));
    {
        ScopedEnv off("QUORVEL_COMPOSITOR", "0");
        EXPECT_FALSE(kit::translucencyAvailable());
    }
    ScopedEnv unset("QUORVEL_COMPOSITOR", nullptr);
    EXPECT_TRUE(kit::translucencyAvailable());  // offscreen keeps alpha
}

TEST(Shapes, GradientOfAColourEndsOnTheColour) {
    const QColor c(0, 122, 255, 200);
    const QLinearGradient g = kit::colorGradient(c, QRectF(0, 0, 10, 40));
    ASSERT_EQ(g.stops().size(), 2);
    EXPECT_EQ(g.stops().back().second, c);
    EXPECT_GT(g.stops().front().second.valueF(), c.valueF() - 1e-6);
    EXPECT_EQ(g.stops().front().second.alpha(), 200);
}

// --- text -------------------------------------------------------------------------------------

TEST(TextLayout, LinesAndElision) {
    const QFont f = kit::font(13);
    const QFontMetricsF fm(f);
    const QString longText =
        QStringLiteral("The quick brown fox jumps over the lazy dog again and again");
    const double w = fm.horizontalAdvance(QStringLiteral("The quick brown fox"));
    struct Case {
        const char* name;
        QString text;
        double width;
        int maxLines;
        int lines;
        bool elided;
    };
    const Case cases[] = {
        {"fits on one line", "Hello", 200, 1, 1, false},
        {"cut at one line", longText, w, 1, 1, true},
        {"wrapped then cut", longText, w, 2, 2, true},
        {"no limit wraps all", longText, w, 0, 4, false},
        {"line break under a limit of one", "first\nsecond", 200, 1, 1, true},
        {"line breaks kept without a limit", "a\n\nb", 200, 0, 3, false},
        {"exactly the limit", "a\nb", 200, 2, 2, false},
        {"empty text", "", 200, 1, 1, false},
        {"exactly its measured width", QStringLiteral("Pasted \u2014 2 left in stack"),
         fm.horizontalAdvance(QStringLiteral("Pasted \u2014 2 left in stack")), 1, 1, false},
    };
    for (const auto& c : cases) {
        const kit::TextBlock b = kit::layoutText(c.text, f, c.width, c.maxLines);
        EXPECT_EQ(b.lines.size(), c.lines) << c.name;
        EXPECT_EQ(b.elided, c.elided) << c.name;
        EXPECT_EQ(!b.lines.isEmpty() && b.lines.back().endsWith(QChar(0x2026)), c.elided) << c.name;
        for (const QString& l : b.lines)
            EXPECT_LE(fm.horizontalAdvance(l), c.width + 0.5) << c.name;
        EXPECT_NEAR(b.size.height(), b.lineHeight * c.lines, 1e-9) << c.name;
    }
    // Narrow letters still fill their lines, and a very long clip is cut after its first lines.
    const QString narrow(400, QLatin1Char('i'));
    const kit::TextBlock n = kit::layoutText(narrow, f, 120, 2);
    ASSERT_EQ(n.lines.size(), 2);
    EXPECT_GT(fm.horizontalAdvance(n.lines[0]), 120 - 2 * fm.horizontalAdvance(QLatin1Char('i')));
    EXPECT_GT(fm.horizontalAdvance(n.lines[1]), 120 - 3 * fm.horizontalAdvance(QLatin1Char('i')));
    QString huge;
    for (int i = 0; i < 4000; ++i) huge += QStringLiteral("word%1 ").arg(i);
    const kit::TextBlock h = kit::layoutText(huge, f, 200, 3);
    ASSERT_EQ(h.lines.size(), 3);
    EXPECT_TRUE(h.elided);
    EXPECT_TRUE(h.lines[0].startsWith(QLatin1String("word0 word1")));
    EXPECT_EQ(kit::layoutText("first\nsecond", f, 200, 1).lines.front(),
              QStringLiteral("first\u2026"));
    EXPECT_TRUE(kit::layoutText("abc", f, 0, 1).lines.isEmpty());
}

TEST(TextLayout, ElisionCutsBetweenGraphemesAndDropsTrailingSpace) {
    const QFont f = kit::font(13);
    const QString family =
        QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
    QString many;
    for (int i = 0; i < 12; ++i) many += family;
    const double w = QFontMetricsF(f).horizontalAdvance(many) / 3;
    const QString cut = kit::elideTail(many, f, w);
    ASSERT_TRUE(cut.endsWith(QChar(0x2026)));
    const QString kept = cut.chopped(1);
    EXPECT_TRUE(many.startsWith(kept));
    EXPECT_EQ(kept.size() % family.size(), 0) << "a family emoji was split";
    EXPECT_FALSE(kept.isEmpty());

    const QString spaced = QStringLiteral("word      more words follow here");
    const double w2 = QFontMetricsF(f).horizontalAdvance(QStringLiteral("word    "));
    EXPECT_EQ(kit::elideTail(spaced, f, w2), QStringLiteral("word\u2026"));
    // Forced elision of a text that fits still marks the cut.
    EXPECT_EQ(kit::elideTail(QStringLiteral("ok"), f, 200, true), QStringLiteral("ok\u2026"));
    EXPECT_EQ(kit::elideTail(QStringLiteral("ok"), f, 200), QStringLiteral("ok"));
}

// --- symbols ----------------------------------------------------------------------------------

// Every symbol name the program's views and messages use.
const char* const kUsedSymbols[] = {
    "doc.on.clipboard.fill",
    "doc.on.clipboard",
    "checkmark",
    "checkmark.circle.fill",
    "checkmark.seal.fill",
    "xmark.circle.fill",
    "folder",
    "folder.fill",
    "folder.badge.minus",
    "folder.badge.gearshape",
    "questionmark.folder",
    "questionmark",
    "questionmark.circle",
    "exclamationmark.triangle.fill",
    "text.viewfinder",
    "camera.viewfinder",
    "square.stack.3d.up",
    "square.stack.3d.up.slash",
    "square.stack.3d.forward.dottedline",
    "square.and.arrow.up",
    "square.and.arrow.down",
    "tray.and.arrow.down",
    "pause.circle.fill",
    "record.circle",
    "circle.fill",
    "circle.dashed",
    "lock.fill",
    "lock.open",
    "arrow.uturn.backward",
    "pin",
    "pin.fill",
    "menubar.arrow.up.rectangle",
    "hand.raised",
    "eye.slash",
    "text.insert",
    "text.badge.plus",
    "text.alignleft",
    "star.fill",
    "photo",
    "photo.fill",
    "line.3.horizontal.decrease.circle",
    "line.3.horizontal.decrease.circle.fill",
    "chevron.right",
    "magnifyingglass",
    "link",
    "timer",
    "trash",
    "bookmark",
    "icloud",
    "keyboard",
    "return",
    "command",
    "doc",
    "doc.fill",
};

int inkedPixels(const QImage& img) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += alphaAt(img, x, y) > 0;
    return n;
}

TEST(Symbols, EveryUsedNameYieldsAnImageFromTheThemeAndFromItsGlyph) {
    int fromTheme = 0;
    for (const char* name : kUsedSymbols) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(kit::symbols::isKnown(name));
        const QImage any = kit::symbols::image(name, 24, Qt::black);
        ASSERT_FALSE(any.isNull());
        EXPECT_EQ(any.size(), QSize(24, 24));
        EXPECT_GT(inkedPixels(any), 20);
        // The painted glyph stands in wherever the theme lacks an icon, so it must draw too.
        const QImage painted =
            kit::symbols::image(name, 24, Qt::black, 1.0, kit::symbols::Source::Painted);
        EXPECT_GT(inkedPixels(painted), 20);
        const QString themed = kit::symbols::resolvedThemeIcon(name);
        if (!themed.isEmpty()) {
            ++fromTheme;
            EXPECT_FALSE(kit::symbols::image(name, 24, Qt::black, 1.0, kit::symbols::Source::Theme)
                             .isNull());
        }
    }
    EXPECT_EQ(kit::symbols::names().size(), std::size(kUsedSymbols));
    // The installed icon theme serves most names.
    EXPECT_GT(fromTheme, 25);
}

TEST(Symbols, ImagesAreTintedAndScaled) {
    const QColor tint(255, 149, 0);
    const QImage img = kit::symbols::image("checkmark.circle.fill", 46, tint, 2.0);
    EXPECT_EQ(img.size(), QSize(92, 92));
    EXPECT_DOUBLE_EQ(img.devicePixelRatio(), 2.0);
    int opaque = 0;
    const QImage plain = img.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < plain.height(); ++y) {
        for (int x = 0; x < plain.width(); ++x) {
            const QRgb px = plain.pixel(x, y);
            if (qAlpha(px) < 250) continue;
            ++opaque;
            EXPECT_EQ(QColor(px).rgb(), tint.rgb());
        }
    }
    EXPECT_GT(opaque, 100);
    EXPECT_TRUE(kit::symbols::image("no.such.symbol", 24, tint).isNull());
    EXPECT_TRUE(kit::symbols::image("photo", 0, tint).isNull());
    EXPECT_FALSE(kit::symbols::icon("trash", Qt::black).isNull());
}

// --- floating panels --------------------------------------------------------------------------

TEST(FloatingPanel, KindsDecideFocusAndMouse) {
    struct Case {
        kit::PanelKind kind;
        bool acceptsFocus;
        bool passesClicks;
        kit::PanelLevel level;
    };
    const Case cases[] = {
        {kit::PanelKind::Key, true, false, kit::PanelLevel::PopUpMenu},
        {kit::PanelKind::NonKey, false, false, kit::PanelLevel::PopUpMenu},
        {kit::PanelKind::StatusPassive, false, true, kit::PanelLevel::Status},
        {kit::PanelKind::StatusClickable, false, false, kit::PanelLevel::Status},
    };
    for (const auto& c : cases) {
        kit::FloatingPanel panel(c.kind, kit::PanelLevel::PopUpMenu);
        const auto flags = panel.windowFlags();
        EXPECT_EQ(!flags.testFlag(Qt::WindowDoesNotAcceptFocus), c.acceptsFocus);
        EXPECT_EQ(flags.testFlag(Qt::WindowTransparentForInput), c.passesClicks);
        EXPECT_EQ(panel.testAttribute(Qt::WA_TransparentForMouseEvents), c.passesClicks);
        EXPECT_EQ(panel.testAttribute(Qt::WA_ShowWithoutActivating), !c.acceptsFocus);
        EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
        EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
        // Status kinds are always at status level, whatever was asked.
        EXPECT_EQ(panel.level(), c.level);
    }
}

TEST(FloatingPanel, DismissHidesOnceAndDropsThePanel) {
    QPointer<kit::FloatingPanel> panel = new kit::FloatingPanel(kit::PanelKind::Key);
    auto* edit = new QLineEdit;
    panel->setContent(edit);
    panel->setContentGeometry(QRect(100, 100, 300, 60));
    QSignalSpy spy(panel.data(), &kit::FloatingPanel::dismissed);
    panel->present();
    EXPECT_TRUE(panel->isVisible());
    panel->dismiss();
    panel->dismiss();
    EXPECT_EQ(spy.count(), 1);
    EXPECT_FALSE(panel->isVisible());
    // Shown again after a dismissal: nothing, a panel is built anew for each show.
    panel->present();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel.isNull(); }, 30000));

    // A close from outside ends the panel the same way.
    QPointer<kit::FloatingPanel> other = new kit::FloatingPanel(kit::PanelKind::NonKey);
    other->present();
    other->close();
    EXPECT_TRUE(other->isDismissed());
    EXPECT_TRUE(QTest::qWaitFor([&] { return other.isNull(); }, 30000));
}

TEST(FloatingPanel, ShadowMarginSurroundsTheContentOnlyWhenTranslucent) {
    kit::FloatingPanel panel(kit::PanelKind::StatusClickable);
    ASSERT_TRUE(panel.isTranslucent());
    auto* content = new QWidget;
    panel.setContent(content);
    panel.setCornerRadius(16);
    panel.setShadow(kit::ShadowSpec{18, QColor(0, 0, 0, 80), {0, 4}});
    panel.setContentGeometry(QRect(500, 600, 340, 74));
    EXPECT_EQ(panel.shadowMargin(), 22);
    EXPECT_EQ(panel.contentGeometry(), QRect(500, 600, 340, 74));
    EXPECT_EQ(panel.geometry(), QRect(478, 578, 384, 118));
    EXPECT_EQ(content->geometry(), QRect(22, 22, 340, 74));
    EXPECT_TRUE(panel.mask().isEmpty());

    ScopedEnv off("QUORVEL_COMPOSITOR", "0");
    kit::FloatingPanel opaque(kit::PanelKind::StatusClickable);
    EXPECT_FALSE(opaque.isTranslucent());
    opaque.setShadow(kit::ShadowSpec{18, QColor(0, 0, 0, 80), {0, 4}});
    opaque.setCornerRadius(16);
    opaque.setContentGeometry(QRect(500, 600, 340, 74));
    EXPECT_EQ(opaque.shadowMargin(), 0);
    EXPECT_EQ(opaque.geometry(), QRect(500, 600, 340, 74));
    // Masked to the rounded shape: the corner pixel is cut, the middle kept.
    EXPECT_FALSE(opaque.mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(opaque.mask().contains(QPoint(170, 37)));
}

}  // namespace
