#pragma once
// Diagnostics. log() writes "Quorvel: " + message to the system log and to standard error;
// out() writes a plain line to standard output (the store's SQL errors and the self-test use it).
// Thread-safe. Never pass clip text, secrets or typed keys.

#include <functional>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace base {

void log(std::string_view message);
void out(std::string_view line);

template <typename... Args>
void logf(fmt::format_string<Args...> format, Args&&... args) {
    log(fmt::format(format, std::forward<Args>(args)...));
}

// Test hooks: while set, lines go to the sink instead of the system log / stderr / stdout.
// The sink receives the full line ("Quorvel: ..." for log, the plain line for out).
using LogSink = std::function<void(std::string_view line)>;
void setLogSink(LogSink sink);
void setOutSink(LogSink sink);

}  // namespace base
