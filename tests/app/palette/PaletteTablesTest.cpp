// The palette's pure tables: the key map's decisions, what Escape closes, the hint bar's
// fitting, the empty texts, the cheat sheet, the card menu per kind, the card's layout and
// texts, and the drag payload.
#include <fstream>

#include <gtest/gtest.h>

#include "app/palette/PaletteKeyMap.h"
#include "app/palette/PaletteTexts.h"
#include "tests/app/support/TempFolder.h"

namespace {

using app::ContentType;
using app::PickerFilter;
namespace keys = app::palettekeys;
namespace texts = app::palettetexts;

TEST(PaletteKeyMap, DecidesEveryKeyAsTheMapSays) {
    using A = keys::Action;
    using D = keys::Decision;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier, alt = Qt::AltModifier,
                                shift = Qt::ShiftModifier, none = Qt::NoModifier;
    const keys::State strip{};
    const keys::State explorer{true, true, true};
    const keys::State explorerFiltered{true, false, true};
    const keys::State selected{false, true, false};
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        keys::State state;
        std::optional<D> expected;
    };
    const std::vector<Case> cases = {
        {"ctrl f", Qt::Key_F, ctrl, strip, D{A::toggleExplorer}},
        {"ctrl f in explorer", Qt::Key_F, ctrl, explorer, D{A::toggleExplorer}},
        {"ctrl t", Qt::Key_T, ctrl, strip, D{A::organizeTags}},
        {"ctrl shift t", Qt::Key_T, ctrl | shift, strip, D{A::jumpToTopTag}},
        {"ctrl slash", Qt::Key_Slash, ctrl, strip, D{A::toggleCheatSheet}},
        {"ctrl s", Qt::Key_S, ctrl, strip, D{A::toggleScreenshots}},
        {"plain letter passes", Qt::Key_F, none, strip, std::nullopt},
        {"ctrl unknown letter passes", Qt::Key_Q, ctrl, strip, std::nullopt},
        {"explorer return", Qt::Key_Return, none, explorer, D{A::explorerActivate}},
        {"explorer escape", Qt::Key_Escape, none, explorer, D{A::explorerClose}},
        {"explorer left empty filter", Qt::Key_Left, none, explorer, D{A::explorerCollapse}},
        {"explorer left with filter passes", Qt::Key_Left, none, explorerFiltered, std::nullopt},
        {"explorer ctrl left with filter", Qt::Key_Left, ctrl, explorerFiltered,
         D{A::explorerCollapse}},
        {"explorer right with filter passes", Qt::Key_Right, none, explorerFiltered, std::nullopt},
        {"explorer down", Qt::Key_Down, none, explorerFiltered, D{A::explorerDown}},
        {"explorer letter passes", Qt::Key_A, none, explorer, std::nullopt},
        {"explorer tab passes", Qt::Key_Tab, none, explorer, std::nullopt},
        {"ctrl left", Qt::Key_Left, ctrl, strip, D{A::previousScope}},
        {"alt right", Qt::Key_Right, alt, strip, D{A::nextType}},
        {"up", Qt::Key_Up, none, strip, D{A::movePrevious}},
        {"shift right extends", Qt::Key_Right, shift, strip, D{A::moveNext, true}},
        {"tab", Qt::Key_Tab, none, strip, D{A::nextScope}},
        {"backtab", Qt::Key_Backtab, shift, strip, D{A::previousScope}},
        {"return", Qt::Key_Return, none, strip, D{A::paste}},
        {"shift return pastes too", Qt::Key_Return, shift, strip, D{A::paste}},
        {"alt return copies", Qt::Key_Return, alt, strip, D{A::paste, false, true}},
        {"keypad enter", Qt::Key_Enter, Qt::KeypadModifier, strip, D{A::paste}},
        {"backspace passes", Qt::Key_Backspace, none, strip, std::nullopt},
        {"backspace with selection", Qt::Key_Backspace, none, selected, D{A::deleteSelected}},
        {"ctrl backspace", Qt::Key_Backspace, ctrl, strip, D{A::deleteSelected}},
        {"escape", Qt::Key_Escape, none, strip, D{A::escape}},
        {"ctrl 1", Qt::Key_1, ctrl, strip, D{A::quickPaste, false, false, 1}},
        {"ctrl keypad 9", Qt::Key_9, ctrl | Qt::KeypadModifier, strip,
         D{A::quickPaste, false, false, 9}},
        {"ctrl 0 passes", Qt::Key_0, ctrl, strip, std::nullopt},
        {"plain 3 passes", Qt::Key_3, none, strip, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keys::decide(c.key, c.modifiers, c.state), c.expected) << c.name;
}

TEST(PaletteKeyMap, EscapeClosesTheInnermostLayerPresent) {
    EXPECT_EQ(keys::innermost({true, true, true, true, true}), keys::Layer::cheatSheet);
    EXPECT_EQ(keys::innermost({false, true, false, false, true}), keys::Layer::preview);
    EXPECT_EQ(keys::innermost({false, false, true, true, false}), keys::Layer::typeFilter);
    EXPECT_EQ(keys::innermost({false, false, false, true, true}), keys::Layer::scope);
    EXPECT_EQ(keys::innermost({false, false, false, false, true}), keys::Layer::searchText);
    EXPECT_EQ(keys::innermost({}), keys::Layer::palette);
}

TEST(PaletteTexts, HintsFitWholeAndInOrder) {
    EXPECT_EQ(texts::hints().size(), 12u);
    EXPECT_EQ(texts::hints()[1], "Ctrl/Shift-click multi-select");
    EXPECT_EQ(texts::hints()[8], "Alt+Super+V stack");
    struct Case {
        std::vector<double> widths;
        double available;
        int expected;
    };
    const std::vector<Case> cases = {
        {{50, 50, 50}, 174, 3}, {{50, 50, 50}, 173.9, 2},
        {{50, 10, 10}, 40, 0},  {{50, 200, 10}, 100, 1},
        {{}, 100, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(texts::hintsThatFit(c.widths, c.available, 12), c.expected) << c.available;
}

TEST(PaletteTexts, EmptyTitlesAndSubtitles) {
    core::ClipFolder folder;
    folder.id = 3;
    folder.name = "Receipts";
    struct Case {
        std::string search;
        std::optional<ContentType> type;
        PickerFilter filter;
        std::string title;
        std::string subtitle;
    };
    const std::vector<Case> cases = {
        {"tax", ContentType::gif, PickerFilter::clipboard(), "No matches for “tax”",
         "Search covers clip text, #tags, and source apps."},
        {" ", std::nullopt, PickerFilter::clipboard(), "No matches for “ ”",
         "Search covers clip text, #tags, and source apps."},
        {"", ContentType::gif, PickerFilter::clipboard(), "No gifs here",
         "Copy something, or press Shift+Super+2 to snip text on screen."},
        {"", ContentType::screenshot, PickerFilter::snippets(), "No screenshots here",
         "Right-click a clip → “Save as Snippet…”."},
        {"", std::nullopt, PickerFilter::folder(folder, "Work/Receipts"),
         "Nothing filed in Work/Receipts", "Right-click a clip → “Tags & Pinboard…” to organize."},
        {"", std::nullopt, PickerFilter::tag("work"), "Nothing tagged #work",
         "Right-click a clip → “Tags & Pinboard…” to organize."},
        {"", std::nullopt, PickerFilter::kind(core::ClipKind::ocr), "No items of this type",
         "Right-click a clip → “Tags & Pinboard…” to organize."},
        {"", std::nullopt, PickerFilter::app("Firefox"), "Nothing copied from Firefox",
         "Right-click a clip → “Tags & Pinboard…” to organize."},
        {"", std::nullopt, PickerFilter::clipboard(), "Your stowbox is empty",
         "Copy something, or press Shift+Super+2 to snip text on screen."},
        {"", std::nullopt, PickerFilter::stack(), "Paste stack is empty",
         "Right-click a clip → “Add to Paste Stack”."},
        {"", std::nullopt, PickerFilter::emoji(), "No emoji match",
         "Right-click a clip → “Tags & Pinboard…” to organize."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(texts::emptyTitle(c.search, c.type, c.filter), c.title);
        EXPECT_EQ(texts::emptySubtitle(c.search, c.filter), c.subtitle) << c.title;
    }
}

TEST(PaletteTexts, CheatSheetListsTheTwentySevenRowsWithLinuxKeys) {
    const auto& rows = texts::shortcuts();
    ASSERT_EQ(rows.size(), 27u);
    EXPECT_EQ(rows[3].keys, "Ctrl+1–9");
    EXPECT_EQ(rows[5].keys, "Ctrl+← →  ·  ⇥");
    EXPECT_EQ(rows[12].keys, "Ctrl+Shift+T");
    EXPECT_EQ(rows[21].keys, "Backspace");
    EXPECT_EQ(rows[24].keys, "Alt+Super+V");
    EXPECT_EQ(rows[26].desc, "Toggle this cheat-sheet");
    for (const auto& row : rows) EXPECT_EQ(row.keys.find("⌘"), std::string::npos) << row.keys;
}

std::vector<std::string> titles(const std::vector<texts::MenuItem>& items) {
    std::vector<std::string> out;
    for (const auto& item : items) out.push_back(item.title.empty() ? "-" : item.title);
    return out;
}

TEST(PaletteTexts, CardMenuItemsPerKind) {
    core::ClipItem emoji;
    emoji.id = -1;
    emoji.text = "😀";
    core::ClipItem text;
    text.id = 1;
    text.text = "plain";
    core::ClipItem link = text;
    link.text = "https://example.org";
    core::ClipItem upperLink = text;
    upperLink.text = "HTTP://example.org";
    core::ClipItem image;
    image.id = 2;
    image.kind = core::ClipKind::image;
    image.imagePath = "/x.png";
    core::ClipItem file;
    file.id = 3;
    file.kind = core::ClipKind::file;
    file.pinned = true;
    const std::vector<std::string> tail = {
        "-", "Add to Paste Stack", "Pin", "Tags & Pinboard…", "-", "Delete"};
    auto with = [&](std::vector<std::string> head, std::vector<std::string> rest) {
        head.insert(head.end(), rest.begin(), rest.end());
        return head;
    };
    EXPECT_EQ(titles(texts::menuItems(emoji, false)), (std::vector<std::string>{"Insert", "Copy"}));
    EXPECT_EQ(titles(texts::menuItems(text, false)), with({"Paste", "Copy", "Edit…"}, tail));
    EXPECT_EQ(titles(texts::menuItems(link, false)),
              with({"Paste", "Copy", "Edit…", "Open"}, tail));
    EXPECT_EQ(titles(texts::menuItems(upperLink, false)), with({"Paste", "Copy", "Edit…"}, tail));
    EXPECT_EQ(titles(texts::menuItems(image, false)), with({"Paste", "Copy", "Open"}, tail));
    EXPECT_EQ(titles(texts::menuItems(file, true)),
              (std::vector<std::string>{"Paste", "Copy", "Open", "-", "Remove from Paste Stack",
                                        "Unpin", "Tags & Pinboard…", "-", "Delete"}));
    EXPECT_TRUE(texts::menuItems(text, false).back().destructive);
}

TEST(PaletteTexts, CardLayoutsAndTexts) {
    using L = texts::CardLayout;
    core::ClipItem item;
    item.id = 1;
    item.text = "#abc";
    EXPECT_EQ(texts::cardLayout(item, false), L::swatch);
    EXPECT_EQ(texts::parseHex("#abc"), 0xAABBCCu);
    EXPECT_EQ(texts::parseHex("#a1b2c3 "), 0xA1B2C3u);
    EXPECT_EQ(texts::parseHex("#a1b2"), std::nullopt);
    EXPECT_EQ(texts::parseHex("#xyzxyz"), std::nullopt);
    item.text = "https://www.example.org/a";
    EXPECT_EQ(texts::cardLayout(item, false), L::link);
    EXPECT_EQ(texts::linkHost(item.text), "example.org");
    EXPECT_EQ(texts::linkHost("https://docs.www.test.org"), "docs.test.org");
    EXPECT_EQ(texts::linkHost("http://"), "Link");
    item.text = "plain";
    EXPECT_EQ(texts::cardLayout(item, true), L::text);
    item.kind = core::ClipKind::image;
    item.imagePath = "/x.png";
    EXPECT_EQ(texts::cardLayout(item, true), L::thumbnail);
    EXPECT_EQ(texts::cardLayout(item, false), L::text);
    EXPECT_EQ(texts::sizeFigure(item, std::make_pair(1440, 900)), "1440 × 900");
    EXPECT_EQ(texts::sizeFigure(item, std::nullopt), "Image");
    item.id = -4;
    EXPECT_EQ(texts::cardLayout(item, true), L::emoji);
    EXPECT_FALSE(texts::showsAge(item));

    core::ClipItem files;
    files.id = 2;
    files.kind = core::ClipKind::file;
    files.text = "/a/1.txt\n\n/a/2.txt\n/a/3.txt\n/a/4.txt\n/a/5.txt\n/a/6.txt\n/a/7.txt";
    EXPECT_EQ(texts::cardLayout(files, false), L::files);
    EXPECT_EQ(texts::fileNames(files.text).size(), 5u);
    EXPECT_EQ(texts::fileNames(files.text)[0], "1.txt");
    EXPECT_EQ(texts::sizeFigure(files, std::nullopt), "7 file(s)");

    core::ClipItem family;
    family.id = 3;
    family.text = "👨‍👩‍👧 ok";
    EXPECT_EQ(texts::sizeFigure(family, std::nullopt), "4 characters");
}

TEST(PaletteTexts, TrailingSlotAndShortcut) {
    using S = texts::TrailingSlot;
    EXPECT_EQ(texts::trailingSlot(true, true, 0), S::checkmark);
    EXPECT_EQ(texts::trailingSlot(false, true, 0), S::appIcon);
    EXPECT_EQ(texts::trailingSlot(false, false, 8), S::shortcut);
    EXPECT_EQ(texts::trailingSlot(false, false, 9), S::none);
    EXPECT_EQ(texts::cardShortcut(0), "Ctrl+1");
    EXPECT_EQ(texts::cardShortcut(8), "Ctrl+9");
}

TEST(PaletteTexts, DragCarriesAReadableFileElseTheText) {
    app::testing::TempFolder folder;
    const std::string present = (folder.path() / "a.txt").string();
    std::ofstream(present) << "x";
    const std::string gone = (folder.path() / "gone.txt").string();
    core::ClipItem file;
    file.kind = core::ClipKind::file;
    file.text = present + "\n" + gone;
    EXPECT_EQ(texts::dragFile(file), present);
    file.text = gone + "\n" + present;
    EXPECT_EQ(texts::dragFile(file), std::nullopt);
    core::ClipItem image;
    image.kind = core::ClipKind::image;
    image.imagePath = present;
    EXPECT_EQ(texts::dragFile(image), present);
    core::ClipItem text;
    text.text = present;
    EXPECT_EQ(texts::dragFile(text), std::nullopt);
}

}  // namespace
