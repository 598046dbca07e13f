#pragma once
// Text and barcodes in an image file: the lines of printed text in reading order, and the
// payloads of the barcodes (QR codes and the common 1D and 2D symbologies) in reading order.
//
// recognize() does the whole work on the calling thread (it is slow: tens to hundreds of
// milliseconds); callers run it on a worker. Any thread, and several threads at once. A file
// that is missing or not an image yields nothing, never an error.

#include <string>
#include <vector>

namespace platform {

struct RecognizedText {
    std::vector<std::string> barcodes;  // payloads, UTF-8
    std::vector<std::string> lines;     // text lines, UTF-8, without line breaks

    bool operator==(const RecognizedText&) const = default;
};

class TextRecognizer {
public:
    virtual ~TextRecognizer() = default;
    virtual RecognizedText recognize(const std::string& imagePath) = 0;
};

}  // namespace platform
