// The tour's steps as one table: every step's texts, symbol, hint and whether it may be skipped,
// the stored raw values, and the shortcut rows.
#include <gtest/gtest.h>

#include "app/tour/TourStep.h"

namespace app {
namespace {

struct StepRow {
    int raw;
    TourStep step;
    const char* title;
    const char* symbol;
    std::optional<std::string> shortcut;
    bool optional;
};

TEST(TourStep, EveryStepAsStored) {
    const std::vector<StepRow> rows = {
        {0, TourStep::permission, "Welcome to Quorvel", "lock.open", std::nullopt, false},
        {1, TourStep::copy, "Copy something", "doc.on.clipboard", "Ctrl+C", false},
        {2, TourStep::palette, "Open the palette", "keyboard", "Shift+Super+V", false},
        {3, TourStep::search, "Search your history", "magnifyingglass", "type\u2026", false},
        {4, TourStep::paste, "Paste it back", "return", "\u23CE", false},
        {5, TourStep::organise, "Pinboards and tags", "folder.badge.gearshape", "Ctrl+F", true},
        {6, TourStep::ocr, "Snip text off the screen", "text.viewfinder", "Shift+Super+2", true},
        {7, TourStep::snippet, "Expand a snippet", "text.badge.plus", ":hi\u2423", true},
        {8, TourStep::menuBar, "Your menu bar icon", "menubar.arrow.up.rectangle", "click \u25A4",
         true},
        {9, TourStep::shortcuts, "Shortcuts worth knowing", "command", std::nullopt, false},
        {10, TourStep::done, "You're set", "checkmark.seal.fill", std::nullopt, false},
    };
    ASSERT_EQ(tour::allSteps().size(), rows.size());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.title);
        EXPECT_EQ(tour::rawValue(row.step), row.raw);
        EXPECT_EQ(tour::allSteps()[static_cast<std::size_t>(row.raw)], row.step);
        EXPECT_EQ(tour::stepFromRaw(row.raw), row.step);
        EXPECT_EQ(tour::title(row.step), row.title);
        EXPECT_EQ(tour::symbol(row.step), row.symbol);
        EXPECT_EQ(tour::shortcut(row.step), row.shortcut);
        EXPECT_EQ(tour::isOptional(row.step), row.optional);
        EXPECT_FALSE(tour::body(row.step).empty());
        // Bodies and hints speak in this desktop's keys.
        for (const char* mac : {"\u2318", "\u21E7", "\u2325", "\u2303"}) {
            EXPECT_EQ(tour::body(row.step).find(mac), std::string::npos);
            EXPECT_EQ(row.shortcut.value_or("").find(mac), std::string::npos);
        }
    }
}

TEST(TourStep, RawValuesOutsideTheListYieldNoStep) {
    for (long long raw : {-1LL, 11LL, 100LL, -9000000000LL}) {
        EXPECT_EQ(tour::stepFromRaw(raw), std::nullopt) << raw;
    }
}

TEST(TourStep, BodiesNameLinuxKeysAndTheSupportAddress) {
    EXPECT_NE(tour::body(TourStep::copy).find("press Ctrl+C"), std::string::npos);
    EXPECT_NE(tour::body(TourStep::palette).find("Press Shift+Super+V"), std::string::npos);
    EXPECT_EQ(tour::body(TourStep::paste),
              "Press \u23CE to paste the selected card into the app you came from. Ctrl+1 to "
              "Ctrl+9 paste one of the first nine cards while the palette is open.");
    EXPECT_EQ(tour::body(TourStep::done),
              "That is the whole app. You can replay this tour from Settings any time, and " +
                  std::string(tour::supportAddress()) + " reads every message.");
    EXPECT_NE(tour::supportAddress().find('@'), std::string_view::npos);
}

TEST(TourStep, CheatSheetRowsInOrder) {
    const std::vector<tour::CheatRow> expected = {
        {"Shift+Super+V", "Palette"},         {"Ctrl+1\u20139", "Quick paste"},
        {"Alt+Super+V", "Paste stack"},       {"Ctrl+Super+V / Ctrl Ctrl", "Picker at the cursor"},
        {"Shift+Super+2", "Snip text (OCR)"}, {"Ctrl+E", "Emoji library"},
        {"Ctrl+F", "Pinboards and tags"},     {"Ctrl+P / Ctrl+T", "File / tag a card"},
        {"Alt+Return", "Copy, don't paste"},  {"Shift+Return", "Paste as plain text"},
        {"Ctrl+J", "Pause capture"},          {"Ctrl+/", "All shortcuts"},
    };
    const auto& rows = tour::cheatSheet();
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i], expected[i]) << i;
}

}  // namespace
}  // namespace app
