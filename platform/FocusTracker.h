#pragma once
// The element that has the keyboard focus in whichever application the user works in, as the
// desktop's accessibility layer reports it. There is no "what is focused now" question on this
// desktop: a tracker follows focus events from its start, so it knows the focus only once the
// focus has moved after start().
//
// It serves the secure-input probe (a focused password field) and the caret picker (where the
// text caret is on screen).
//
// Identity type. start() and stop() on the main thread; focused() from any thread (internally
// locked); caretBounds() waits for the owning application's answer, bounded by a short timeout.

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

struct FocusedElement {
    // A text field whose content is concealed (a password entry).
    bool passwordText = false;
    // A field that takes typed text.
    bool editableText = false;
    // The display name of the element's application; may be empty.
    std::string applicationName;
    // 0 when unknown.
    std::int64_t pid = 0;

    bool operator==(const FocusedElement&) const = default;
};

// Screen coordinates in pixels.
struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const ScreenRect&) const = default;
};

class FocusTracker {
public:
    virtual ~FocusTracker() = default;

    // Begins following focus events; false when the desktop has no accessibility bus. A second
    // start() while running returns true.
    virtual bool start() = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;

    // The focused element, or none when nothing has the focus (or its application is gone).
    virtual std::optional<FocusedElement> focused() const = 0;

    // The bounds of the character at the text caret of the focused element (of the caret
    // itself at the end of the text), or none when the focus is not in text or the application
    // does not answer in time. An empty field may answer a zero rectangle.
    virtual std::optional<ScreenRect> caretBounds() = 0;
};

}  // namespace platform
