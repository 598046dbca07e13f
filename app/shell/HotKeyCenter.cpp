#include "app/shell/HotKeyCenter.h"

#include "base/Log.h"
#include "base/Shared.h"
#include "platform/Keys.h"

namespace app {
namespace {

base::Installed<HotKeyCenter> gShared{"HotKeyCenter"};

}  // namespace

HotKeyCenter::HotKeyCenter(platform::HotKeyBackend& backend) : backend_(backend) {}

HotKeyCenter& HotKeyCenter::shared() {
    return gShared.get();
}
void HotKeyCenter::install(HotKeyCenter* center) {
    gShared.install(center);
}

void HotKeyCenter::installIfNeeded() {
    if (installed_) return;
    installed_ = true;
    backend_.setPressHandler([this](platform::HotKeyId id) { handle(id); });
}

void HotKeyCenter::registerHotKey(std::int64_t keyCode, std::int64_t modifiers,
                                  const std::string& label, Handler handler) {
    installIfNeeded();
    const std::uint32_t id = nextId_++;
    handlers_[id] = std::move(handler);

    platform::HotKeyRegistration result{platform::HotKeyStatus::failed, kUnknownKeyStatus, 0};
    const std::optional<platform::KeyCombo> combo = platform::hotKeyComboFromMac(
        static_cast<std::uint32_t>(keyCode), static_cast<std::uint32_t>(modifiers));
    if (combo) result = backend_.registerHotKey(*combo, {kSignature, id});

    if (result.status == platform::HotKeyStatus::ok) {
        refs_.emplace_back(result.ref);
        base::logf("hotkey {} registered", label);
    } else {
        refs_.emplace_back(std::nullopt);
        const bool taken = result.status == platform::HotKeyStatus::alreadyTaken;
        base::logf("hotkey {} FAILED to register, OSStatus {}{}", label, result.errorCode,
                   taken ? " (already taken by another app)" : "");
    }
}

void HotKeyCenter::handle(platform::HotKeyId id) {
    // Only the id selects the handler; ids start at 1, so a zeroed record matches nothing.
    auto found = handlers_.find(id.id);
    if (found == handlers_.end() || !found->second) return;
    Handler handler = found->second;  // a copy: the handler may register further keys
    handler();
}

}  // namespace app
