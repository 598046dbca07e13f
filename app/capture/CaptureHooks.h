#pragma once
// The two services the capture paths hand their results to, as plain callables, so that the
// watchers stay apart from the recognition engine and the toast window. The application wires
// them to the text recogniser and the capture toast; tests record the calls.
//
// Values (std::function); called on the main thread only.

#include <functional>
#include <optional>
#include <string>

namespace app {

// Recognises the text lines and barcode payloads of the image file at `imagePath` off the main
// thread. `completion` runs exactly once, later, on the main thread, with the text (possibly
// empty); never inside the call.
using RecognizeText = std::function<void(const std::string& imagePath,
                                         std::function<void(const std::string& text)> completion)>;

// Shows the capture toast: an optional image to show as the thumbnail, a title and an optional
// subtitle.
using ShowToast =
    std::function<void(const std::optional<std::string>& imagePath, const std::string& title,
                       const std::optional<std::string>& subtitle)>;

}  // namespace app
