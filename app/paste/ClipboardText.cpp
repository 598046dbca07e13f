#include "app/paste/ClipboardText.h"

#include <future>
#include <memory>
#include <optional>

#include "platform/Pasteboard.h"
#include "platform/Scheduler.h"

namespace app {

ClipboardText::ClipboardText(platform::Pasteboard& pasteboard, platform::Scheduler& mainScheduler,
                             std::chrono::milliseconds timeout)
    : pasteboard_(pasteboard),
      scheduler_(mainScheduler),
      timeout_(timeout),
      mainThread_(std::this_thread::get_id()) {}

std::string ClipboardText::read() const {
    platform::Pasteboard* board = &pasteboard_;
    const auto readNow = [board] { return board->readString().value_or(std::string()); };
    if (std::this_thread::get_id() == mainThread_) return readNow();
    // The promise is shared with the posted work, which may run after this call gave up.
    auto result = std::make_shared<std::promise<std::string>>();
    std::future<std::string> future = result->get_future();
    scheduler_.post([result, readNow] { result->set_value(readNow()); });
    if (future.wait_for(timeout_) != std::future_status::ready) return {};
    return future.get();
}

}  // namespace app
