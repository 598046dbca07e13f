#include "app/cards/RelativeAge.h"

#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

#include <cmath>
#include <map>
#include <memory>

namespace app {

namespace {

struct Step {
    double seconds;  // length of one unit
    double limit;    // first age shown in the next unit
    UDateRelativeUnit unit;
};

constexpr double kMinute = 60, kHour = 3600, kDay = 86400;
constexpr Step kSteps[] = {
    {1, kMinute, UDAT_RELATIVE_SECONDS},         {kMinute, kHour, UDAT_RELATIVE_MINUTES},
    {kHour, kDay, UDAT_RELATIVE_HOURS},          {kDay, 7 * kDay, UDAT_RELATIVE_DAYS},
    {7 * kDay, 30 * kDay, UDAT_RELATIVE_WEEKS},  {30 * kDay, 365 * kDay, UDAT_RELATIVE_MONTHS},
    {365 * kDay, HUGE_VAL, UDAT_RELATIVE_YEARS},
};

icu::RelativeDateTimeFormatter* formatter(const std::string& locale) {
    static std::map<std::string, std::unique_ptr<icu::RelativeDateTimeFormatter>> cache;
    auto found = cache.find(locale);
    if (found != cache.end()) return found->second.get();
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale icuLocale =
        locale.empty() ? icu::Locale::getDefault() : icu::Locale::createFromName(locale.c_str());
    auto made = std::make_unique<icu::RelativeDateTimeFormatter>(
        icuLocale, nullptr, UDAT_STYLE_SHORT, UDISPCTX_CAPITALIZATION_NONE, status);
    if (U_FAILURE(status)) made.reset();
    return cache.emplace(locale, std::move(made)).first->second.get();
}

QString toQString(const icu::UnicodeString& text) {
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

}  // namespace

QString RelativeAge::text(core::Time then, core::Time now) {
    return text(then, now, std::string());
}

QString RelativeAge::text(core::Time then, core::Time now, const std::string& locale) {
    icu::RelativeDateTimeFormatter* format = formatter(locale);
    const double age = now - then;
    if (!format) return QString();
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString out;
    // NaN and future times compare false here and read as now.
    if (!(age >= 1)) {
        format->format(UDAT_DIRECTION_PLAIN, UDAT_ABSOLUTE_NOW, out, status);
        return U_FAILURE(status) ? QString() : toQString(out);
    }
    for (const Step& step : kSteps) {
        if (age < step.limit) {
            const double count = std::floor(age / step.seconds);
            format->format(count, UDAT_DIRECTION_LAST, step.unit, out, status);
            break;
        }
    }
    return U_FAILURE(status) ? QString() : toQString(out);
}

double RelativeAge::secondsUntilChange(core::Time then, core::Time now) {
    const double age = now - then;
    if (!(age >= 1)) return std::isnan(age) ? kMinute : std::max(1.0 - age, 0.01);
    for (const Step& step : kSteps) {
        if (age < step.limit) return step.seconds - std::fmod(age, step.seconds);
    }
    return kDay;
}

}  // namespace app
