#define ZX_USE_UTF8 1
#include "platform/x11/TesseractRecognizer.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include <QImage>
#include <QImageReader>
#include <QString>

#include <ZXing/ReadBarcode.h>
#include <tesseract/baseapi.h>

namespace platform::x11 {
namespace {

// Text this small (in pixels) recognises poorly; images whose height suggests screen text are
// scaled up so that ordinary UI text reaches the size the engine reads best.
constexpr int kUpscaleBelowHeight = 1200;

tesseract::TessBaseAPI* engine() {
    thread_local std::unique_ptr<tesseract::TessBaseAPI> api = [] {
        auto created = std::make_unique<tesseract::TessBaseAPI>();
        if (created->Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY) != 0) created.reset();
        if (created) {
            created->SetPageSegMode(tesseract::PSM_AUTO);
            created->SetVariable("debug_file", "/dev/null");
        }
        return created;
    }();
    return api.get();
}

std::string trimmedLine(const char* text) {
    std::string line = text ? text : "";
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    std::size_t start = line.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : line.substr(start);
}

// Reads the barcodes and paints each one found white in `gray`, so that the text engine does
// not read its modules as letters.
std::vector<std::string> readBarcodes(QImage& gray) {
    std::vector<std::string> payloads;
    ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                          static_cast<int>(gray.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints)) {
        if (!result.isValid()) continue;
        std::string text = result.text();
        if (text.empty()) continue;
        payloads.push_back(std::move(text));
        const ZXing::Position& corners = result.position();
        int left = gray.width(), top = gray.height(), right = 0, bottom = 0;
        for (const auto& corner : corners) {
            left = std::min(left, corner.x);
            top = std::min(top, corner.y);
            right = std::max(right, corner.x);
            bottom = std::max(bottom, corner.y);
        }
        if (right > left && bottom > top) {
            // The quiet zone around the symbol goes too.
            const int margin = std::max(right - left, bottom - top) / 10 + 4;
            const QRect box = QRect(QPoint(left, top), QPoint(right, bottom))
                                  .adjusted(-margin, -margin, margin, margin)
                                  .intersected(gray.rect());
            for (int y = box.top(); y <= box.bottom(); ++y)
                std::memset(gray.scanLine(y) + box.left(), 0xff,
                            static_cast<std::size_t>(box.width()));
        }
    }
    return payloads;
}

std::vector<std::string> readLines(QImage gray) {
    std::vector<std::string> lines;
    tesseract::TessBaseAPI* api = engine();
    if (!api) return lines;
    if (gray.height() < kUpscaleBelowHeight / 2 && gray.width() < 4000)
        gray = gray.scaled(gray.width() * 2, gray.height() * 2, Qt::KeepAspectRatio,
                           Qt::SmoothTransformation);
    api->SetImage(gray.constBits(), gray.width(), gray.height(), 1,
                  static_cast<int>(gray.bytesPerLine()));
    api->SetSourceResolution(300);
    if (api->Recognize(nullptr) != 0) {
        api->Clear();
        return lines;
    }
    std::unique_ptr<tesseract::ResultIterator> it(api->GetIterator());
    if (it) {
        do {
            std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
            std::string line = trimmedLine(text.get());
            if (!line.empty()) lines.push_back(std::move(line));
        } while (it->Next(tesseract::RIL_TEXTLINE));
    }
    api->Clear();
    return lines;
}

}  // namespace

RecognizedText TesseractRecognizer::recognize(const std::string& imagePath) {
    RecognizedText result;
    QImageReader reader(QString::fromStdString(imagePath));
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull()) return result;
    // Transparent areas become white, as on a page.
    if (image.hasAlphaChannel()) {
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < flat.height(); ++y) {
            auto* out = reinterpret_cast<QRgb*>(flat.scanLine(y));
            const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
            for (int x = 0; x < flat.width(); ++x) {
                const int a = qAlpha(in[x]);
                out[x] = qRgb(qRed(in[x]) + (255 - a), qGreen(in[x]) + (255 - a),
                              qBlue(in[x]) + (255 - a));
            }
        }
        image = flat;
    }
    QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    result.barcodes = readBarcodes(gray);
    result.lines = readLines(gray);
    return result;
}

bool TesseractRecognizer::available() {
    return engine() != nullptr;
}

}  // namespace platform::x11
