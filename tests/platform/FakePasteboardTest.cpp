// The fake pasteboard: the same own-write contract as the real one, and the test controls that
// stand for other applications (a copy, a hung owner, an owner that quits, no desktop).

#include "platform/fake/FakePasteboard.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "tests/platform/PasteboardContract.h"

namespace {

namespace Types = platform::PasteboardTypes;
using platform::fake::FakePasteboard;

class FakePasteboardTest : public testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("quorvel-fakepb-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        png = (dir / "image.png").string();
        std::ofstream(png, std::ios::binary) << std::string("\x89PNG\r\n\x1a\n", 8) << "pixels";
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
    std::string png;
};

TEST_F(FakePasteboardTest, KeepsTheOwnWriteContract) {
    FakePasteboard pb;
    contract::expectOwnWritesRoundTrip(pb, dir, png);
}

TEST_F(FakePasteboardTest, ForeignWritesCountOnceAndListTypesInOrder) {
    FakePasteboard pb(40);
    pb.simulateForeignWrite({.filePaths = {"/tmp/a"},
                             .text = "a",
                             .data = {{std::string(Types::concealed), {}},
                                      {std::string(Types::png), FakePasteboard::bytes("p")}}});
    EXPECT_EQ(pb.changeCount(), 41);
    EXPECT_FALSE(pb.ownsContent());
    EXPECT_EQ(pb.types(),
              (std::vector<std::string>{std::string(Types::fileURL), std::string(Types::string),
                                        std::string(Types::concealed), std::string(Types::png)}));
    EXPECT_EQ(pb.readData(Types::concealed), platform::PasteboardBytes{});
    EXPECT_EQ(pb.readData(Types::gif), std::nullopt);
}

TEST_F(FakePasteboardTest, HungOwnerAnswersNothingButOwnContentStillReads) {
    FakePasteboard pb;
    pb.simulateForeignWrite({.text = "held"});
    pb.setUnresponsive(true);
    EXPECT_TRUE(pb.types().empty());
    EXPECT_EQ(pb.readString(), std::nullopt);
    ASSERT_TRUE(pb.writeString("ours"));
    EXPECT_EQ(pb.readString(), "ours");
}

TEST_F(FakePasteboardTest, OwnerQuitEmptiesAndOfflineWritesFail) {
    FakePasteboard pb;
    pb.simulateForeignWrite({.text = "x"});
    pb.simulateOwnerQuit();
    EXPECT_EQ(pb.changeCount(), 3);
    EXPECT_TRUE(pb.types().empty());

    pb.setOffline(true);
    EXPECT_FALSE(pb.writeString("y"));
    EXPECT_FALSE(pb.clear());
    EXPECT_FALSE(pb.writeImageFile(png));
    EXPECT_EQ(pb.changeCount(), 3);
    EXPECT_EQ(pb.ownWriteCount(), 0);

    pb.setOffline(false);
    pb.rejectImages(true);
    EXPECT_FALSE(pb.writeImageFile(png));
}

}  // namespace
