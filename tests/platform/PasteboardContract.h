#pragma once
// What every Pasteboard does with the program's own writes, run against the fake and against
// the X11 backend so that the fake stays honest: each write replaces the content and moves the
// change count exactly once, inside the write; each kind reads back as written; a write that
// cannot happen changes nothing.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Pasteboard.h"

namespace contract {

inline platform::PasteboardBytes bytesOf(const std::string& s) {
    return platform::PasteboardBytes(s.begin(), s.end());
}

inline std::string fileContents(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool listed(const std::vector<std::string>& types, std::string_view type) {
    return std::find(types.begin(), types.end(), type) != types.end();
}

// `pngPath` is a PNG file the backend can load; `dir` a writable scratch folder.
inline void expectOwnWritesRoundTrip(platform::Pasteboard& pb, const std::filesystem::path& dir,
                                     const std::string& pngPath) {
    namespace Types = platform::PasteboardTypes;
    const std::string gif = std::string("GIF89a\x01\x00\x01\x00", 10);
    const auto start = pb.changeCount();

    ASSERT_TRUE(pb.writeString("snippet ✓ 😀"));
    EXPECT_EQ(pb.changeCount(), start + 1);
    EXPECT_EQ(pb.readString(), "snippet ✓ 😀");
    EXPECT_TRUE(listed(pb.types(), Types::string));

    ASSERT_TRUE(pb.writeString(""));  // an empty string is still a write
    EXPECT_EQ(pb.changeCount(), start + 2);
    EXPECT_EQ(pb.readString(), "");

    ASSERT_TRUE(pb.writeFilePaths({"/tmp/one file.txt", "/tmp/zwei.txt"}));
    EXPECT_EQ(pb.readFilePaths(), (std::vector<std::string>{"/tmp/one file.txt", "/tmp/zwei.txt"}));
    EXPECT_TRUE(listed(pb.types(), Types::fileURL));
    // The earlier text is gone; the files' text is their paths, as a terminal should get them.
    EXPECT_EQ(pb.readString(), "/tmp/one file.txt\n/tmp/zwei.txt");
    EXPECT_TRUE(listed(pb.types(), Types::string));

    ASSERT_TRUE(pb.writeGIF(bytesOf(gif), "/tmp/anim.gif"));
    EXPECT_EQ(pb.readData(Types::gif), bytesOf(gif));
    EXPECT_EQ(pb.readFilePaths(), (std::vector<std::string>{"/tmp/anim.gif"}));

    ASSERT_TRUE(pb.writeImageFile(pngPath));
    auto types = pb.types();
    EXPECT_TRUE(listed(types, Types::png));
    EXPECT_TRUE(listed(types, Types::fileURL));
    EXPECT_FALSE(listed(types, Types::gif));
    EXPECT_EQ(pb.readData(Types::png), bytesOf(fileContents(pngPath)));  // byte for byte
    EXPECT_EQ(pb.readFilePaths(), (std::vector<std::string>{pngPath}));
    EXPECT_EQ(pb.changeCount(), start + 5);

    // Writes that cannot happen leave content and count alone.
    std::ofstream(dir / "not-an-image.png") << "plain text";
    EXPECT_FALSE(pb.writeImageFile((dir / "not-an-image.png").string()));
    EXPECT_FALSE(pb.writeImageFile((dir / "missing.png").string()));
    EXPECT_FALSE(pb.writeFilePaths({}));
    EXPECT_EQ(pb.changeCount(), start + 5);
    EXPECT_EQ(pb.readData(Types::png), bytesOf(fileContents(pngPath)));

    ASSERT_TRUE(pb.clear());
    EXPECT_EQ(pb.changeCount(), start + 6);
    EXPECT_TRUE(pb.types().empty());
    EXPECT_EQ(pb.readString(), std::nullopt);
}

}  // namespace contract
