// The archive manifest reader: whatever it accepts, writing it out and reading it again gives
// the same manifest.
#include <cstdint>

#include "core/StowboxArchive.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto decoded = core::StowboxArchive::decodeManifest(fuzzing::view(data, size));
    if (!decoded) return 0;
    const std::string encoded = core::StowboxArchive::encodeManifest(decoded.value());
    const auto again = core::StowboxArchive::decodeManifest(encoded);
    fuzzing::check(static_cast<bool>(again), "an encoded manifest decodes");
    fuzzing::check(again.value() == decoded.value(), "decode and encode round trip");
    return 0;
}
