// The tour model on a virtual clock: which events complete which step, the 0.9 s done look,
// steps remembered ahead of time, the saved step, the sample snippet, the permission poll and
// the end of the tour.
#include <gtest/gtest.h>

#include <functional>
#include <variant>

#include "app/settings/TourEvents.h"
#include "app/tour/TourModel.h"
#include "tests/app/tour/TourFixture.h"

namespace app {
namespace {

using testing::TourEnvironment;

struct Post {
    const char* name;
    base::UserInfo info = {};
};
struct Wait {
    double seconds;
};
struct Press {};  // the step's main button: advance()
using Action = std::variant<Post, Wait, Press>;

struct Sequence {
    const char* name;
    TourStep start;
    std::vector<Action> actions;
    TourStep expectedStep;
    std::optional<int64_t> expectedSaved;
    bool expectedDoneLook = false;
};

base::UserInfo capture(const char* kind, const char* preview = nullptr) {
    base::UserInfo info{{"kind", std::string(kind)}};
    if (preview) info["preview"] = std::string(preview);
    return info;
}

struct TourModelTest : ::testing::Test {
    TourEnvironment env;

    std::unique_ptr<TourModel> make(TourStep start) {
        return std::make_unique<TourModel>(env.services(), start);
    }
    void play(TourModel& model, const std::vector<Action>& actions) {
        for (const Action& action : actions) {
            if (const auto* post = std::get_if<Post>(&action)) {
                env.post(post->name, post->info);
            } else if (const auto* wait = std::get_if<Wait>(&action)) {
                env.scheduler.advance(wait->seconds);
            } else {
                model.advance();
                env.scheduler.runPending();
            }
        }
    }
};

TEST_F(TourModelTest, EventSequences) {
    const std::vector<Sequence> table = {
        {"CopyShowsTheDoneLookDuringThePause",
         TourStep::copy,
         {Post{TourEvents::didCapture, capture("text", "abc")}, Wait{0.89}},
         TourStep::copy,
         std::nullopt,
         true},
        {"CopyMovesOnAfterThePause",
         TourStep::copy,
         {Post{TourEvents::didCapture, capture("text", "abc")}, Wait{0.9}},
         TourStep::palette,
         2},
        {"ImageAndFileCapturesCountForCopy",
         TourStep::copy,
         {Post{TourEvents::didCapture, capture("image")}, Wait{1}},
         TourStep::palette,
         2},
        {"CaptureWithoutUserInfoCountsForCopy",
         TourStep::copy,
         {Post{TourEvents::didCapture}, Wait{1}},
         TourStep::palette,
         2},
        {"OcrCaptureDoesNotCompleteCopy",
         TourStep::copy,
         {Post{TourEvents::didCapture, capture("ocr")}, Wait{5}},
         TourStep::copy,
         std::nullopt},
        {"CopyDuringWelcomeCompletesOnEntering",
         TourStep::permission,
         {Post{TourEvents::didCapture, capture("text", "x")}, Wait{5}, Press{}, Wait{0.9}},
         TourStep::palette,
         2},
        {"RememberedStepsCompleteOneAfterAnother",
         TourStep::copy,
         {Post{TourEvents::paletteDidShow}, Post{TourEvents::paletteDidSearch},
          Post{TourEvents::didCapture, capture("text")}, Wait{0.9}, Wait{0.9}, Wait{0.9}},
         TourStep::paste,
         4},
        {"RememberedStepsEachWaitTheirOwnPause",
         TourStep::copy,
         {Post{TourEvents::paletteDidShow}, Post{TourEvents::paletteDidSearch},
          Post{TourEvents::didCapture, capture("text")}, Wait{0.9}, Wait{0.5}},
         TourStep::palette,
         2,
         true},
        {"TwoEventsInThePauseMoveOnce",
         TourStep::palette,
         {Post{TourEvents::paletteDidShow}, Wait{0.3}, Post{TourEvents::paletteDidShow}, Wait{0.6},
          Wait{3}},
         TourStep::search,
         3},
        {"EventOfAPassedStepChangesNothing",
         TourStep::search,
         {Post{TourEvents::paletteDidShow}, Post{TourEvents::didCapture, capture("text")}, Wait{3}},
         TourStep::search,
         std::nullopt},
        {"WelcomeShortcutsAndDoneNeedTheButton",
         TourStep::shortcuts,
         {Post{TourEvents::popoverDidShow}, Post{TourEvents::didPaste}, Wait{3}},
         TourStep::shortcuts,
         std::nullopt},
        {"EachEventCompletesItsStep",
         TourStep::paste,
         {Post{TourEvents::didPaste}, Wait{0.9}, Post{TourEvents::explorerDidOpen}, Wait{0.9},
          Post{TourEvents::didCapture, capture("ocr")}, Wait{0.9},
          Post{TourEvents::didExpandSnippet}, Wait{0.9}, Post{TourEvents::popoverDidShow},
          Wait{0.9}},
         TourStep::shortcuts,
         9},
        {"ButtonsMoveOnAtOnce",
         TourStep::permission,
         {Press{}, Press{}, Press{}},
         TourStep::search,
         3},
        {"ShortcutsAdvanceToDone", TourStep::shortcuts, {Press{}}, TourStep::done, 10},
        // Mends: the delayed move after the pause needs the step unchanged.
        {"TwoPressesDuringThePauseNeverStepBack",
         TourStep::copy,
         {Post{TourEvents::didCapture, capture("text")}, Wait{0.2}, Press{}, Press{}, Wait{1}},
         TourStep::search,
         3},
        {"OnePressDuringThePauseDoesNotSkipAStep",
         TourStep::copy,
         {Post{TourEvents::didCapture, capture("text")}, Wait{0.2}, Press{}, Wait{1}},
         TourStep::palette,
         2},
    };
    for (const Sequence& row : table) {
        SCOPED_TRACE(row.name);
        env.defaults->remove(TourModel::stepKey);
        auto model = make(row.start);
        play(*model, row.actions);
        EXPECT_EQ(model->step(), row.expectedStep);
        EXPECT_EQ(env.savedStep(), row.expectedSaved);
        EXPECT_EQ(model->isStepDone(), row.expectedDoneLook);
    }
}

TEST_F(TourModelTest, CapturePreviewIsKeptForTheDoneLook) {
    auto model = make(TourStep::copy);
    env.post(TourEvents::didCapture, capture("text", "abc"));
    EXPECT_EQ(model->justCompleted(), TourStep::copy);
    EXPECT_EQ(model->lastCapturePreview(), "abc");
    // An OCR capture's preview is not taken; a non-string preview leaves the last one.
    env.post(TourEvents::didCapture, capture("ocr", "scan"));
    env.post(TourEvents::didCapture, base::UserInfo{{"kind", int64_t{3}}, {"preview", int64_t{4}}});
    EXPECT_EQ(model->lastCapturePreview(), "abc");
    EXPECT_EQ(model->doneEarly(), (std::set<TourStep>{TourStep::ocr}));
}

TEST_F(TourModelTest, StartingDoesNotSaveTheStep) {
    auto model = make(TourStep::search);
    EXPECT_EQ(model->step(), TourStep::search);
    EXPECT_EQ(env.savedStep(), std::nullopt);
}

TEST_F(TourModelTest, EnteringTheSnippetStepSeedsTheSampleAndTurnsExpansionOn) {
    auto model = make(TourStep::snippet);
    auto sample = env.store.snippetForKeyword(":hi");
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->name, "Sample greeting");
    EXPECT_EQ(sample->text, "Hello from Quorvel \U0001F44B");
    EXPECT_TRUE(env.settings->keywordExpansion());
    EXPECT_EQ(env.hooks.keywordStarts, 1);
    EXPECT_EQ(env.defaults->boolean("keywordExpansion"), true);

