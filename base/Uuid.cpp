#include "base/Uuid.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdlib>

namespace base {

namespace {

// getrandom(2) draws from the kernel CSPRNG; it only blocks before the pool is first
// initialised at boot. Short reads happen only for requests above 256 bytes or on signals.
void fillRandom(uint8_t* out, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::getrandom(out + done, size - done, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            // No randomness means no safe identities; continuing would hand out predictable
            // ids, which is worse than stopping.
            std::abort();
        }
        done += static_cast<std::size_t>(n);
    }
}

UuidBytes randomV4() {
    UuidBytes bytes{};
    fillRandom(bytes.data(), bytes.size());
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return bytes;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isDashPosition(std::size_t i) {
    return i == 8 || i == 13 || i == 18 || i == 23;
}

bool isLowerHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

}  // namespace

std::string newUuid() {
    return formatUuid(randomV4(), false);
}

std::string newUuidUpper() {
    return formatUuid(randomV4(), true);
}

std::string formatUuid(const UuidBytes& bytes, bool upperCase) {
    const char* digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 0x0F]);
    }
    return text;
}

std::optional<UuidBytes> parseUuid(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    UuidBytes bytes{};
    std::size_t out = 0;
    for (std::size_t i = 0; i < 36;) {
        if (isDashPosition(i)) {
            if (text[i] != '-') return std::nullopt;
            ++i;
            continue;
        }
        int hi = hexValue(text[i]);
        int lo = hexValue(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        bytes[out++] = static_cast<uint8_t>(hi << 4 | lo);
        i += 2;
    }
    return bytes;
}

bool isProgramMadeIdentity(std::string_view text) {
    if (text.size() == 32) {
        for (char c : text)
            if (!isLowerHex(c)) return false;
        return true;
    }
    if (text.size() == 36) {
        for (std::size_t i = 0; i < 36; ++i) {
            if (isDashPosition(i) ? text[i] != '-' : !isLowerHex(text[i])) return false;
        }
        return true;
    }
    return false;
}

}  // namespace base
