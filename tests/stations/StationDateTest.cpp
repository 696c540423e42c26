/*
 * Tests the station date helpers: seasonal window lengths in days, and date-time texts parsed to
 * seconds or milliseconds from 1899-12-30, with round trips through formatted text and calendar
 * dates.
 */
#include "stations/StationDate.h"

#include <gtest/gtest.h>

using namespace quorlen;

TEST(StationDate, SeasonalWindow) {
    // The window counts days from the begin's day of the year to the end's: 1 June to 31 August is
    // 30 + 31 + 30 = 91.
    EXPECT_EQ(seasonalWindow({1996, 6, 1}, {1998, 8, 31}), 91);
    EXPECT_EQ(seasonalWindow({1996, 6, 1}, {1996, 8, 31}), 91);
    EXPECT_EQ(seasonalWindow({1996, 11, 1}, {1998, 2, 28}), 119); // wraps round the year end
    EXPECT_EQ(seasonalWindow({1996, 3, 1}, {1996, 3, 1}), 0);
    EXPECT_EQ(seasonalWindow({1996, 1, 1}, {2000, 2, 29}), 59); // 1996 is a leap year
    // The same end from a non-leap begin year is refused.
    EXPECT_THROW(seasonalWindow({1997, 1, 1}, {2000, 2, 29}), std::invalid_argument);
}

TEST(StationDate, TimeStamps) {
    const std::int64_t day = 86400;
    struct Case {
        const char* text;
        std::optional<std::int64_t> want;
    } cases[] = {
        {"1899-12-30", 0},
        {"1899-12-31 00:00:01", day + 1},
        {"1900-01-01T01:02:03", 2 * day + 3723},
        {"1899-12-30 10:20", 37200},
        {"1899-12-30 10:20:30.75", 37230},
        {"1899-12-29", -day},
        {"1985-02-29", std::nullopt},
        {"1985-8-1", std::nullopt},
        {"1985-08-01 24:00:00", std::nullopt},
        {"1985-08-01 10", std::nullopt},
        {"1985-08-01x10:00", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseTimeStampSeconds(c.text), c.want) << c.text;

    EXPECT_EQ(parseTimeStampMillis("1899-12-30 10:20:30.75"), 37230750);
    // Fractions below a millisecond are dropped.
    EXPECT_EQ(parseTimeStampMillis("1899-12-30 00:00:00.0019"), 1);
    EXPECT_EQ(parseTimeStampMillis("1899-12-29 23:59:59.5"), -500);
    // Seconds round down, so half a second before the epoch is -1.
    EXPECT_EQ(parseTimeStampSeconds("1899-12-29 23:59:59.5"), -1);
    EXPECT_EQ(millisOfDateTime(dateTimeOfMillis(3'000'000'000'123)), 3'000'000'000'123);

    auto s = parseTimeStampSeconds("1985-08-01 10:11:12");
    ASSERT_TRUE(s);
    EXPECT_EQ(formatDateTime(dateTimeOfSeconds(*s)), "1985-08-01 10:11:12");
    // A count of days: -0.25 is six hours before midnight of the epoch.
    EXPECT_EQ(formatDateTime(-0.25), "1899-12-29 18:00:00");
    EXPECT_EQ(daysSinceEpoch({1985, 8, 1}), 31260);
    EXPECT_EQ(dateFromDays(31260), (Date{1985, 8, 1}));
}
