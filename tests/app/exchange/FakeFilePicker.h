#pragma once
// A FilePicker that remembers each request and answers only when the test says so, as the
// user would: choose a file (and a pop-up item) or cancel.

#include <optional>
#include <utility>

#include "app/exchange/FilePicker.h"

namespace app::testing {

class FakeFilePicker final : public FilePicker {
public:
    void askForSave(const SaveRequest& request, SaveHandler answer) override {
        ++saveRequests;
        lastSave = request;
        pendingSave_ = std::move(answer);
    }
    void askForOpen(const OpenRequest& request, OpenHandler answer) override {
        ++openRequests;
        lastOpen = request;
        pendingOpen_ = std::move(answer);
    }

    void chooseSave(const QString& path, int choice) {
        std::exchange(pendingSave_, nullptr)(SaveAnswer{path, choice});
    }
    void cancelSave() { std::exchange(pendingSave_, nullptr)(std::nullopt); }
    void chooseOpen(const QString& path) { std::exchange(pendingOpen_, nullptr)(path); }
    void cancelOpen() { std::exchange(pendingOpen_, nullptr)(std::nullopt); }

    int saveRequests = 0;
    int openRequests = 0;
    SaveRequest lastSave;
    OpenRequest lastOpen;

private:
    SaveHandler pendingSave_;
    OpenHandler pendingOpen_;
};

}  // namespace app::testing
