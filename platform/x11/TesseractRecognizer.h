#pragma once
// TextRecognizer over Tesseract (English, the accurate LSTM engine, one engine per thread since
// an engine is not thread-safe) and ZXing (every symbology it reads). Images are decoded with
// Qt, so any format Qt reads works; small images are scaled up before recognition, since
// screen text is far below the resolution the engine is trained on.

#include "platform/TextRecognizer.h"

namespace platform::x11 {

class TesseractRecognizer final : public TextRecognizer {
public:
    RecognizedText recognize(const std::string& imagePath) override;

    // Whether the English model is installed and loads (the engine is otherwise silent).
    static bool available();
};

}  // namespace platform::x11
