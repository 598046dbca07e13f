#pragma once
// A HUD presenter that records the lines it is given, installed on a fake scheduler for the
// life of the object.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/feedback/HUD.h"
#include "platform/fake/FakeScheduler.h"

namespace app::testing {

class RecordingHud final : public HudPresenter {
public:
    struct Line {
        std::string message;
        std::string symbol;
        bool operator==(const Line&) const = default;
    };

    explicit RecordingHud(platform::fake::FakeScheduler& scheduler) : scheduler_(scheduler) {
        HUD::install(&scheduler_, this);
    }
    ~RecordingHud() override { HUD::install(nullptr, nullptr); }
    RecordingHud(const RecordingHud&) = delete;
    RecordingHud& operator=(const RecordingHud&) = delete;

    void present(const std::string& message, const std::string& symbol) override {
        lines.push_back({message, symbol});
    }
    void fadeOut(double, std::function<void()> done) override { done(); }
    void dismiss() override {}

    std::vector<Line> lines;

private:
    platform::fake::FakeScheduler& scheduler_;
};

}  // namespace app::testing
