// Calendar dates and observation time stamps of station data: "yyyy-mm-dd" dates, the
// "yyyy-mm-dd hh:nn:ss" time stamps of ObsDate, and date-times as days since 1899-12-30.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorlen {

struct Date {
    int year = 1899, month = 12, day = 30;
    bool operator==(const Date&) const = default;
    auto operator<=>(const Date&) const = default;
};

// "yyyy-mm-dd" exactly (four-digit year, two-digit month and day) naming a real day.
std::optional<Date> parseDate(std::string_view text);
std::string formatDate(const Date& d); // "yyyy-mm-dd"
// Days since 1899-12-30 (the zero of date-time values); negative before it.
long daysSinceEpoch(const Date& d);
Date dateFromDays(long days);

// An observation time stamp: "yyyy-mm-dd", optionally followed by a blank or "T" and
// "hh:nn" or "hh:nn:ss" (a fraction of a second is ignored). Returns whole seconds since
// 1899-12-30 00:00:00.
std::optional<std::int64_t> parseTimeStampSeconds(std::string_view text);
// The same time stamp to the millisecond: the fraction of a second is kept to three digits.
std::optional<std::int64_t> parseTimeStampMillis(std::string_view text);
// Date-time value (days since 1899-12-30) of whole seconds, and back to whole seconds.
inline double dateTimeOfSeconds(std::int64_t s) {
    return double(s) / 86400.0;
}
std::int64_t secondsOfDateTime(double dateTime);
// Date-time value of milliseconds, and back to milliseconds (a date-time value of our era
// holds them exactly enough to come back unchanged).
inline double dateTimeOfMillis(std::int64_t ms) {
    return double(ms) / 86400000.0;
}
std::int64_t millisOfDateTime(double dateTime);
// "yyyy-mm-dd hh:nn:ss" of a date-time value.
std::string formatDateTime(double dateTime);

// Length in days of the seasonal window of a request period from `first` to `last`: the
// day with the year of `first` and the month and day of `last` (a year later when that is
// before `first`), less `first`. Throws std::invalid_argument when that day does not exist
// (29 February in a common year).
int seasonalWindow(const Date& first, const Date& last);

} // namespace quorlen
