#pragma once
// Random version-4 UUIDs and the standard text form. Thread-safe.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace base {

using UuidBytes = std::array<uint8_t, 16>;

// "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx", lower case.
std::string newUuid();
// The same form in upper case.
std::string newUuidUpper();
std::string formatUuid(const UuidBytes& bytes, bool upperCase = false);
// Parses the 36-character standard form, either case; anything else is none.
std::optional<UuidBytes> parseUuid(std::string_view text);
// True for the identities this program makes itself: a 36-character lower-case UUID, or 32
// lower-case hex digits. Only such values are safe to use inside file names.
bool isProgramMadeIdentity(std::string_view text);

}  // namespace base
