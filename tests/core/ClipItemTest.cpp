#include "core/ClipItem.h"

#include <gtest/gtest.h>

namespace core {
namespace {

ClipItem clip(ClipKind kind, std::string text) {
    ClipItem item;
    item.id = 1;
    item.kind = kind;
    item.text = std::move(text);
    item.createdAt = 1'700'000'000.5;
    return item;
}

struct PreviewCase {
    const char* name;
    ClipKind kind;
    std::string text;
    std::string preview;
};

TEST(ClipItemTest, Preview) {
    const PreviewCase cases[] = {
        {"file_names_of_paths", ClipKind::file, "/Users/a/Report.pdf\n/Users/a/Pictures/",
         "Report.pdf\nPictures"},
        {"file_empty_lines_vanish", ClipKind::file, "/a/x.txt\n\n\n/b/y.txt\n", "x.txt\ny.txt"},
        {"file_without_slash", ClipKind::file, "notes.txt", "notes.txt"},
        {"file_root_only", ClipKind::file, "/", "/"},
        {"file_untrimmed", ClipKind::file, "/a/ spaced ", " spaced "},
        {"image_empty_text", ClipKind::image, "", "\U0001F5BC Image"},
        {"image_spaces_only_is_empty", ClipKind::image, "   ", ""},
        {"image_with_text", ClipKind::image, "  words\n", "words"},
        {"text_trimmed", ClipKind::text, "  hello\n", "hello"},
        {"text_inner_breaks_stay", ClipKind::text, "\ta\nb \u3000", "a\nb"},
        {"ocr_trimmed", ClipKind::ocr, "\nline\n", "line"},
        {"text_long_whole", ClipKind::text, std::string(5000, 'x'), std::string(5000, 'x')},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(clip(c.kind, c.text).preview(), c.preview) << c.name;
    }
}

TEST(ClipItemTest, HexColor) {
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {" #FfA \n", "#FfA"},      {"#A1B2C3", "#A1B2C3"},   {"#ffff", std::nullopt},
        {"#12345g", std::nullopt}, {"FFFFFF", std::nullopt}, {"# fff", std::nullopt},
        {"#fff\nx", std::nullopt}, {"", std::nullopt},       {"#abc\n", "#abc"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(clip(ClipKind::text, text).hexColor(), expected) << text;
    }
}

TEST(ClipItemTest, KindRawValues) {
    EXPECT_EQ(clipKindFromRaw("ocr"), ClipKind::ocr);
    EXPECT_EQ(clipKindFromRaw("file"), ClipKind::file);
    EXPECT_EQ(clipKindFromRaw("Text"), std::nullopt);
    EXPECT_EQ(clipKindFromRaw(" text"), std::nullopt);
    EXPECT_EQ(clipKindFromRaw(""), std::nullopt);
    for (ClipKind k : {ClipKind::text, ClipKind::image, ClipKind::ocr, ClipKind::file}) {
        EXPECT_EQ(clipKindFromRaw(rawValue(k)), k);
    }
}

TEST(ClipItemTest, SnippetAndEquality) {
    ClipItem a = clip(ClipKind::text, "x");
    EXPECT_FALSE(a.isSnippet());
    a.name = "";
    EXPECT_TRUE(a.isSnippet());

    ClipItem b = a;
    EXPECT_EQ(a, b);
    b.modifiedAt = 5;
    EXPECT_NE(a, b) << "differ only in modifiedAt";

    ClipItem composed = clip(ClipKind::text, "caf\u00e9");
    ClipItem decomposed = clip(ClipKind::text, "cafe\u0301");
    EXPECT_EQ(composed, decomposed) << "canonical equivalence";

    ClipItem later = composed;
    later.createdAt += 1e-6;
    EXPECT_NE(composed, later) << "times compare exactly";

    ClipItem noApp = composed, emptyApp = composed;
    emptyApp.sourceApp = "";
    EXPECT_NE(noApp, emptyApp) << "absent is not empty";
}

TEST(ClipItemTest, FolderEqualityAndHash) {
    ClipFolder a{1, "Work", std::nullopt, "u", std::nullopt};
    ClipFolder b = a;
    b.color = "blue";
    EXPECT_NE(a, b);
    ClipFolderHash hash;
    EXPECT_EQ(hash(a), hash(ClipFolder{1, "Work", std::nullopt, "u", std::nullopt}));
    ClipFolder top{1, "Work", std::nullopt, "u", std::nullopt};
    ClipFolder child0{1, "Work", 0, "u", std::nullopt};
    EXPECT_NE(top, child0) << "no parent is not parent 0";
}

}  // namespace
}  // namespace core
