#include "core/SelfTest.h"

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/Log.h"
#include "base/Text.h"
#include "base/Uuid.h"
#include "core/ClipStore.h"
#include "core/Placeholders.h"
#include "core/SecretDetector.h"

namespace core {

namespace {

// The locale the placeholder engine formats dates in, so that the year compared below is
// counted in the calendar that "yyyy" is written in.
icu::Locale dateLocale() {
    return icu::Locale(Placeholders::userLocaleId().c_str());
}

// The year of `now` in the user's calendar and time zone; 0 when ICU cannot build a calendar.
int currentYear(double now) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(
        icu::Calendar::createInstance(icu::TimeZone::createDefault(), dateLocale(), status));
    if (U_FAILURE(status) || !calendar) return 0;
    calendar->setTime(now * 1000.0, status);
    const int32_t year = calendar->get(UCAL_YEAR, status);
    return U_FAILURE(status) ? 0 : year;
}

// The text with every Unicode decimal digit written as its ASCII digit: the user's locale may
// write the year in its own digits (Arabic-Indic, Persian), which are the same number.
std::string asciiDigits(std::string_view text) {
    std::u32string codePoints = base::text::toCodePoints(text);
    for (char32_t& c : codePoints) {
        if (const std::optional<int> value = base::text::digitValue(c)) {
            c = static_cast<char32_t>(U'0' + *value);
        }
    }
    return base::text::fromCodePoints(codePoints);
}

class Checker {
public:
    void check(std::string_view name, bool passed, std::string_view detail = {}) {
        std::string line = passed ? "PASS " : "FAIL ";
        line += name;
        if (!passed && !detail.empty()) {
            line += " \u2014 ";
            line += detail;
        }
        base::out(line);
        if (!passed) ++failures_;
    }
    int failures() const { return failures_; }

private:
    int failures_ = 0;
};

bool containsId(const std::vector<ClipItem>& items, int64_t id) {
    for (const ClipItem& item : items) {
        if (item.id == id) return true;
    }
    return false;
}

}  // namespace

int runSelfTestChecks(ClipStore& store, const base::Clock& clock) {
    Checker t;
    // Taken once: a run across the turn of the year may fail the two date checks.
    const int thisYear = currentYear(clock.now());
    const std::string year = std::to_string(thisYear);
    const std::string nextYear = std::to_string(thisYear + 1);
    const auto expand = [&clock](std::string_view text) {
        return Placeholders::expand(text, clock);
    };

    {
        const std::string result = expand("today: {date format=\"yyyy\"}");
        t.check("placeholder {date format}", asciiDigits(result) == "today: " + year, result);
    }
    {
        const std::string result = expand("{date format=\"MMM\" | uppercase | trim}");
        t.check("placeholder pipes",
                result == base::text::toUpper(result) && result.find('{') == std::string::npos,
                result);
    }
    {
        const std::string result = expand("{uuid}");
        t.check("placeholder {uuid}", base::parseUuid(result).has_value(), result);
    }
    {
        const std::string result = expand("{nosuchthing}");
        t.check("unknown placeholder passthrough", result == "{nosuchthing}", result);
    }
    {
        const std::string result = expand("{date format=\"yyyy\" offset=\"+1y\"}");
        t.check("placeholder date offset", asciiDigits(result) == nextYear, result);
    }

    t.check("OTP detected", SecretDetector::expiryDate("482913", clock).has_value());
    t.check("Visa test number detected (Luhn)",
            SecretDetector::expiryDate("4111 1111 1111 1111", clock).has_value());
    t.check("Luhn-invalid number ignored",
            !SecretDetector::expiryDate("4111 1111 1111 1112", clock).has_value());
    t.check("normal text ignored",
            !SecretDetector::expiryDate("meet at 4pm tomorrow", clock).has_value());
    t.check("phone-ish long digits ignored",
            !SecretDetector::expiryDate("call me maybe", clock).has_value());

    const std::string text = "selftest-" + base::newUuidUpper();
    const std::optional<ClipItem> inserted =
        store.insert(text, ClipKind::text, {.sourceApp = std::string("SelfTest")});
    t.check("store insert", inserted.has_value());

    {
        bool found = false;
        for (const ClipItem& item : store.search(text.substr(0, 12), 200)) {
            if (item.text == text) found = true;
        }
        t.check("FTS prefix search finds it", found);
    }

    if (inserted) {
        store.promoteToSnippet(inserted->id, {.name = "Self Test", .keyword = std::string(":st")});
        const std::optional<ClipItem> snippet = store.snippetForKeyword(":st");
        t.check("snippet promotion + keyword lookup", snippet && snippet->id == inserted->id);

        store.deleteClip(inserted->id);
        t.check("delete", !containsId(store.search(text, 200), inserted->id));
    }

    const std::optional<ClipItem> expiring =
        store.insert("expiring-" + base::newUuidUpper(), ClipKind::text,
                     {.sourceApp = std::string("SelfTest"), .expiresAt = clock.now() - 1.0});
    store.sweepExpired();
    if (expiring) {
        t.check("expired secret swept", !containsId(store.fetchHistory(50), expiring->id));
    }

    base::out("");
    if (t.failures() > 0) {
        base::out(std::to_string(t.failures()) + " self-test(s) FAILED.");
    } else {
        base::out("All self-tests passed.");
    }
    return t.failures();
}

void runSelfTest() {
    if (runSelfTestChecks(ClipStore::shared()) > 0) {
        std::fflush(stdout);
        std::exit(1);
    }
}

}  // namespace core
