// The real recogniser: printed text at two sizes, a QR code beside a caption, and files that
// are not images.
#define ZX_USE_UTF8 1
#include <gtest/gtest.h>

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <filesystem>
#include <fstream>

#include "platform/x11/TesseractRecognizer.h"
#include "tests/platform/TextRecognizerContract.h"

namespace {

namespace fs = std::filesystem;

struct OcrFixture : ::testing::Test {
    fs::path folder;
    platform::x11::TesseractRecognizer recognizer;

    OcrFixture() {
        char pattern[] = "/tmp/quorvel-ocr-XXXXXX";
        folder = mkdtemp(pattern);
    }
    ~OcrFixture() override { fs::remove_all(folder); }

    std::string save(const QImage& image, const std::string& name) {
        const std::string path = (folder / name).string();
        EXPECT_TRUE(image.save(QString::fromStdString(path)));
        return path;
    }
    static QImage page(const QStringList& lines, int pixelSize, QSize size) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QFont font("DejaVu Sans");
        font.setPixelSize(pixelSize);
        painter.setFont(font);
        painter.setPen(Qt::black);
        int y = pixelSize * 2;
        for (const QString& line : lines) {
            painter.drawText(pixelSize, y, line);
            y += pixelSize * 2;
        }
        return image;
    }
};

TEST_F(OcrFixture, PrintedTextAtTwoSizes) {
    ASSERT_TRUE(platform::x11::TesseractRecognizer::available());
    const QStringList lines = {"The quick brown fox", "jumps over 12 lazy dogs"};
    for (int pixels : {14, 28}) {
        const std::string path = save(page(lines, pixels, QSize(pixels * 24, pixels * 7)),
                                      "text" + std::to_string(pixels) + ".png");
        const auto found = recognizer.recognize(path);
        EXPECT_TRUE(found.barcodes.empty());
        EXPECT_EQ(found.lines,
                  (std::vector<std::string>{"The quick brown fox", "jumps over 12 lazy dogs"}))
            << "at " << pixels << " px";
    }
}

TEST_F(OcrFixture, AQrCodeComesWithItsPayloadAndTheCaption) {
    const std::string payload = "https://example.org/r?id=42&q=caf\u00e9";
    const ZXing::BitMatrix matrix = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
                                        .setMargin(2)
                                        .encode(payload, 220, 220);
    QImage image(640, 260, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < matrix.height(); ++y)
        for (int x = 0; x < matrix.width(); ++x)
            if (matrix.get(x, y)) image.setPixel(20 + x, 20 + y, qRgb(0, 0, 0));
    {
        QPainter painter(&image);
        QFont font("DejaVu Sans");
        font.setPixelSize(26);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(270, 140, "Scan to order");
    }
    const auto found = recognizer.recognize(save(image, "qr.png"));
    EXPECT_EQ(found.barcodes, (std::vector<std::string>{payload}));
    // The code's modules are not read as letters.
    EXPECT_EQ(found.lines, (std::vector<std::string>{"Scan to order"}));
}

TEST_F(OcrFixture, NothingFromFilesThatAreNotImages) {
    const std::string broken = (folder / "broken.png").string();
    std::ofstream(broken) << "\x89PNG but not really";
    EXPECT_EQ(recognizer.recognize(broken), platform::RecognizedText{});
    EXPECT_EQ(recognizer.recognize((folder / "missing.png").string()), platform::RecognizedText{});
    QImage blank(300, 200, QImage::Format_ARGB32);
    blank.fill(Qt::transparent);
    EXPECT_EQ(recognizer.recognize(save(blank, "blank.png")), platform::RecognizedText{});
}

struct TesseractWorld : contract::RecognizerWorld {
    explicit TesseractWorld(OcrFixture& fixture) : fixture(fixture) {}
    OcrFixture& fixture;
    platform::TextRecognizer& recognizer() override { return fixture.recognizer; }
    std::string printedPage(const std::vector<std::string>& lines) override {
        QStringList text;
        for (const std::string& line : lines) text << QString::fromStdString(line);
        return fixture.save(OcrFixture::page(text, 28, QSize(28 * 24, 28 * 7)), "page.png");
    }
    std::string notAnImage() override {
        const std::string path = (fixture.folder / "not-an-image.png").string();
        std::ofstream(path) << "\x89PNG but not really";
        return path;
    }
    std::string missing() override { return (fixture.folder / "missing.png").string(); }
};

TEST_F(OcrFixture, KeepsTheTextRecognizerContract) {
    TesseractWorld world(*this);
    contract::expectTextRecognizerContract(world);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
