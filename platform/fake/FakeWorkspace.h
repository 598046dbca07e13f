#pragma once
// A scripted workspace for tests: the test says which application is in front, whether one of
// our windows is active, which icons exist and whether Reduce Motion is on. activate() of a
// known application brings it to the front (it becomes frontmost and our window stops being
// active) and is recorded; an application whose window the test marked gone cannot be
// activated. Requests to open a web address or a file are recorded and succeed.
//
// Identity type; main thread only, like the interface.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/Workspace.h"

namespace platform::fake {

class FakeWorkspace final : public Workspace {
public:
    // `ownPid` is the pid that isThisProgram() recognises.
    explicit FakeWorkspace(std::int64_t ownPid = 4242) : ownPid_(ownPid) {}

    std::optional<RunningApp> frontmostApp() override { return frontmost_; }
    bool thisProgramIsActive() override { return ownActive_; }
    std::optional<std::uint64_t> activeOwnWindow() override {
        if (!ownActive_) return std::nullopt;
        return ownWindow_;
    }
    bool isThisProgram(const RunningApp& app) const override { return app.pid == ownPid_; }
    bool activate(const RunningApp& app) override;
    std::optional<std::string> iconForAppId(const std::string& appId) override;
    bool reduceMotion() override { return reduceMotion_; }
    bool openUrl(const std::string& url) override;
    bool openFile(const std::string& path) override;

    // --- test controls ---
    // Another application comes to the front (or, with nothing, none has been seen yet).
    void setFrontmost(std::optional<RunningApp> app) {
        frontmost_ = std::move(app);
        ownActive_ = false;
    }
    // One of our windows takes the keyboard; the frontmost application stays what it was.
    void setThisProgramActive(bool active, std::uint64_t window = 0) {
        ownActive_ = active;
        ownWindow_ = window;
    }
    void setIcon(const std::string& appId, const std::string& icon) { icons_[appId] = icon; }
    void setReduceMotion(bool on) { reduceMotion_ = on; }
    void setWindowGone(std::uint64_t window) { goneWindows_.insert(window); }

    std::int64_t ownPid() const { return ownPid_; }
    const std::vector<RunningApp>& activations() const { return activations_; }
    // Every open request in order, as "url <address>" or "file <path>".
    const std::vector<std::string>& openings() const { return openings_; }

private:
    std::int64_t ownPid_;
    std::optional<RunningApp> frontmost_;
    bool ownActive_ = false;
    std::uint64_t ownWindow_ = 0;
    bool reduceMotion_ = false;
    std::map<std::string, std::string> icons_;
    std::set<std::uint64_t> goneWindows_;
    std::vector<RunningApp> activations_;
    std::vector<std::string> openings_;
};

}  // namespace platform::fake
