// Recognition of a 1920 x 1080 screenshot: a window of UI text (13 px labels and 15 px body
// text over a light background) with a QR code in a corner.
#define ZX_USE_UTF8 1
#include <benchmark/benchmark.h>

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <filesystem>

#include "platform/x11/TesseractRecognizer.h"

namespace {

std::string screenshotPath() {
    static const std::string path = [] {
        QImage image(1920, 1080, QImage::Format_RGB32);
        image.fill(QColor(236, 236, 236));
        QPainter painter(&image);
        painter.fillRect(QRect(0, 0, 1920, 32), QColor(50, 50, 55));
        QFont label("DejaVu Sans");
        label.setPixelSize(13);
        painter.setFont(label);
        painter.setPen(Qt::white);
        painter.drawText(16, 21, "Activities    Files    Edit    View    Help");
        painter.fillRect(QRect(200, 80, 1300, 900), Qt::white);
        QFont body("DejaVu Sans");
        body.setPixelSize(15);
        painter.setFont(body);
        painter.setPen(QColor(30, 30, 30));
        const char* sentences[] = {
            "Quarterly report: revenue grew 12 percent over the previous quarter.",
            "Please review the attached figures before the meeting on Thursday.",
            "The deployment window opens at 22:00 UTC and lasts two hours.",
            "Contact the support desk at extension 4410 for access problems.",
        };
        for (int line = 0; line < 40; ++line)
            painter.drawText(240, 120 + line * 21, sentences[line % 4]);
        const ZXing::BitMatrix matrix =
            ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
                .setMargin(2)
                .encode(std::string("https://example.org/ticket/4410"), 180, 180);
        for (int y = 0; y < matrix.height(); ++y)
            for (int x = 0; x < matrix.width(); ++x)
                if (matrix.get(x, y)) image.setPixel(1600 + x, 100 + y, qRgb(0, 0, 0));
        painter.end();
        const std::string file =
            (std::filesystem::temp_directory_path() / "quorvel-bench-screenshot.png").string();
        image.save(QString::fromStdString(file));
        return file;
    }();
    return path;
}

void BM_RecognizeScreenshot(benchmark::State& state) {
    platform::x11::TesseractRecognizer recognizer;
    const std::string path = screenshotPath();
    recognizer.recognize(path);  // the engine loads its model once per thread
    std::size_t lines = 0;
    for (auto _ : state) {
        auto found = recognizer.recognize(path);
        lines = found.lines.size() + found.barcodes.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_RecognizeScreenshot)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
