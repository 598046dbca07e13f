#include "core/SecretDetector.h"

#include <array>
#include <string>

#include "base/Regex.h"
#include "base/Text.h"

namespace core {

namespace {

// Compared with the start of the trimmed text, case-sensitively, in this order.
constexpr std::array<std::string_view, 5> kSecretPrefixes = {
    "-----BEGIN",  // PEM encapsulation boundary (RFC 7468): keys and certificates of any label
    "ghp_",        // GitHub classic personal access token
    "sk-",         // secret API key of AI-model services
    "xoxb-",       // Slack bot token
    "AKIA",        // AWS access-key id
};

// ICU patterns: \d is any Unicode decimal digit, and without the multiline flag the anchors
// hold at the ends of the whole text, so a text of several lines matches neither.
const base::Regex& oneTimeCodePattern() {
    static const base::Regex pattern(R"(^\d{4,8}$)");
    return pattern;
}

const base::Regex& cardPattern() {
    static const base::Regex pattern(R"(^\d[\d \-]{11,21}\d$)");
    return pattern;
}

}  // namespace

bool SecretDetector::luhnValid(std::u32string_view digits) {
    int sum = 0;
    std::size_t position = 0;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it, ++position) {
        const std::optional<int> value = base::text::digitValue(*it);
        if (!value) return false;
        int v = *value;
        if (position % 2 == 1) {
            v *= 2;
            if (v > 9) v -= 9;
        }
        sum += v;
    }
    return sum % 10 == 0;
}

std::optional<Time> SecretDetector::expiryDate(std::string_view text, const base::Clock& clock) {
    if (!autoExpiryEnabled.load(std::memory_order_relaxed)) return std::nullopt;

    // ICU's $ would also match before a final line break; trimming first keeps "code\n" a code
    // and the anchors meaningful.
    const std::string trimmed = base::text::trimWhitespace(text);

    // A code has at most 8 characters and a card at most 23, each at most 4 UTF-8 bytes: a
    // longer text (a pasted page, say) skips both patterns and their UTF-16 copies.
    if (trimmed.size() <= 8 * 4 && oneTimeCodePattern().search(trimmed)) {
        return clock.now() + expiryInterval;
    }

    if (trimmed.size() <= 23 * 4 && cardPattern().search(trimmed)) {
        std::u32string digits;
        for (char32_t c : base::text::toCodePoints(trimmed)) {
            if (c != U' ' && c != U'-') digits.push_back(c);
        }
        if (digits.size() >= 13 && digits.size() <= 19 && luhnValid(digits)) {
            return clock.now() + expiryInterval;
        }
        // A card-shaped text that fails the count or the checksum still gets the prefix test.
    }

    for (std::string_view prefix : kSecretPrefixes) {
        if (std::string_view(trimmed).starts_with(prefix)) return clock.now() + expiryInterval;
    }
    return std::nullopt;
}

}  // namespace core
