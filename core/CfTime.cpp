// CF time coordinates counted on as dates in their own calendar.
#include "core/CfTime.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace quorlen {

namespace {

enum class Calendar { Standard, NoLeap, Day360 };

// Names are compared without case. An empty name counts as the standard calendar, and an unknown
// one makes cfTimeStamp give no value.
std::optional<Calendar> calendarOf(std::string c) {
    std::transform(c.begin(), c.end(), c.begin(),
                   [](unsigned char ch) { return char(std::tolower(ch)); });
    if (c.empty() || c == "standard" || c == "gregorian" || c == "proleptic_gregorian")
        return Calendar::Standard;
    if (c == "noleap" || c == "365_day") return Calendar::NoLeap;
    if (c == "360_day") return Calendar::Day360;
    return std::nullopt;
}

// Month lengths of a common year; the noleap calendar uses them in every year.
constexpr int MonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Days from 0000-03-01 of the proleptic Gregorian calendar and back (Howard Hinnant's
// civil-date algorithms).
long long daysFromCivil(long long y, int m, int d) {
    // Counting years from March puts the leap day at the end of a year; 2000-03-01 gives era 5,
    // yoe 0 and doy 0, so 730485.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy;
}
// Inverse of daysFromCivil: 730485 comes back as 2000-03-01, and the last line moves January and
// February back into the following year.
void civilFromDays(long long z, long long& y, int& m, int& d) {
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2);
}

// Only differences of these counts matter, because dateOf turns them back in the same calendar. In
// 360_day, 2000-02-30 is 2000 * 360 + 30 + 29 = 720059; in noleap, the lengths of the earlier
// months are added.
long long dayNumber(Calendar c, long long y, int m, int d) {
    switch (c) {
    case Calendar::Standard:
        return daysFromCivil(y, m, d);
    case Calendar::Day360:
        return y * 360 + (m - 1) * 30 + (d - 1);
    case Calendar::NoLeap: {
        long long n = y * 365 + d - 1;
        for (int k = 0; k < m - 1; ++k)
            n += MonthDays[k];
        return n;
    }
    }
    return 0;
}

// Years are divided with floor. Day -1 in noleap is year -1 with r = 364, and the month loop stops
// at December 31; in 360_day every month has 30 days.
void dateOf(Calendar c, long long n, long long& y, int& m, int& d) {
    if (c == Calendar::Standard) return civilFromDays(n, y, m, d);
    const long long perYear = c == Calendar::Day360 ? 360 : 365;
    y = n >= 0 ? n / perYear : -((-n + perYear - 1) / perYear);
    long long r = n - y * perYear;
    m = 1;
    if (c == Calendar::Day360) {
        m += int(r / 30);
        d = int(r % 30) + 1;
        return;
    }
    while (r >= MonthDays[m - 1])
        r -= MonthDays[m++ - 1];
    d = int(r) + 1;
}

// Reads the whole number at `s[pos]` up to a character of `stops` (or the end).
std::optional<long long> part(const std::string& s, std::size_t& pos, bool allowSign) {
    long long v = 0;
    const char* b = s.data() + pos;
    // Only the year may carry a sign. from_chars reads a '-' itself but not a '+', which is
    // stepped over; pos moves only past what was read.
    if (!allowSign && pos < s.size() && (s[pos] == '-' || s[pos] == '+')) return std::nullopt;
    if (pos < s.size() && s[pos] == '+') ++b;
    const auto [p, ec] = std::from_chars(b, s.data() + s.size(), v);
    if (ec != std::errc()) return std::nullopt;
    pos = std::size_t(p - s.data());
    return v;
}

} // namespace

std::optional<double> cfTimeStamp(double value, const std::string& units,
                                  const std::string& calendar) {
    const auto cal = calendarOf(calendar);
    // An unknown calendar, or a NaN or infinite value, gives no stamp.
    if (!cal || !std::isfinite(value)) return std::nullopt;
    std::string u = units;
    std::transform(u.begin(), u.end(), u.begin(),
                   [](unsigned char ch) { return char(std::tolower(ch)); });
    // Units were lowercased, so "Days Since 2000-1-1" also works; the text before " since " is the
    // unit.
    const std::size_t since = u.find(" since ");
    if (since == std::string::npos) return std::nullopt;
    std::string unit = u.substr(0, since);
    unit.erase(0, unit.find_first_not_of(' '));
    double seconds = 0;
    // Each unit word becomes its length in seconds; any other word gives no stamp.
    if (unit == "days" || unit == "day" || unit == "d")
        seconds = 86400;
    else if (unit == "hours" || unit == "hour" || unit == "h" || unit == "hr")
        seconds = 3600;
    else if (unit == "minutes" || unit == "minute" || unit == "min")
        seconds = 60;
    else if (unit == "seconds" || unit == "second" || unit == "s" || unit == "sec")
        seconds = 1;
    else
        return std::nullopt;
    // The reference: yyyy-m-d, then optionally (after a blank or "T") h:m[:s].
    std::string ref = u.substr(since + 7);
    ref.erase(0, ref.find_first_not_of(' '));
    std::size_t pos = 0;
    const auto y = part(ref, pos, true);
    if (!y || pos >= ref.size() || ref[pos++] != '-') return std::nullopt;
    const auto mo = part(ref, pos, false);
    if (!mo || pos >= ref.size() || ref[pos++] != '-') return std::nullopt;
    const auto d = part(ref, pos, false);
    // The month must be 1..12 and the day 1..31.
    if (!d || *mo < 1 || *mo > 12 || *d < 1 || *d > 31) return std::nullopt;
    double refSeconds = 0;
    // A time part follows a blank or a 'T', lowercased above. An hour alone is allowed, minutes
    // must follow a colon, and seconds may have a fraction; text after these, such as a zone, is
    // not read.
    if (pos < ref.size() && (ref[pos] == ' ' || ref[pos] == 't')) {
        ++pos;
        const auto h = part(ref, pos, false);
        if (h) {
            refSeconds = double(*h) * 3600;
            if (pos < ref.size() && ref[pos] == ':') {
                ++pos;
                const auto mi = part(ref, pos, false);
                if (!mi) return std::nullopt;
                refSeconds += double(*mi) * 60;
                if (pos < ref.size() && ref[pos] == ':') {
                    ++pos;
                    double s = 0;
                    const auto [p, ec] =
                        std::from_chars(ref.data() + pos, ref.data() + ref.size(), s);
                    if (ec != std::errc()) return std::nullopt;
                    pos = std::size_t(p - ref.data());
                    refSeconds += s;
                }
            }
        }
    }
    const double total = refSeconds + value * seconds;
    // The negated comparison also rejects NaN, and the bound keeps the day count within long long.
    if (!(std::abs(total) < 1e15)) return std::nullopt;
    // Whole seconds, so that a step stored as a single a hair before midnight stays on it.
    const double rounded = std::round(total);
    // floor puts negative totals on the day before: -3600 s gives dayOffset -1 and 82800 s into
    // that day.
    const long long dayOffset = (long long)std::floor(rounded / 86400);
    const double inDay = rounded - double(dayOffset) * 86400;
    long long year = 0;
    int month = 0, day = 0;
    dateOf(*cal, dayNumber(*cal, *y, int(*mo), int(*d)) + dayOffset, year, month, day);
    // The result reads as yyyymmddhh with fractional hours: 1.5 "days since 2000-01-01" is 129600
    // s, which is 2000-01-02 at 12 h, so 2000010212.
    return double(year) * 1000000 + month * 10000 + day * 100 + inDay / 3600;
}

} // namespace quorlen
