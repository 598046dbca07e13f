// The tour panel: when the tour shows and at which step, the panel's kind and place, closing
// versus finishing versus quitting, the replay, and what the view shows; and gallery pictures
// of every step.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>

#include "app/kit/FloatingPanel.h"
#include "app/kit/Theme.h"
#include "app/settings/TourEvents.h"
#include "app/tour/Onboarding.h"
#include "app/tour/TourView.h"
#include "tests/app/support/RecordingHud.h"
#include "tests/app/tour/TourFixture.h"
#include "tests/support/Gallery.h"
#include "tests/support/QtEnvironment.h"

namespace app {
namespace {

[[maybe_unused]] auto* const kEnv = testsupport::addQtOffscreenEnvironment();

void flushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

struct OnboardingTest : ::testing::Test {
    testing::TourEnvironment env;
    std::unique_ptr<TourModel::Services> services =
        std::make_unique<TourModel::Services>(env.services());

    OnboardingTest() { Onboarding::install(services.get()); }
    ~OnboardingTest() override {
        Onboarding::discard();
        flushDeletes();
        Onboarding::install(nullptr);
    }
    TourView* view() const {
        return Onboarding::panel() ? Onboarding::panel()->findChild<TourView*>() : nullptr;
    }
    QPushButton* button(const char* name) const {
        return view()->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    QString label(const char* name) const {
        return view()->findChild<QLabel*>(QString::fromLatin1(name))->text();
    }
    // A new launch: the same defaults file read again, no tour in memory.
    void relaunch() {
        Onboarding::discard();
        flushDeletes();
        env.settings.reset();
        env.defaults = std::make_unique<base::DefaultsStore>(env.defaultsFile);
        env.settings = std::make_unique<AppSettings>(*env.defaults, env.store, env.loginItems);
        services = std::make_unique<TourModel::Services>(env.services());
        Onboarding::install(services.get());
    }
};

TEST_F(OnboardingTest, SavedStepDecidesWhereTheTourStarts) {
    struct Row {
        const char* name;
        std::optional<int64_t> saved;
        TourStep expected;
    };
    const std::vector<Row> rows = {
        {"Absent", std::nullopt, TourStep::permission},
        {"Zero", 0, TourStep::permission},
        {"Eleven", 11, TourStep::permission},
        {"Negative", -1, TourStep::permission},
        {"Three", 3, TourStep::search},
        {"Ten", 10, TourStep::done},
        {"Seven", 7, TourStep::snippet},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Onboarding::discard();
        flushDeletes();
        if (row.saved) {
            env.defaults->set(TourModel::stepKey, *row.saved);
        } else {
            env.defaults->remove(TourModel::stepKey);
        }
        Onboarding::showIfNeeded();
        ASSERT_NE(Onboarding::model(), nullptr);
        EXPECT_EQ(Onboarding::model()->step(), row.expected);
        EXPECT_TRUE(Onboarding::panel()->isVisible());
    }
    // Resuming at the snippet step seeded the sample before the panel showed.
    EXPECT_TRUE(env.store.snippetForKeyword(":hi"));
}

TEST_F(OnboardingTest, AFinishedTourStaysAwayButShowStartsIt) {
    env.defaults->set(TourModel::shownKey, true);
    Onboarding::showIfNeeded();
    EXPECT_EQ(Onboarding::panel(), nullptr);
    Onboarding::show(TourStep::copy);
    ASSERT_NE(Onboarding::model(), nullptr);
    EXPECT_EQ(Onboarding::model()->step(), TourStep::copy);
}

TEST_F(OnboardingTest, PanelFloatsWithoutTakingTheKeyboardAboveTheCentre) {
    Onboarding::show(TourStep::permission);
    kit::FloatingPanel* panel = Onboarding::panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->kind(), kit::PanelKind::NonKey);
    EXPECT_EQ(panel->level(), kit::PanelLevel::Floating);
    const QRect visible = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect frame = panel->contentGeometry();
    EXPECT_EQ(frame.size(), QSize(420, 360));
    EXPECT_EQ(frame.center().x(), visible.center().x());
    EXPECT_NEAR(frame.y(), visible.y() + (visible.height() - 360) / 2 - 0.08 * visible.height(), 1);
    // No button can be pressed by Return: none takes the focus.
    for (QPushButton* b : view()->findChildren<QPushButton*>()) {
        EXPECT_EQ(b->focusPolicy(), Qt::NoFocus) << b->objectName().toStdString();
        EXPECT_FALSE(b->isDefault());
    }
}

TEST_F(OnboardingTest, DraggingTheBackgroundMovesThePanel) {
    Onboarding::show(TourStep::copy);
    kit::FloatingPanel* panel = Onboarding::panel();
    const QRect before = panel->contentGeometry();
    const QPointF local(200, 250);
    const QPointF global = view()->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(view(), &press);
    QMouseEvent move(QEvent::MouseMove, local + QPointF(30, 20), global + QPointF(30, 20),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view(), &move);
    EXPECT_EQ(panel->contentGeometry().topLeft(), before.topLeft() + QPoint(30, 20));
}

TEST_F(OnboardingTest, TourFlagWhileAnUnfinishedTourShowsOnlyRaisesIt) {
    env.defaults->set(TourModel::stepKey, int64_t{3});
    Onboarding::showIfNeeded();
    TourModel* first = Onboarding::model();
    Onboarding::show(TourStep::permission);
    EXPECT_EQ(Onboarding::model(), first);
    EXPECT_EQ(first->step(), TourStep::search);
}

TEST_F(OnboardingTest, ClosingEndsTheTourForGoodButQuittingResumes) {
    // Quitting at step 3 after the model moved there: the next launch resumes at 3.
    Onboarding::show(TourStep::palette);
    Onboarding::model()->advance();
    relaunch();
    Onboarding::showIfNeeded();
    ASSERT_NE(Onboarding::model(), nullptr);
    EXPECT_EQ(Onboarding::model()->step(), TourStep::search);

    // Closing with the panel's own button: shown, step removed, nothing next launch.
    QPointer<TourModel> model = Onboarding::model();
    view()->findChild<QToolButton*>(QStringLiteral("tourCloseButton"))->click();
    EXPECT_FALSE(model.isNull());  // released from the event loop, not inside the close
    EXPECT_EQ(Onboarding::panel(), nullptr);
    EXPECT_TRUE(env.shown());
    EXPECT_EQ(env.savedStep(), std::nullopt);
    flushDeletes();
    EXPECT_TRUE(model.isNull());
    relaunch();
    Onboarding::showIfNeeded();
    EXPECT_EQ(Onboarding::panel(), nullptr);
}

TEST_F(OnboardingTest, EndingTheTourDoesNotFreeTheModelInsideItsOwnCall) {
    Onboarding::show(TourStep::copy);
    QPointer<TourModel> model = Onboarding::model();
    QPointer<kit::FloatingPanel> panel = Onboarding::panel();
    bool aliveAfterFinish = false;
    QObject::connect(model.data(), &QObject::destroyed, [&] { aliveAfterFinish = false; });
    model->onFinish = [inner = model->onFinish, &model, &aliveAfterFinish] {
        inner();
        aliveAfterFinish = !model.isNull();
    };
    button("tourSkipButton")->click();
    EXPECT_TRUE(aliveAfterFinish);
    EXPECT_EQ(Onboarding::panel(), nullptr);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(env.shown());
    flushDeletes();
    EXPECT_TRUE(model.isNull());
    EXPECT_TRUE(panel.isNull());
    // An ended tour reacts to no further event.
    env.post(TourEvents::didCapture, {{"kind", std::string("text")}});
    env.scheduler.advance(2);
    EXPECT_EQ(env.savedStep(), std::nullopt);
}

TEST_F(OnboardingTest, ReplayStartsAtTheFirstStepAfterTheTourWasFinished) {
    Onboarding::show(TourStep::done);
    button("tourMainButton")->click();  // "Start using Quorvel"
    flushDeletes();
    EXPECT_TRUE(env.shown());
    EXPECT_EQ(Onboarding::panel(), nullptr);
    Onboarding::show(TourStep::permission);
    ASSERT_NE(Onboarding::model(), nullptr);
    EXPECT_EQ(Onboarding::model()->step(), TourStep::permission);
}

TEST_F(OnboardingTest, PermissionRowFollowsThePoll) {
    testing::RecordingHud hud(env.scheduler);
    env.keySender.setTrusted(false);
    Onboarding::show(TourStep::permission);
    EXPECT_EQ(label("tourPermissionStatus"), "Auto-paste not available in this session");
    EXPECT_EQ(view()->mainButtonText(), "Continue without it");
    button("tourGrantButton")->click();
    env.scheduler.runPending();
    EXPECT_EQ(env.keySender.trustRequests(), 1);
    EXPECT_EQ(hud.lines,
              (std::vector<testing::RecordingHud::Line>{
                  {"Auto-paste needs an X11 session with the XTest extension", "lock.open"}}));

    env.keySender.setTrusted(true);
    env.scheduler.advance(1);
    EXPECT_EQ(label("tourPermissionStatus"), "Auto-paste available");
    EXPECT_TRUE(button("tourGrantButton")->isHidden());
    EXPECT_EQ(view()->mainButtonText(), "Continue");
}

TEST_F(OnboardingTest, ViewShowsProgressStatusAndButtonsByStep) {
    struct Row {
        TourStep step;
        const char* progress;
        double bar;
        const char* main;
        bool skip;
    };
    const std::vector<Row> rows = {
        {TourStep::permission, "STEP 1 OF 11", 0.0, "Continue", false},
        {TourStep::copy, "STEP 2 OF 11", 0.1, "I did it", true},
        {TourStep::search, "STEP 4 OF 11", 0.3, "I did it", true},
        {TourStep::organise, "STEP 6 OF 11", 0.5, "Skip this step", true},
        {TourStep::menuBar, "STEP 9 OF 11", 0.8, "Skip this step", true},
        {TourStep::shortcuts, "STEP 10 OF 11", 0.9, "Continue", true},
        {TourStep::done, "STEP 11 OF 11", 1.0, "Start using Quorvel", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.progress);
        Onboarding::discard();
        flushDeletes();
        Onboarding::show(row.step);
        EXPECT_EQ(view()->progressText(), row.progress);
        EXPECT_DOUBLE_EQ(view()->progress(), row.bar);
        EXPECT_EQ(view()->mainButtonText(), row.main);
        EXPECT_EQ(!button("tourSkipButton")->isHidden(), row.skip);
        const bool shortcuts = row.step == TourStep::shortcuts;
        EXPECT_EQ(!view()->findChild<QWidget*>(QStringLiteral("tourCheatSheet"))->isHidden(),
                  shortcuts);
        EXPECT_EQ(
            !view()->findChild<QLabel*>(QStringLiteral("tourKeyChip"))->parentWidget()->isHidden(),
            tour::shortcut(row.step).has_value());
    }
}

TEST_F(OnboardingTest, DoneLookNamesTheCaptureOnlyOnTheCopyStep) {
    Onboarding::show(TourStep::copy);
    EXPECT_EQ(view()->statusText(), "Waiting for you to try it\u2026");
    env.post(TourEvents::didCapture,
             {{"kind", std::string("text")}, {"preview", std::string("abc")}});
    EXPECT_EQ(view()->statusText(), "Captured \u201Cabc\u201D");
    env.scheduler.advance(0.9);
    EXPECT_EQ(Onboarding::model()->step(), TourStep::palette);
    EXPECT_EQ(view()->statusText(), "Waiting for you to try it\u2026");
    env.post(TourEvents::paletteDidShow);
    EXPECT_EQ(view()->statusText(), "Done");
}

// --- gallery ------------------------------------------------------------------------------------

struct TourGallery : OnboardingTest {
    void shoot(const QString& name) {
        for (bool dark : {false, true}) {
            Onboarding::panel()->setAppearance(dark ? kit::Appearance::Dark
                                                    : kit::Appearance::Light);
            QCoreApplication::processEvents();
            const QString file = QStringLiteral("tour/") + name + (dark ? "-dark" : "-light");
            ASSERT_TRUE(testsupport::saveToGallery(*view(), file)) << file.toStdString();
        }
    }
};

TEST_F(TourGallery, EveryStepAndState) {
    env.keySender.setTrusted(false);
    for (TourStep step : tour::allSteps()) {
        Onboarding::discard();
        flushDeletes();
        Onboarding::show(step);
        static const char* const names[] = {"permission", "copy",      "palette", "search",
                                            "paste",      "organise",  "ocr",     "snippet",
                                            "menubar",    "shortcuts", "done"};
        shoot(QStringLiteral("step-%1-%2")
                  .arg(tour::rawValue(step), 2, 10, QLatin1Char('0'))
                  .arg(QLatin1String(names[tour::rawValue(step)])));
    }
    Onboarding::discard();
    flushDeletes();
    env.keySender.setTrusted(true);
    Onboarding::show(TourStep::permission);
    shoot(QStringLiteral("permission-granted"));

    Onboarding::discard();
    flushDeletes();
    Onboarding::show(TourStep::copy);
    env.post(TourEvents::didCapture, {{"kind", std::string("text")},
                                      {"preview", std::string("Привет, Ελλάδα — a long copied")}});
    shoot(QStringLiteral("done-look-copy"));
}

}  // namespace
}  // namespace app
