#include "app/tour/TourModel.h"

#include <utility>

#include "app/settings/AppSettings.h"
#include "app/settings/TourEvents.h"
#include "base/DefaultsStore.h"
#include "base/Log.h"
#include "core/ClipStore.h"
#include "platform/KeySender.h"

namespace app {

TourModel::TourModel(Services services, TourStep startAt, QObject* parent)
    : QObject(parent), services_(services), alive_(std::make_shared<bool>(true)) {
    accessibilityGranted_ = services_.keySender.isTrusted();
    step_ = startAt;

    observe(TourEvents::didCapture, [this](const base::Notification& n) { onCapture(n); });
    observe(TourEvents::paletteDidShow, [this](const auto&) { record(TourStep::palette); });
    observe(TourEvents::paletteDidSearch, [this](const auto&) { record(TourStep::search); });
    observe(TourEvents::didPaste, [this](const auto&) { record(TourStep::paste); });
    observe(TourEvents::explorerDidOpen, [this](const auto&) { record(TourStep::organise); });
    observe(TourEvents::didExpandSnippet, [this](const auto&) { record(TourStep::snippet); });
    observe(TourEvents::popoverDidShow, [this](const auto&) { record(TourStep::menuBar); });

    std::weak_ptr<bool> alive = alive_;
    trustTimer_ = platform::ScheduledTask(
        services_.scheduler, services_.scheduler.repeating(kTrustPollSeconds, [this, alive] {
            if (alive.lock()) pollTrust();
        }));

    enter(startAt);
}

TourModel::~TourModel() {
    *alive_ = false;
    for (auto token : observers_) services_.center.removeObserver(token);
    trustTimer_.cancel();
}

void TourModel::observe(const char* name, std::function<void(const base::Notification&)> handler) {
    std::weak_ptr<bool> alive = alive_;
    observers_.push_back(services_.center.addObserver(
        name, nullptr, &services_.mainExecutor,
        [alive, handler = std::move(handler)](const base::Notification& n) {
            auto live = alive.lock();
            if (live && *live) handler(n);
        }));
}

void TourModel::onCapture(const base::Notification& notification) {
    const std::string* kind = notification.string("kind");
    if (kind && *kind == "ocr") {
        record(TourStep::ocr);
        return;
    }
    if (const std::string* preview = notification.string("preview")) {
        lastCapturePreview_ = *preview;
        emit changed();
    }
    record(TourStep::copy);
}

void TourModel::record(TourStep step) {
    if (step == step_) {
        complete(step);
    } else if (tour::rawValue(step) > tour::rawValue(step_)) {
        doneEarly_.insert(step);
        base::logf("tour noted {} ahead of time", tour::title(step));
    }
}

void TourModel::complete(TourStep step) {
    if (justCompleted_ == step) return;
    justCompleted_ = step;
    base::logf("tour step completed: {}", tour::title(step));
    emit changed();
    std::weak_ptr<bool> alive = alive_;
    services_.scheduler.postAfter(kDoneLookSeconds, [this, alive, step] {
        auto live = alive.lock();
        if (!live || !*live || justCompleted_ != step) return;
        justCompleted_.reset();
        // A button pressed during the pause has already moved on; moving again from there
        // would skip a step, or step back after two presses.
        if (step_ == step && tour::rawValue(step) < tour::kStepCount - 1) {
            go(static_cast<TourStep>(tour::rawValue(step) + 1));
        } else {
            emit changed();
        }
    });
}

void TourModel::go(TourStep step) {
    step_ = step;
    base::logf("tour step {} {}", tour::rawValue(step), tour::title(step));
    if (!services_.defaults.set(stepKey, static_cast<int64_t>(tour::rawValue(step)))) {
        base::logf("could not save the setting {}", stepKey);
    }
    emit changed();
    enter(step);
}

void TourModel::enter(TourStep step) {
    if (doneEarly_.erase(step) > 0) {
        std::weak_ptr<bool> alive = alive_;
        services_.scheduler.post([this, alive, step] {
            auto live = alive.lock();
            if (live && *live) complete(step);
        });
    }
    if (step == TourStep::snippet) {
        if (!services_.store.snippetForKeyword(sampleKeyword)) {
            services_.store.createSnippet({.name = "Sample greeting",
                                           .text = "Hello from Quorvel \U0001F44B",
                                           .keyword = std::string(sampleKeyword)});
        }
        if (!services_.settings.keywordExpansion()) services_.settings.setKeywordExpansion(true);
    }
}

void TourModel::pollTrust() {
    const bool granted = services_.keySender.isTrusted();
    if (granted == accessibilityGranted_) return;
    accessibilityGranted_ = granted;
    emit changed();
}

void TourModel::advance() {
    if (tour::rawValue(step_) < tour::kStepCount - 1) {
        go(static_cast<TourStep>(tour::rawValue(step_) + 1));
    } else {
        finish();
    }
}

void TourModel::finish() {
    if (!services_.defaults.set(shownKey, true))
        base::logf("could not save the setting {}", shownKey);
    services_.defaults.remove(stepKey);
    if (onFinish) onFinish();
}

}  // namespace app
