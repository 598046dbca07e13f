#include "platform/fake/FakeKeySender.h"

#include "base/Text.h"

namespace platform::fake {

bool FakeKeySender::isTrusted() const {
    std::lock_guard lock(mutex_);
    return trusted_;
}

void FakeKeySender::requestTrust() {
    std::lock_guard lock(mutex_);
    ++trustRequests_;
}

void FakeKeySender::send(KeyScript script, Completion completion) {
    Queued queued{std::move(script), std::move(completion)};
    {
        std::lock_guard lock(mutex_);
        ++scripts_;
        if (manual_ || !pending_.empty()) {
            pending_.push_back(std::move(queued));
            return;
        }
    }
    run(std::move(queued));
}

void FakeKeySender::run(Queued queued) {
    {
        std::lock_guard lock(mutex_);
        output_.insert(output_.end(), queued.script.begin(), queued.script.end());
    }
    // Outside the lock: a completion may send the next script.
    if (queued.completion) queued.completion();
}

void FakeKeySender::setTrusted(bool trusted) {
    std::lock_guard lock(mutex_);
    trusted_ = trusted;
}

int FakeKeySender::trustRequests() const {
    std::lock_guard lock(mutex_);
    return trustRequests_;
}

void FakeKeySender::setManualRun(bool manual) {
    std::lock_guard lock(mutex_);
    manual_ = manual;
}

int FakeKeySender::runPending() {
    int count = 0;
    for (;;) {
        Queued next;
        {
            std::lock_guard lock(mutex_);
            if (pending_.empty()) return count;
            next = std::move(pending_.front());
            pending_.pop_front();
        }
        run(std::move(next));
        ++count;
    }
}

std::size_t FakeKeySender::pendingCount() const {
    std::lock_guard lock(mutex_);
    return pending_.size();
}

int FakeKeySender::scriptCount() const {
    std::lock_guard lock(mutex_);
    return scripts_;
}

KeyScript FakeKeySender::output() const {
    std::lock_guard lock(mutex_);
    return output_;
}

std::vector<std::string> FakeKeySender::transcript() const {
    std::vector<std::string> lines;
    for (const KeyStep& step : output()) lines.push_back(describe(step));
    return lines;
}

std::string FakeKeySender::typedText() const {
    FakeTextField field;
    for (const KeyStep& step : output()) field.apply(step);
    return field.text();
}

void FakeKeySender::clearOutput() {
    std::lock_guard lock(mutex_);
    output_.clear();
}

// What typing `text` puts into a field, as the real sender types it: a line break (CR LF
// being one) as Return, a tab as Tab, and nothing for the other control characters.
std::string FakeTextField::typedForm(const std::string& text) {
    std::string typed;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\r') {
            typed += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (c == '\n' || c == '\t' || (c >= 0x20 && c != 0x7f)) {
            // C1 controls (U+0080..U+009F) arrive as 0xC2 0x80..0x9F.
            if (c == 0xC2 && i + 1 < text.size() &&
                static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
                ++i;
                continue;
            }
            typed += static_cast<char>(c);
        }
    }
    return typed;
}

void FakeTextField::insert(const std::string& text) {
    for (std::string& cluster : base::text::graphemes(text)) {
        clusters_.insert(clusters_.begin() + static_cast<std::ptrdiff_t>(caret_),
                         std::move(cluster));
        ++caret_;
    }
}

void FakeTextField::press(Key key) {
    switch (key) {
        case Key::returnKey:
        case Key::keypadEnter:
            insert("\n");
            break;
        case Key::tab:
            insert("\t");
            break;
        case Key::space:
            insert(" ");
            break;
        case Key::deleteKey:
            if (caret_ > 0)
                clusters_.erase(clusters_.begin() + static_cast<std::ptrdiff_t>(--caret_));
            break;
        case Key::forwardDelete:
            if (caret_ < clusters_.size())
                clusters_.erase(clusters_.begin() + static_cast<std::ptrdiff_t>(caret_));
            break;
        case Key::leftArrow:
            if (caret_ > 0) --caret_;
            break;
        case Key::rightArrow:
            if (caret_ < clusters_.size()) ++caret_;
            break;
        default:
            break;
    }
}

void FakeTextField::apply(const KeyStep& step) {
    if (step.kind == KeyStep::Kind::text) insert(typedForm(step.text));
    if (step.kind == KeyStep::Kind::press && step.combo.modifiers == 0) press(step.combo.key);
}

std::string FakeTextField::text() const {
    std::string text;
    for (const std::string& cluster : clusters_) text += cluster;
    return text;
}

std::string FakeTextField::withCaret() const {
    std::string text;
    for (std::size_t i = 0; i <= clusters_.size(); ++i) {
        if (i == caret_) text += "|";
        if (i < clusters_.size()) text += clusters_[i];
    }
    return text;
}

}  // namespace platform::fake
