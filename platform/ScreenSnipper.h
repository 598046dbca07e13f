#pragma once
// The interactive screen snip: the user drags a rectangle over a still picture of the screens
// (Escape or a click without a drag cancels), and the chosen part is saved as a PNG file.
//
// begin() returns false when no snip can start (no screen); otherwise `finished` runs once on
// the main thread, with true when the PNG was written at `destination` and false when the user
// cancelled (nothing is written then). Main thread only; one snip at a time (a begin() while
// one runs returns false).

#include <functional>
#include <string>

namespace platform {

class ScreenSnipper {
public:
    using Finished = std::function<void(bool saved)>;

    virtual ~ScreenSnipper() = default;
    virtual bool begin(const std::string& destination, Finished finished) = 0;
};

}  // namespace platform
