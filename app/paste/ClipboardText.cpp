#include "app/paste/ClipboardText.h"

#include <future>
#include <optional>
#include <utility>

#include "platform/Pasteboard.h"
#include "platform/Scheduler.h"

namespace app {

ClipboardText::ClipboardText(platform::Pasteboard& pasteboard, platform::Scheduler& mainScheduler,
                             std::chrono::milliseconds timeout)
    : pasteboard_(pasteboard),
      scheduler_(mainScheduler),
      timeout_(timeout),
      mainThread_(std::this_thread::get_id()),
      prepared_(std::make_shared<Prepared>()) {}

ClipboardText::~ClipboardText() = default;

std::string ClipboardText::read() const {
    platform::Pasteboard* board = &pasteboard_;
    std::weak_ptr<Prepared> weak = prepared_;
    const auto readNow = [board, weak] {
        if (auto prepared = weak.lock(); prepared && prepared->changeCount == board->changeCount())
            return prepared->text;
        return board->readString().value_or(std::string());
    };
    if (std::this_thread::get_id() == mainThread_) return readNow();
    // The promise is shared with the posted work, which may run after this call gave up.
    auto result = std::make_shared<std::promise<std::string>>();
    std::future<std::string> future = result->get_future();
    scheduler_.post([result, readNow] { result->set_value(readNow()); });
    if (future.wait_for(timeout_) != std::future_status::ready) return {};
    return future.get();
}

void ClipboardText::prepare(std::function<void()> done) {
    // `done` runs once: when the text came, or when kPrepareBound is up, whichever is first (a
    // read may also wait behind an earlier one). A text that comes later still counts.
    struct Call {
        std::weak_ptr<Prepared> prepared;
        std::function<void()> done;
        void finish() {
            if (auto call = std::exchange(done, nullptr)) call();
        }
    };
    auto call = std::make_shared<Call>(Call{prepared_, std::move(done)});
    const std::int64_t at = pasteboard_.changeCount();
    scheduler_.postAfter(kPrepareBound, [call, at] {
        auto prepared = call->prepared.lock();
        if (!prepared || !call->done) return;
        if (prepared->changeCount != at) *prepared = {at, {}};
        call->finish();
    });
    pasteboard_.readContent({.images = false, .readMarked = true, .within = kPrepareBound},
                            scheduler_, [call](platform::PasteboardContent content) {
                                auto prepared = call->prepared.lock();
                                if (!prepared) return;
                                prepared->changeCount = content.changeCount;
                                prepared->text = !content.filePaths.empty()
                                                     ? platform::filePathsText(content.filePaths)
                                                     : content.text.value_or(std::string());
                                call->finish();
                            });
}

}  // namespace app
