#include "base/Log.h"

#include <syslog.h>

#include <cstdio>
#include <mutex>

namespace base {

namespace {

struct LogState {
    std::mutex mutex;
    LogSink logSink;
    LogSink outSink;
    bool syslogOpen = false;
};

LogState& state() {
    static LogState s;
    return s;
}

}  // namespace

void log(std::string_view message) {
    std::string line = "Quorvel: ";
    line.append(message);
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    if (s.logSink) {
        s.logSink(line);
        return;
    }
    if (!s.syslogOpen) {
        openlog("quorvel", LOG_PID, LOG_USER);
        s.syslogOpen = true;
    }
    // "%s" keeps any '%' in the message from being read as a format directive.
    syslog(LOG_NOTICE, "%s", line.c_str());
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

void out(std::string_view text) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    if (s.outSink) {
        s.outSink(text);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void setLogSink(LogSink sink) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    s.logSink = std::move(sink);
}

void setOutSink(LogSink sink) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    s.outSink = std::move(sink);
}

}  // namespace base
