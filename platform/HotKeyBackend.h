#pragma once
// System-wide hot keys: a key combination that reaches this program whichever application is
// in front, and that no other application sees while we hold it.
//
// registerHotKey() claims a combination and says at once whether that worked: another
// application may already hold it ("already taken"), in which case nothing is claimed and the
// combination stays with its owner. Each registration carries the caller's id record, and
// every press of a claimed combination calls the press handler with that record: once per
// press, never for the key repeats of a held key, never for the release.
//
// Main thread only: registerHotKey() and setPressHandler() are called there, and the handler
// runs there (from the event loop), never re-entrantly from inside registerHotKey(). There is
// no unregistering: a claimed combination is held until the backend is destroyed.

#include <cstdint>
#include <functional>

#include "platform/Keys.h"

namespace platform {

// The id record a registration is known by: the program's signature and a per-registration id.
struct HotKeyId {
    std::uint32_t signature = 0;
    std::uint32_t id = 0;
    bool operator==(const HotKeyId&) const = default;
};

enum class HotKeyStatus {
    ok,
    alreadyTaken,  // another application holds the combination
    failed,        // anything else (no display, a key the keyboard lacks); see errorCode
};

struct HotKeyRegistration {
    HotKeyStatus status = HotKeyStatus::failed;
    // The platform's error number when the claim did not hold (never 0 then): for alreadyTaken
    // the display's "access denied" error; 0 when status is ok.
    int errorCode = 0;
    // An opaque non-zero reference to the claim when status is ok; 0 otherwise.
    std::uint64_t ref = 0;
    bool operator==(const HotKeyRegistration&) const = default;
};

class HotKeyBackend {
public:
    using PressHandler = std::function<void(HotKeyId)>;

    virtual ~HotKeyBackend() = default;

    // Replaces the handler for presses of every registered combination (empty: presses are
    // dropped).
    virtual void setPressHandler(PressHandler handler) = 0;

    // Claims `combo` for this program and ties it to `id`. Synchronous: the result says whether
    // the claim holds. A combination this program already holds counts as already taken.
    virtual HotKeyRegistration registerHotKey(KeyCombo combo, HotKeyId id) = 0;
};

}  // namespace platform
