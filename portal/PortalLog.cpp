// Time-stamped, thread-safe log lines.
#include "portal/PortalLog.h"

#include <chrono>
#include <ctime>
#include <fmt/format.h>

namespace quorlen {

// The time is formatted outside the lock, and only the write and flush hold mutex_. Lines from
// different threads therefore never interleave, and each reaches out_ at once.
void PortalLog::line(const std::string& text) {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    std::tm utc{};
    gmtime_r(&t, &utc);
    std::string s =
        fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}Z {}\n", utc.tm_year + 1900, utc.tm_mon + 1,
                    utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, text);
    std::lock_guard<std::mutex> lock(mutex_);
    std::fputs(s.c_str(), out_);
    std::fflush(out_);
}

} // namespace quorlen
