#pragma once
// TextRecognizer that runs each recognition in a short-lived child process: the program itself
// started with "--recognize-text <path>" (or any program given), which recognises with the
// in-process engine, writes the result to its standard output and exits. The engine's models
// and buffers (tens of megabytes that the allocator keeps after the first image) live and die
// with the child, so the idle program stays small.
//
// The child's answer is one line per result, "barcode <hex>" or "line <hex>" (UTF-8 as
// lower-case hex, so a payload may hold line breaks). A child that cannot start, fails, or
// takes longer than the timeout (it is killed then) yields nothing, as a file that is not an
// image does.
//
// Identity type; recognize() from any thread, several at once (each has its own child).

#include <string>

#include "platform/TextRecognizer.h"

namespace platform::x11 {

class ChildProcessRecognizer final : public TextRecognizer {
public:
    static constexpr const char* kSwitch = "--recognize-text";

    // `program`: the executable to run with kSwitch and the path (empty: this process's own).
    explicit ChildProcessRecognizer(std::string program = {}, double timeoutSeconds = 60.0);

    RecognizedText recognize(const std::string& imagePath) override;

    // The child's side: recognises `imagePath` in process, writes the answer to standard
    // output, and returns the exit status.
    static int runChild(const std::string& imagePath);

    // The answer's text for a result, and back (lines that do not parse are skipped).
    static std::string encode(const RecognizedText& found);
    static RecognizedText decode(const std::string& answer);

private:
    std::string program_;
    double timeoutSeconds_;
};

}  // namespace platform::x11
