// The UI kit's drawing costs, offscreen, as the palette pays them for its first frame:
// - a card shadow from the cache, and blurred anew (the cache's reason to exist);
// - a symbol image from the cache, and rendered anew from the icon theme or our glyph;
// - a card's preview text laid out to four lines with elision;
// - sixty cards painted (shadow, body, inside stroke, header symbol, title and preview), against
//   the palette's budget of 50 ms from hot key to first painted frame.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "app/kit/Shapes.h"
#include "app/kit/Symbols.h"
#include "app/kit/TextLayout.h"
#include "app/kit/Theme.h"

namespace {

const kit::ShadowSpec kCardShadow{12, QColor(0, 0, 0, 60), {0, 2}};
const QString kPreview = QStringLiteral(
    "Meeting notes: café at 10:30, résumé attached; 日本語のテキスト and a long line that goes on "
    "to fill more than the four lines a card shows, https://example.org/path?q=1 and more words");

void BM_ShadowCached(benchmark::State& state) {
    QImage target(400, 300, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&target);
    kit::drawShadow(p, QRectF(40, 40, 180, 200), 14, kCardShadow);
    for (auto _ : state) kit::drawShadow(p, QRectF(40, 40, 180, 200), 14, kCardShadow);
}
BENCHMARK(BM_ShadowCached);

void BM_ShadowBlurredAnew(benchmark::State& state) {
    for (auto _ : state) {
        kit::clearShadowCache();
        benchmark::DoNotOptimize(kit::shadowImage({180, 200}, 14, kCardShadow));
    }
}
BENCHMARK(BM_ShadowBlurredAnew);

void BM_SymbolCached(benchmark::State& state) {
    kit::symbols::image("doc.on.clipboard.fill", 19, Qt::blue);
    for (auto _ : state)
        benchmark::DoNotOptimize(kit::symbols::image("doc.on.clipboard.fill", 19, Qt::blue));
}
BENCHMARK(BM_SymbolCached);

void BM_SymbolThemeIconAnew(benchmark::State& state) {
    for (auto _ : state) {
        kit::symbols::clearCache();
        benchmark::DoNotOptimize(kit::symbols::image("folder.fill", 19, Qt::blue));
    }
}
BENCHMARK(BM_SymbolThemeIconAnew);

void BM_SymbolPaintedAnew(benchmark::State& state) {
    for (auto _ : state) {
        kit::symbols::clearCache();
        benchmark::DoNotOptimize(kit::symbols::image("xmark.circle.fill", 19, Qt::blue));
    }
}
BENCHMARK(BM_SymbolPaintedAnew);

void BM_LayoutCardPreview(benchmark::State& state) {
    const QFont f = kit::font(12);
    for (auto _ : state) benchmark::DoNotOptimize(kit::layoutText(kPreview, f, 180, 4));
}
BENCHMARK(BM_LayoutCardPreview);

void BM_PaintSixtyCards(benchmark::State& state) {
    const kit::Theme theme(false, QColor(0, 122, 255));
    QImage target(1872, 280, QImage::Format_ARGB32_Premultiplied);
    const QFont title = kit::font(12, kit::Weight::Semibold);
    const QFont body = kit::font(12);
    for (auto _ : state) {
        target.fill(Qt::transparent);
        QPainter p(&target);
        p.setRenderHint(QPainter::Antialiasing);
        for (int i = 0; i < 60; ++i) {
            // Cards beyond the visible strip are laid out but clipped, as a scrolling strip does.
            const QRectF card(16 + (i % 9) * 206, 40, 190, 200);
            kit::drawShadow(p, card, 14, kCardShadow);
            p.fillPath(kit::continuousRoundedRect(card, 14),
                       theme.color(kit::ColorToken::CardBody));
            kit::strokeInside(p, kit::Shape::ContinuousRounded, card, 14, 1,
                              theme.resolve(kit::Color(kit::ColorToken::Primary, 0.08)));
            kit::symbols::paint(p, QRectF(card.left() + 10, card.top() + 10, 14, 14),
                                "doc.on.clipboard.fill", theme.color(kit::ColorToken::Orange));
            p.setFont(title);
            p.setPen(theme.color(kit::ColorToken::Orange));
            p.drawText(QPointF(card.left() + 30, card.top() + 22), QStringLiteral("Text"));
            p.setFont(body);
            p.setPen(theme.color(kit::ColorToken::Primary));
            const kit::TextBlock block = kit::layoutText(kPreview, body, card.width() - 20, 4);
            kit::drawText(p, block, QPointF(card.left() + 10, card.top() + 36), card.width() - 20);
        }
    }
    state.SetLabel("60 cards per iteration");
}
BENCHMARK(BM_PaintSixtyCards)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
