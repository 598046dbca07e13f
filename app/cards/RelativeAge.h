#pragma once
// RelativeAge: how long ago a clip was captured, in the short relative form of the user's locale
// ("now", "12 sec. ago", "5 min. ago", "3 days ago"), the one wording every list of clips uses.
// The unit is the largest whole one that fits (seconds up to a minute, then minutes, hours,
// days, weeks, months, years); a time in the future reads as now.
//
// Static operations over one ICU formatter per locale, built on first use. Main thread only.

#include <QString>

#include <string>

#include "core/ClipItem.h"

namespace app {

class RelativeAge {
public:
    RelativeAge() = delete;

    // The age of `then` at `now`, in the default locale.
    static QString text(core::Time then, core::Time now);
    // The same in the ICU locale `locale` ("en_US", "de_DE"); for tests and previews.
    static QString text(core::Time then, core::Time now, const std::string& locale);
    // Seconds until the text of an age can next change, so a list refreshes no more than needed.
    static double secondsUntilChange(core::Time then, core::Time now);
};

}  // namespace app
