// The text recognizer contract against the fake, which answers from its table.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fake/FakeOcr.h"
#include "tests/platform/TextRecognizerContract.h"

namespace {

struct FakeRecognizerWorld : contract::RecognizerWorld {
    platform::fake::FakeTextRecognizer fake;
    platform::TextRecognizer& recognizer() override { return fake; }
    std::string printedPage(const std::vector<std::string>& lines) override {
        fake.setResult("/virtual/page.png", platform::RecognizedText{{}, lines});
        return "/virtual/page.png";
    }
    std::string notAnImage() override { return "/virtual/not-an-image.png"; }
    std::string missing() override { return "/virtual/missing.png"; }
};

TEST(FakeTextRecognizer, KeepsTheTextRecognizerContract) {
    FakeRecognizerWorld world;
    contract::expectTextRecognizerContract(world);
}

}  // namespace
