// The focus tracker contract against the scripted fake.

#include "platform/fake/FakeFocusTracker.h"

#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "tests/platform/FocusTrackerContract.h"

namespace {

// The scripted tracker: the world sets what the application would report.
struct FakeFocusWorld : contract::FocusWorld {
    platform::fake::FakeFocusTracker fake;
    const platform::FocusedElement password{true, true, "Vault Helper", 4321};
    const platform::FocusedElement plain{false, true, "Vault Helper", 4321};

    platform::FocusTracker& tracker() override { return fake; }
    void openFieldApp() override {}
    void focusPassword() override { fake.setFocused(password); }
    void focusPlain() override { fake.setFocused(plain); }
    platform::ScreenRect setPlainText(const std::string&, int caret) override {
        const platform::ScreenRect field{100, 200, 300, 30};
        fake.setSelection(platform::TextRange{caret, 0});
        fake.setCaret(platform::ScreenRect{field.x + 8 * caret + 4, field.y + 6, 1, 18});
        for (const platform::TextRange& range : platform::caretCandidateRanges({caret, 0})) {
            fake.setRangeBounds(range, platform::ScreenRectF{field.x + 8.0 * range.location + 4,
                                                             field.y + 6.0, 8.0, 18.0});
        }
        fake.setElementExtents(field);
        return field;
    }
    void quitFieldApp() override { fake.setFocused(std::nullopt); }
    // The fake answers at once; the condition is still asked once, as it may read the answer.
    void runUntil(const std::function<bool()>& done) override { done(); }
};

TEST(FakeFocusTracker, KeepsTheFocusTrackerContract) {
    FakeFocusWorld world;
    contract::expectFocusTrackerContract(world);
}

}  // namespace
