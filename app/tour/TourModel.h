#pragma once
// TourModel: drives the welcome tour. It holds the current step, listens for the seven tour
// events the rest of the program posts when the user does something, marks the step done when
// its event arrives, shows the done look for 0.9 s and then moves on. Events that arrive before
// their step is reached are remembered and complete that step as soon as it is entered. It
// polls the paste permission (the key sender's trust) once a second for the welcome step, saves
// every step it moves to so an interrupted tour resumes there, and seeds a sample snippet for
// the snippet step. It never touches windows: ending the tour goes to onFinish.
//
// An identity, created by Onboarding and shown by TourView; main thread only. The collaborators
// must outlive it. Destroying it removes its observers and stops its poll; a pause or deferred
// completion still scheduled then does nothing. changed() is emitted after every change of
// what the view shows.

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QObject>

#include "app/tour/TourStep.h"
#include "base/NotificationCenter.h"
#include "platform/Scheduler.h"

namespace base {
class DefaultsStore;
class Executor;
}  // namespace base
namespace core {
class ClipStore;
}
namespace platform {
class KeySender;
}

namespace app {

class AppSettings;

class TourModel : public QObject {
    Q_OBJECT
public:
    static constexpr const char* stepKey = "onboardingStep";
    static constexpr const char* shownKey = "onboardingShown";
    static constexpr double kDoneLookSeconds = 0.9;
    static constexpr double kTrustPollSeconds = 1.0;
    static constexpr const char* sampleKeyword = ":hi";

    struct Services {
        base::NotificationCenter& center;
        // Where the observers are delivered: the main thread's executor.
        base::Executor& mainExecutor;
        platform::Scheduler& scheduler;
        // Its trust is the paste permission the welcome step shows.
        platform::KeySender& keySender;
        base::DefaultsStore& defaults;
        core::ClipStore& store;
        AppSettings& settings;
    };

    // Observes, starts the poll and enters `startAt`; the start step is neither saved nor logged.
    TourModel(Services services, TourStep startAt, QObject* parent = nullptr);
    ~TourModel() override;
    TourModel(const TourModel&) = delete;
    TourModel& operator=(const TourModel&) = delete;

    TourStep step() const { return step_; }
    bool accessibilityGranted() const { return accessibilityGranted_; }
    std::optional<TourStep> justCompleted() const { return justCompleted_; }
    const std::optional<std::string>& lastCapturePreview() const { return lastCapturePreview_; }
    // Whether the view shows the current step's done look.
    bool isStepDone() const { return justCompleted_ == step_; }
    const std::set<TourStep>& doneEarly() const { return doneEarly_; }

    // The next step; at done, finish().
    void advance();
    // Ends the tour for good ("onboardingShown" true, "onboardingStep" removed), then onFinish.
    void finish();

    // Set once by the creator; hides the panel. It must not destroy the model inside the call.
    std::function<void()> onFinish;

signals:
    void changed();

private:
    void onCapture(const base::Notification& notification);
    void record(TourStep step);
    void complete(TourStep step);
    void go(TourStep step);
    void enter(TourStep step);
    void pollTrust();
    void observe(const char* name, std::function<void(const base::Notification&)> handler);

    Services services_;
    TourStep step_ = TourStep::permission;
    bool accessibilityGranted_ = false;
    std::optional<TourStep> justCompleted_;
    std::optional<std::string> lastCapturePreview_;
    std::set<TourStep> doneEarly_;
    std::vector<base::NotificationCenter::Token> observers_;
    platform::ScheduledTask trustTimer_;
    // Expires with the model, so scheduled work that outlives it does nothing.
    std::shared_ptr<bool> alive_;
};

}  // namespace app
