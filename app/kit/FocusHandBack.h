#pragma once
// Gives the keyboard back to the window that had it before one of our panels took it.
//
// A key-capable panel on X11 becomes the active window while it is open; the user's app loses
// the focus for that time. remember() notes the active window when the panel shows; restore()
// re-activates it when the panel closes, but only while the panel still holds the focus: if the
// user clicked into another window meanwhile, that window keeps it. The window remembered may
// be one of ours (a panel opened from the palette gives the focus back to the palette).
//
// Value-like helper owned by its panel; main thread only. Without X11 both calls do nothing.

#include <cstdint>
#include <optional>

class QWidget;

namespace kit {

class FocusHandBack {
public:
    // Notes the active window, unless it is `self` (a panel shown again keeps what it had).
    void remember(const QWidget* self);
    // Re-activates the remembered window when `self` (about to hide) is still the active one,
    // or no window is active. Returns whether an activation was asked for.
    bool restore(const QWidget* self);

    std::optional<std::uint32_t> remembered() const { return previous_; }

private:
    std::optional<std::uint32_t> previous_;
};

}  // namespace kit
