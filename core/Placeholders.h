#pragma once
// The placeholder engine for snippet text: "{date}", "{time}" and "{datetime}" (with format=
// and offset=), "{clipboard}", "{stowbox offset=N}" and "{uuid}", each optionally followed by
// pipes ("|trim", "|uppercase", "|lowercase", "|percent-encode"). Names the engine does not
// know, "{cursor}" among them, stay in the text as written; the keyword expander gives
// "{cursor}" its meaning.
//
// A set of static operations with two settable providers. Threading: any thread. The paste
// service, the palette, the keyword expander's worker and the self-test may expand at once
// while process start replaces a provider, so each provider is guarded by its own lock; a
// provider runs outside that lock, on the expanding thread.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "base/Clock.h"

namespace core {

// A function value that any thread may call while another thread replaces it. Calling takes a
// copy of the current function under the lock and runs it outside, so a slow provider never
// blocks a replacement. An empty function yields a value-initialised result.
template <typename Signature>
class SharedFunction;

template <typename R, typename... Args>
class SharedFunction<R(Args...)> {
public:
    using Function = std::function<R(Args...)>;

    explicit SharedFunction(Function initial) : function_(std::move(initial)) {}
    SharedFunction(const SharedFunction&) = delete;
    SharedFunction& operator=(const SharedFunction&) = delete;

    SharedFunction& operator=(Function function) {
        std::lock_guard lock(mutex_);
        function_ = std::move(function);
        return *this;
    }

    Function get() const {
        std::lock_guard lock(mutex_);
        return function_;
    }

    R operator()(Args... args) const {
        const Function function = get();
        if (!function) return R{};
        return function(std::forward<Args>(args)...);
    }

private:
    mutable std::mutex mutex_;
    Function function_;
};

class Placeholders {
public:
    Placeholders() = delete;

    // Where dates are formatted. Empty fields mean the user's settings: the locale of LC_ALL,
    // LC_TIME or LANG (the first one set; ICU's default otherwise) and the system time zone.
    // The locale brings its calendar and digits (ja_JP@calendar=japanese gives era years).
    struct DateContext {
        std::string locale;    // ICU locale id, such as "en_US"
        std::string timeZone;  // time-zone id, such as "America/New_York"
    };

    // The ICU id of the locale dates are formatted in when DateContext::locale is empty.
    static std::string userLocaleId();

    // The text with every placeholder replaced, in one left-to-right pass: a replaced value is
    // never scanned again, so a clipboard text holding "{date}" stays literal. A text without
    // an opening brace comes back unchanged without running the pattern. Never fails: offsets
    // out of range fall back to the current time, failed formats keep the placeholder.
    static std::string expand(std::string_view text,
                              const base::Clock& clock = base::Clock::system(),
                              const DateContext& dates = {});

    // The value of "{clipboard}"; by default the empty string. Process start installs one that
    // reads the desktop clipboard's plain text.
    static SharedFunction<std::string()> clipboardProvider;
    // The value of "{stowbox offset=N}"; by default the text of the history clip at position N
    // (0 is the first of ClipStore::shared().fetchHistory), or the empty string when N is
    // negative or past the end.
    static SharedFunction<std::string(int64_t)> stowboxProvider;
};

}  // namespace core
