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
// locked); caretBounds() and focusedTextGeometry() wait for the owning application's answer,
// bounded by a short timeout (one timeout for the whole request).

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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

// A run of characters of a text: the first character's offset and the number of characters.
struct TextRange {
    int location = 0;
    int length = 0;
    bool operator==(const TextRange&) const = default;
};

// A rectangle as an application answers it, in screen pixels; it may be empty, at the origin or
// not finite, so whoever uses it checks it first.
struct ScreenRectF {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const ScreenRectF&) const = default;
};

// Where the focused text's selection or caret is, in one answer: what the caret picker needs to
// open beside it.
struct FocusedTextGeometry {
    // The focused element's process; 0 when unknown.
    std::int64_t pid = 0;
    // The selected range, or the caret as an empty range at its offset; none when the element
    // holds no text or does not tell.
    std::optional<TextRange> selection;
    // The bounds of each range of caretCandidateRanges(*selection), in that order; none for a
    // range the application gave no rectangle for.
    std::vector<std::pair<TextRange, std::optional<ScreenRectF>>> rangeBounds;
    // The element's own extents on screen; none when it does not tell.
    std::optional<ScreenRect> elementExtents;

    bool operator==(const FocusedTextGeometry&) const = default;
};

// The ranges whose bounds locate a selection or a caret, in the order to try them: a selection
// by itself; a bare caret at offset n by the character before it (n - 1, or 0 at the start), the
// character after it, and the caret's own empty range.
std::vector<TextRange> caretCandidateRanges(TextRange selection);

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

    // The selection or caret of the element of another application that took the focus last
    // (the followed focus: our own windows taking the keyboard, or its window being activated
    // again, do not change it), the bounds of its candidate ranges and the element's extents,
    // read in one request that waits at most the tracker's timeout in all. None while stopped,
    // before any other application's element had the focus, or when the application does not
    // answer in time. The caller checks `pid` against the frontmost application.
    virtual std::optional<FocusedTextGeometry> focusedTextGeometry() = 0;
};

}  // namespace platform
