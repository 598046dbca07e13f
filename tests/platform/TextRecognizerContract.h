#pragma once
// What every TextRecognizer does, run against the fake and Tesseract with ZXing so that the
// fake stays honest. A "world" makes the image files: one printed page whose lines it knows,
// and the files that are no image.

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/TextRecognizer.h"

namespace contract {

struct RecognizerWorld {
    virtual ~RecognizerWorld() = default;
    virtual platform::TextRecognizer& recognizer() = 0;
    // A page printed with these lines (large and clear); its path.
    virtual std::string printedPage(const std::vector<std::string>& lines) = 0;
    // A file named like an image that holds none; its path.
    virtual std::string notAnImage() = 0;
    // A path where nothing is.
    virtual std::string missing() = 0;
};

inline void expectTextRecognizerContract(RecognizerWorld& world) {
    platform::TextRecognizer& recognizer = world.recognizer();
    const std::vector<std::string> lines = {"Quarterly report", "Total 1234 units"};
    const std::string page = world.printedPage(lines);

    // Several threads at once, each with the whole answer.
    platform::RecognizedText first, second;
    std::thread a([&] { first = recognizer.recognize(page); });
    std::thread b([&] { second = recognizer.recognize(page); });
    a.join();
    b.join();
    EXPECT_EQ(first.lines, lines);
    EXPECT_TRUE(first.barcodes.empty());
    EXPECT_EQ(second, first);

    // Whatever is no image yields nothing, never an error.
    EXPECT_EQ(recognizer.recognize(world.notAnImage()), platform::RecognizedText{});
    EXPECT_EQ(recognizer.recognize(world.missing()), platform::RecognizedText{});
    EXPECT_EQ(recognizer.recognize(""), platform::RecognizedText{});
}

}  // namespace contract
