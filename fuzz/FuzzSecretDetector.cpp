// The secret detector answers every text with no expiry or exactly now + 60 s.
#include <cstdint>

#include "base/Clock.h"
#include "core/SecretDetector.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const base::FakeClock clock;
    const auto expiry = core::SecretDetector::expiryDate(fuzzing::view(data, size), clock);
    if (expiry)
        fuzzing::check(*expiry == clock.now() + core::SecretDetector::expiryInterval,
                       "a secret expires 60 s after now");
    return 0;
}
