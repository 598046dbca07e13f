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
    std::vector<std::string> clusters;
    std::size_t caret = 0;
    auto insert = [&](std::string cluster) {
        clusters.insert(clusters.begin() + static_cast<std::ptrdiff_t>(caret), std::move(cluster));
        ++caret;
    };
    for (const KeyStep& step : output()) {
        if (step.kind == KeyStep::Kind::text) {
            for (std::string& cluster : base::text::graphemes(step.text))
                insert(std::move(cluster));
        } else if (step.kind == KeyStep::Kind::press && step.combo.modifiers == 0) {
            switch (step.combo.key) {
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
                    if (caret > 0) {
                        clusters.erase(clusters.begin() + static_cast<std::ptrdiff_t>(caret - 1));
                        --caret;
                    }
                    break;
                case Key::forwardDelete:
                    if (caret < clusters.size()) {
                        clusters.erase(clusters.begin() + static_cast<std::ptrdiff_t>(caret));
                    }
                    break;
                case Key::leftArrow:
                    if (caret > 0) --caret;
                    break;
                case Key::rightArrow:
                    if (caret < clusters.size()) ++caret;
                    break;
                default:
                    break;
            }
        }
    }
    std::string text;
    for (const std::string& cluster : clusters) text += cluster;
    return text;
}

void FakeKeySender::clearOutput() {
    std::lock_guard lock(mutex_);
    output_.clear();
}

}  // namespace platform::fake
