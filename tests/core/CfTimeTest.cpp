// Time stamps of CF time coordinates in the calendars model output uses.
#include "core/CfTime.h"

#include <gtest/gtest.h>

namespace quorlen {
namespace {

// Each stamp packs year, month, day and hour as yyyymmddhh with a fractional hour: 5400 seconds
// after 12:00 gives 13.5, and 90 minutes after 23:30 on 2005-12-31 rolls into hour 01 of the next
// year.
TEST(CfTime, CountsInEachCalendar) {
    const struct {
        double value;
        const char* units;
        const char* calendar;
        // Day 59 after 2000-01-01 is 2000-02-30 in the 360-day calendar (30 days of January plus
        // 29), March 1 in noleap and 365_day, and the leap day in standard.
        double stamp;
    } cases[] = {
        {143136, "hours since 2000-01-01 00:00:00", "gregorian", 2016043000},
        {59, "days since 2000-01-01", "standard", 2000022900}, // a leap day
        {59, "days since 2000-01-01", "noleap", 2000030100},   // none in this calendar
        {59, "days since 2000-01-01", "365_day", 2000030100},
        {59, "days since 2000-01-01", "360_day", 2000023000}, // 30-day months
        {-1, "days since 1950-01-01", "", 1949123100},
        {5400, "seconds since 1978-09-01T12:00:00", "proleptic_gregorian", 1978090113.5},
        {90, "minutes since 2005-12-31 23:30", "standard", 2006010101},
        {0.5, "days since 0001-01-01 00:00:00", "360_day", 1010112},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.units) + " " + c.calendar);
        const auto stamp = cfTimeStamp(c.value, c.units, c.calendar);
        ASSERT_TRUE(stamp.has_value());
        EXPECT_NEAR(*stamp, c.stamp, 1e-6);
    }
}

// An unsupported calendar, an unknown unit, units without "since" or a reference date with month
// 13 all yield an empty optional.
TEST(CfTime, UnknownUnitsOrCalendarGiveNothing) {
    EXPECT_FALSE(cfTimeStamp(1, "days since 2000-01-01", "julian"));
    EXPECT_FALSE(cfTimeStamp(1, "fortnights since 2000-01-01", ""));
    EXPECT_FALSE(cfTimeStamp(1, "days", ""));
    EXPECT_FALSE(cfTimeStamp(1, "day as %Y%m%d.%f", ""));
    EXPECT_FALSE(cfTimeStamp(1, "days since 2000-13-01", ""));
}

} // namespace
} // namespace quorlen
