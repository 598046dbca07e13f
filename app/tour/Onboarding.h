#pragma once
// Onboarding: shows the welcome tour. It decides when the tour shows (first launch, resume after
// an interrupted tour, replay from the settings, the "--tour" switch), builds the tour panel
// around TourView, places it, and ends the tour when it is finished, skipped or closed.
//
// The panel floats above other windows and never takes the keyboard, so what the user types
// while trying a step stays in their app. Finishing ("Start using Quorvel", "Skip tour") and
// closing (the panel's close button) both mark the tour shown; quitting stores nothing beyond
// the step the model saved, so the next launch resumes there.
//
// A namespace over one current tour (at most one panel and model). The composition root
// installs the services before the first call; without them both entry points log and do
// nothing. Main thread only.

#include <QPointer>

#include "app/tour/TourModel.h"
#include "app/tour/TourStep.h"

namespace kit {
class FloatingPanel;
}

namespace app {

class Onboarding {
public:
    Onboarding() = delete;

    // The services must outlive every tour shown (nullptr uninstalls).
    static void install(const TourModel::Services* services);

    // Shows the tour unless it was finished or dismissed: at the saved step when it is 1...10,
    // else from the first step.
    static void showIfNeeded();
    // Shows the tour at `startAt`, or brings the panel already shown to the front (the step is
    // then ignored).
    static void show(TourStep startAt);

    // The current tour, for tests and the application's reopen handler.
    static kit::FloatingPanel* panel();
    static TourModel* model();
    // Drops the current tour without storing anything, as the end of the process does.
    static void discard();
};

}  // namespace app
