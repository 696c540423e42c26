// The time of a step of a CF time coordinate ("days since 1950-01-01", with its calendar) as
// the program's time stamp YYYYMMDDhh.h.
#pragma once

#include <optional>
#include <string>

namespace quorlen {

// The time stamp of `value` in `units` ("days", "hours", "minutes" or "seconds" since a date
// and optional time) and `calendar` (standard, gregorian, proleptic_gregorian, noleap,
// 365_day, 360_day; empty is standard); nullopt when the units or the calendar are not
// ones this program counts in, or the value is no time.
std::optional<double> cfTimeStamp(double value, const std::string& units,
                                  const std::string& calendar);

} // namespace quorlen
