#pragma once
// TourStep: the eleven steps of the welcome tour, with what the tour panel shows for each (title,
// body, symbol, key hint), whether the step may be skipped, and the shortcut rows of the
// shortcuts step. Data only: TourModel moves through the steps and TourView shows them.
//
// The raw values are stored ("onboardingStep" holds the step to resume at), so the numbering is
// a stored format and never changes.
//
// A value (an enumeration); the functions are pure and may be called from any thread.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace app {

enum class TourStep : int {
    permission = 0,
    copy = 1,
    palette = 2,
    search = 3,
    paste = 4,
    organise = 5,
    ocr = 6,
    snippet = 7,
    menuBar = 8,
    shortcuts = 9,
    done = 10,
};

namespace tour {

inline constexpr int kStepCount = 11;

// The support address of the last step's body and the settings form's mail links, fixed when
// the program is built (the QUORVEL_SUPPORT_ADDRESS cache variable).
std::string_view supportAddress();

constexpr int rawValue(TourStep step) {
    return static_cast<int>(step);
}
// The step for 0...10, else none.
std::optional<TourStep> stepFromRaw(long long raw);
// The eleven steps in raw order.
const std::array<TourStep, kStepCount>& allSteps();

std::string title(TourStep step);
std::string body(TourStep step);
std::string symbol(TourStep step);
std::optional<std::string> shortcut(TourStep step);
bool isOptional(TourStep step);

struct CheatRow {
    std::string keys;
    std::string what;
    bool operator==(const CheatRow&) const = default;
};
// The twelve shortcut rows of the shortcuts step, in order.
const std::array<CheatRow, 12>& cheatSheet();

}  // namespace tour
}  // namespace app
