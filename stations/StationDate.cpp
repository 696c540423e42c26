// Calendar arithmetic on the proleptic Gregorian calendar through std::chrono.
#include "stations/StationDate.h"

#include <chrono>
#include <cmath>
#include <fmt/format.h>
#include <stdexcept>

namespace quorlen {

namespace {

namespace chr = std::chrono;

// Subtracting this from days since 1970 makes 1899-12-30 day 0; for example, 1970-01-01 becomes
// day 25569.
constexpr long epochOffset = -25569; // 1899-12-30 in days since 1970-01-01

// Reads n characters at pos as a decimal number; gives nullopt when the text is too short or any
// character is not a digit.
std::optional<int> digits(std::string_view s, std::size_t pos, std::size_t n) {
    if (pos + n > s.size()) return std::nullopt;
    int v = 0;
    for (std::size_t i = pos; i < pos + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
        v = v * 10 + (s[i] - '0');
    }
    return v;
}

chr::year_month_day ymd(const Date& d) {
    return chr::year_month_day{chr::year{d.year}, chr::month{unsigned(d.month)},
                               chr::day{unsigned(d.day)}};
}

} // namespace

// Checks the shape first, then the digits; ok() then refuses numbers that name no day, such as
// month 13 or 2023-02-29.
std::optional<Date> parseDate(std::string_view t) {
    if (t.size() != 10 || t[4] != '-' || t[7] != '-') return std::nullopt;
    auto y = digits(t, 0, 4), m = digits(t, 5, 2), d = digits(t, 8, 2);
    if (!y || !m || !d) return std::nullopt;
    Date date{*y, *m, *d};
    if (!ymd(date).ok()) return std::nullopt;
    return date;
}

std::string formatDate(const Date& d) {
    return fmt::format("{:04}-{:02}-{:02}", d.year, d.month, d.day);
}

long daysSinceEpoch(const Date& d) {
    return long(chr::sys_days{ymd(d)}.time_since_epoch().count()) - epochOffset;
}

Date dateFromDays(long days) {
    // The inverse of daysSinceEpoch: day 0 gives back 1899-12-30, and negative days give earlier
    // dates.
    chr::year_month_day v{chr::sys_days{chr::days{days + epochOffset}}};
    return Date{int(v.year()), int(unsigned(v.month())), int(unsigned(v.day()))};
}

std::optional<std::int64_t> parseTimeStampMillis(std::string_view t) {
    // The date is the first ten characters; shorter text fails parseDate's length check.
    auto date = parseDate(t.substr(0, std::min<std::size_t>(t.size(), 10)));
    if (!date) return std::nullopt;
    std::int64_t s = std::int64_t(daysSinceEpoch(*date)) * 86400;
    if (t.size() == 10) return s * 1000;
    if (t[10] != ' ' && t[10] != 'T') return std::nullopt;
    // After the date, the accepted forms are "hh:nn" (16 characters), "hh:nn:ss" (19) and
    // "hh:nn:ss." followed by at least one digit.
    auto h = digits(t, 11, 2);
    if (!h || t.size() < 16 || t[13] != ':') return std::nullopt;
    auto n = digits(t, 14, 2);
    if (!n || *h > 23 || *n > 59) return std::nullopt;
    int sec = 0, ms = 0;
    std::size_t end = 16;
    if (t.size() > 16) {
        if (t[16] != ':') return std::nullopt;
        auto v = digits(t, 17, 2);
        if (!v || *v > 59) return std::nullopt;
        sec = *v;
        end = 19;
        if (t.size() > 19) {
            if (t[19] != '.' || t.size() == 20) return std::nullopt;
            // Milliseconds, as a date-time value holds them; further digits are cut.
            for (std::size_t i = 20; i < t.size(); ++i) {
                if (t[i] < '0' || t[i] > '9') return std::nullopt;
                // Only the first three fraction digits count, weighted 100, 10 and 1: ".5" gives
                // 500 ms and ".1239" gives 123 ms. The later digits must still be digits.
                if (i < 23) ms += (t[i] - '0') * (i == 20 ? 100 : i == 21 ? 10 : 1);
            }
            end = t.size();
        }
    }
    if (end != t.size()) return std::nullopt;
    // Example: "1899-12-31 01:02:03.5" gives (86400 + 3600 + 120 + 3) * 1000 + 500 = 90123500.
    return (s + *h * 3600 + *n * 60 + sec) * 1000 + ms;
}

std::optional<std::int64_t> parseTimeStampSeconds(std::string_view t) {
    auto ms = parseTimeStampMillis(t);
    if (!ms) return std::nullopt;
    // Whole seconds towards the past, also before the epoch.
    return *ms >= 0 ? *ms / 1000 : -((-*ms + 999) / 1000);
}

std::int64_t millisOfDateTime(double dateTime) {
    // Rounding to the nearest millisecond brings a value made by dateTimeOfMillis back to the same
    // integer despite the inexact fraction.
    return std::llround(dateTime * 86400000.0);
}

std::int64_t secondsOfDateTime(double dateTime) {
    return std::llround(dateTime * 86400.0);
}

std::string formatDateTime(double dateTime) {
    std::int64_t s = secondsOfDateTime(dateTime);
    // Floor division keeps rest in 0..86399: s = -1 gives day -1 and rest 86399, which is
    // 1899-12-29 23:59:59.
    std::int64_t days = s >= 0 ? s / 86400 : -((-s + 86399) / 86400);
    std::int64_t rest = s - days * 86400;
    Date d = dateFromDays(long(days));
    return fmt::format("{} {:02}:{:02}:{:02}", formatDate(d), rest / 3600, rest / 60 % 60,
                       rest % 60);
}

int seasonalWindow(const Date& first, const Date& last) {
    // Example: first 1996-11-01 and last 1998-02-28 give 1996-02-28, which is before first, so
    // 1997-02-28 is used and the window is 119 days.
    Date e{first.year, last.month, last.day};
    if (!ymd(e).ok())
        throw std::invalid_argument("Invalid argument to date encode: " + formatDate(e) +
                                    " is not a day");
    if (e < first) {
        e.year += 1;
        // Needed again because moving a year on can leave 29 February: first 1996-03-01 and last
        // 2000-02-29 give 1997-02-29, which throws.
        if (!ymd(e).ok())
            throw std::invalid_argument("Invalid argument to date encode: " + formatDate(e) +
                                        " is not a day");
    }
    return int(daysSinceEpoch(e) - daysSinceEpoch(first));
}

} // namespace quorlen
