#pragma once
// Decides whether a captured text is a short-lived secret (a one-time code, a payment-card
// number that passes the Luhn check, or a key or token with a known prefix) and gives such a
// text an expiry 60 seconds after the call; the store's expiry sweep removes it later.
//
// A set of static operations. Threading: any thread. The switch is an atomic, so the settings
// object may flip it while capture and text recognition read it; the patterns are compiled once
// and immutable.

#include <atomic>
#include <optional>
#include <string_view>

#include "base/Clock.h"
#include "core/ClipItem.h"

namespace core {

class SecretDetector {
public:
    SecretDetector() = delete;

    // The lifetime a detected secret gets, in seconds.
    static constexpr double expiryInterval = 60.0;

    // Process-wide switch, true at start; off means no text is ever treated as a secret.
    // Turning it off affects only texts asked about afterwards.
    static inline std::atomic<bool> autoExpiryEnabled{true};

    // clock.now() + expiryInterval when `text` (as captured, untrimmed) is a secret, otherwise
    // none. Every text, also the empty one, yields an answer.
    static std::optional<Time> expiryDate(std::string_view text,
                                          const base::Clock& clock = base::Clock::system());

private:
    // The Luhn checksum (ISO/IEC 7812-1) over code points that are Unicode decimal digits of
    // any script, each counting with its value; any other code point makes it false.
    static bool luhnValid(std::u32string_view digits);
};

}  // namespace core
