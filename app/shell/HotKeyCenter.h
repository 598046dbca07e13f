#pragma once
// The registry of the program's system-wide hot keys: each registration gets the next id (from
// 1, never reused, consumed also when the claim fails), its handler is kept under that id, and a
// press of the combination runs the handler, whichever application is in front. Registrations
// are never undone. Every registration logs one line: "hotkey <label> registered", or "hotkey
// <label> FAILED to register, OSStatus <n>" with " (already taken by another app)" when another
// application holds the combination.
//
// Key codes and masks are the design's (macOS virtual key codes, Carbon modifier masks), turned
// into this platform's keys by the key table (Command is Super in global hot keys).
//
// Identity type with one instance, built and installed by the composition root (AppServices) over
// the desktop's HotKeyBackend (which must outlive it). Main thread only: registrations and handlers
// run there.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/HotKeyBackend.h"

namespace app {

class HotKeyCenter {
public:
    using Handler = std::function<void()>;

    // The id record's signature: the four characters "QRVL".
    static constexpr std::uint32_t kSignature = 0x5152564c;
    // The status logged for a key code that names no key here.
    static constexpr int kUnknownKeyStatus = -1;

    explicit HotKeyCenter(platform::HotKeyBackend& backend);
    HotKeyCenter(const HotKeyCenter&) = delete;
    HotKeyCenter& operator=(const HotKeyCenter&) = delete;

    // The installed instance; asking before installation ends the process with a message.
    static HotKeyCenter& shared();
    // nullptr uninstalls (tests). The caller keeps ownership.
    static void install(HotKeyCenter* center);

    // Claims the combination for `handler`. `keyCode` and `modifiers` must fit in 32 bits;
    // `label` appears only in the log.
    void registerHotKey(std::int64_t keyCode, std::int64_t modifiers, const std::string& label,
                        Handler handler);

    // State, for the application's diagnostics and for tests.
    std::uint32_t nextId() const { return nextId_; }
    bool installed() const { return installed_; }
    // One entry per registration in call order: the claim's reference, none when it failed.
    const std::vector<std::optional<std::uint64_t>>& refs() const { return refs_; }

private:
    void installIfNeeded();
    void handle(platform::HotKeyId id);

    platform::HotKeyBackend& backend_;
    std::map<std::uint32_t, Handler> handlers_;
    std::vector<std::optional<std::uint64_t>> refs_;
    std::uint32_t nextId_ = 1;
    bool installed_ = false;
};

}  // namespace app
