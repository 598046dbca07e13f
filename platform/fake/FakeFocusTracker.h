#pragma once
// Scripted focus for tests: the test says which element has the focus and where its caret is.
// Nothing is reported while stopped, as the real tracker knows nothing then, nor after a
// restart until the focus moves. The text geometry
// request answers from the scripted selection, range bounds and extents, and records which ranges
// it was asked for, in order. Also a scripted
// SecureInputProbe for the monitor's tests.
//
// Identity types; main thread only.

#include <optional>
#include <utility>
#include <vector>

#include "platform/FocusTracker.h"
#include "platform/SecureInputProbe.h"

namespace platform::fake {

class FakeFocusTracker final : public FocusTracker {
public:
    bool start() override {
        running_ = available_;
        return running_;
    }
    // As the real tracker, a stopped one forgets the focus: after start() it knows nothing until
    // the focus moves (setFocused()).
    void stop() override {
        running_ = false;
        focused_.reset();
    }
    bool isRunning() const override { return running_; }
    std::optional<FocusedElement> focused() const override {
        return running_ ? focused_ : std::nullopt;
    }
    std::optional<ScreenRect> caretBounds() override {
        return running_ && focused_ ? caret_ : std::nullopt;
    }

    std::optional<FocusedTextGeometry> focusedTextGeometry() override {
        ++geometryRequests_;
        if (!running_ || !focused_ || !answers_) return std::nullopt;
        FocusedTextGeometry geometry;
        geometry.pid = focused_->pid;
        geometry.selection = selection_;
        if (selection_) {
            for (const TextRange& range : caretCandidateRanges(*selection_)) {
                rangesAsked_.push_back(range);
                std::optional<ScreenRectF> bounds;
                for (const auto& [known, rect] : rangeBounds_) {
                    if (known == range) bounds = rect;
                }
                geometry.rangeBounds.emplace_back(range, bounds);
            }
        }
        geometry.elementExtents = extents_;
        return geometry;
    }

    // --- test controls ---
    // The selected range, or the caret as (offset, 0); none: no text.
    void setSelection(std::optional<TextRange> selection) { selection_ = selection; }
    // What the application answers for the bounds of `range` (none: no rectangle).
    void setRangeBounds(TextRange range, std::optional<ScreenRectF> bounds) {
        for (auto& entry : rangeBounds_) {
            if (entry.first == range) {
                entry.second = bounds;
                return;
            }
        }
        rangeBounds_.emplace_back(range, bounds);
    }
    void setElementExtents(std::optional<ScreenRect> extents) { extents_ = extents; }
    // When false, the application never answers (the request times out).
    void setAnswers(bool answers) { answers_ = answers; }
    const std::vector<TextRange>& rangesAsked() const { return rangesAsked_; }
    int geometryRequests() const { return geometryRequests_; }
    void clearRangesAsked() { rangesAsked_.clear(); }
    void setAvailable(bool available) { available_ = available; }
    void setFocused(std::optional<FocusedElement> element) { focused_ = std::move(element); }
    void setCaret(std::optional<ScreenRect> caret) { caret_ = caret; }

private:
    bool available_ = true;
    bool running_ = false;
    std::optional<FocusedElement> focused_;
    std::optional<ScreenRect> caret_;
    std::optional<TextRange> selection_;
    std::vector<std::pair<TextRange, std::optional<ScreenRectF>>> rangeBounds_;
    std::optional<ScreenRect> extents_;
    bool answers_ = true;
    std::vector<TextRange> rangesAsked_;
    int geometryRequests_ = 0;
};

class FakeSecureInputProbe final : public SecureInputProbe {
public:
    SecureInputState current() override {
        ++calls_;
        return state_;
    }
    void set(SecureInputState state) { state_ = std::move(state); }
    int calls() const { return calls_; }

private:
    SecureInputState state_;
    int calls_ = 0;
};

}  // namespace platform::fake
