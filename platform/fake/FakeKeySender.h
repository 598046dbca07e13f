#pragma once
// In-memory KeySender for tests: it records every step it "sends", pauses included, so a test
// can compare the whole output with a table (`output()`, or `transcript()` in readable form).
//
// By default a script runs inside send(): its steps are appended to the output and its
// completion is called before send() returns. With setManualRun(true) scripts wait in a queue
// until the test calls runPending(), which lets a test act while an expansion is "being typed".
// Untrusted, it still records what it is sent (the real backend would deliver nothing), and
// counts the prompts asked for.
//
// Identity type. Like the real backend it may be called from any thread (internally locked);
// completions run on the thread that runs the script.

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/KeySender.h"

namespace platform::fake {

// A one-line text field as an application holds it: grapheme clusters and a caret. Text inserts
// at the caret; Return, Tab and Space insert their character; Backspace and forward Delete
// remove one cluster; Left and Right move the caret; other keys change nothing. A value.
class FakeTextField {
public:
    void insert(const std::string& text);
    void press(Key key);
    // A step of a key script: its text as the real sender types it (typedForm), or its press
    // when no modifier is held.
    void apply(const KeyStep& step);
    static std::string typedForm(const std::string& text);
    std::string text() const;
    // The text with the caret shown as "|".
    std::string withCaret() const;

private:
    std::vector<std::string> clusters_;
    std::size_t caret_ = 0;
};

class FakeKeySender : public KeySender {
public:
    FakeKeySender() = default;
    FakeKeySender(const FakeKeySender&) = delete;
    FakeKeySender& operator=(const FakeKeySender&) = delete;

    bool isTrusted() const override;
    void requestTrust() override;
    void send(KeyScript script, Completion completion = {}) override;

    // --- Test controls -------------------------------------------------------------------------
    void setTrusted(bool trusted);
    int trustRequests() const;
    void setManualRun(bool manual);
    // Runs every queued script in order (with manual run); returns how many ran.
    int runPending();
    std::size_t pendingCount() const;
    int scriptCount() const;  // scripts sent so far, run or not

    // Every step of every script run so far, in order.
    KeyScript output() const;
    // The output as describe() lines.
    std::vector<std::string> transcript() const;
    // What a one-line text field that starts empty would hold after the output: text inserts
    // at the caret, Return/Tab/Space insert their character, Backspace and forward Delete
    // remove one character, Left and Right move the caret; other presses change nothing.
    std::string typedText() const;
    void clearOutput();

private:
    struct Queued {
        KeyScript script;
        Completion completion;
    };
    void run(Queued queued);

    mutable std::mutex mutex_;
    bool trusted_ = true;
    bool manual_ = false;
    int trustRequests_ = 0;
    int scripts_ = 0;
    std::deque<Queued> pending_;
    KeyScript output_;
};

}  // namespace platform::fake