    // Entering it again creates no second sample and writes the setting no more.
    model = make(TourStep::ocr);
    model->advance();
    EXPECT_EQ(model->step(), TourStep::snippet);
    EXPECT_EQ(env.store.fetchSnippets().size(), 1u);
    EXPECT_EQ(env.hooks.keywordStarts, 1);
}

TEST_F(TourModelTest, OnlyAnExactKeywordCountsAsTheSample) {
    for (const char* other : {":HI", ":hi "}) {
        TourEnvironment fresh;
        fresh.store.createSnippet({.name = "Mine", .text = "text", .keyword = std::string(other)});
        TourModel model(fresh.services(), TourStep::snippet);
        EXPECT_EQ(fresh.store.fetchSnippets().size(), 2u) << other;
    }
    env.store.createSnippet({.name = "Mine", .text = "text", .keyword = std::string(":hi")});
    auto model = make(TourStep::snippet);
    EXPECT_EQ(env.store.fetchSnippets().size(), 1u);
}

TEST_F(TourModelTest, PermissionPollNotifiesOnlyOnChange) {
    env.keySender.setTrusted(false);
    auto model = make(TourStep::permission);
    EXPECT_FALSE(model->accessibilityGranted());
    int changes = 0;
    QObject::connect(model.get(), &TourModel::changed, [&] { ++changes; });
    env.scheduler.advance(3);
    EXPECT_EQ(changes, 0);
    env.keySender.setTrusted(true);
    env.scheduler.advance(1);
    EXPECT_TRUE(model->accessibilityGranted());
    EXPECT_EQ(changes, 1);
    env.keySender.setTrusted(false);
    env.scheduler.advance(1);
    EXPECT_FALSE(model->accessibilityGranted());
    EXPECT_EQ(changes, 2);
}

TEST_F(TourModelTest, FinishMarksShownAndCallsOnFinish) {
    auto model = make(TourStep::done);
    int finishes = 0;
    model->onFinish = [&] { ++finishes; };
    env.defaults->set(TourModel::stepKey, int64_t{10});
    model->advance();
    EXPECT_EQ(finishes, 1);
    EXPECT_TRUE(env.shown());
    EXPECT_EQ(env.savedStep(), std::nullopt);
}

TEST_F(TourModelTest, AGoneModelReactsToNothing) {
    auto model = make(TourStep::copy);
    env.center.post(TourEvents::didCapture, nullptr, capture("text"));
    model.reset();  // the queued delivery, the pause and the poll find it gone
    env.scheduler.advance(5);
    EXPECT_EQ(env.scheduler.pendingCount(), 0u);
    EXPECT_EQ(env.savedStep(), std::nullopt);

    // The pause of a completed step finds it gone too.
    model = make(TourStep::palette);
    env.post(TourEvents::paletteDidShow);
    model.reset();
    env.scheduler.advance(5);
    EXPECT_EQ(env.savedStep(), std::nullopt);
}

}  // namespace
}  // namespace app
