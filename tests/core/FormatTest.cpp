/*
 * Checks the number formatting and parsing helpers against fixed strings: fixed widths with
 * decimals, integer widths, significant digits that switch to an exponent, general and exponent
 * forms, rounding of halves to even, and strict parsing of text into numbers. The column cases
 * build one line by appending each value to what the line already holds.
 */
#include "core/Format.h"

#include <gtest/gtest.h>

using namespace quorlen;

TEST(Format, FixedWidthAndDecimals) {
    EXPECT_EQ(fmtWD(5350.0, 8, 1), "  5350.0");
    // -0.001 rounded to two decimals is written without a minus sign.
    EXPECT_EQ(fmtWD(-0.001, 7, 2), "   0.00");
    // The width is only a minimum: 123456.79 needs 9 characters and is written whole.
    EXPECT_EQ(fmtWD(123456.789, 4, 2), "123456.79");
    EXPECT_EQ(fmtW(99999, 6), " 99999");
    EXPECT_EQ(fmtW(-3, 1), "-3");
}

TEST(Format, ColumnsTooNarrowForTheirValueStayApart) {
    struct Case {
        const char* before; // what the line holds so far
        double v;
        int w, d; // d < 0: an integer column n:w
        const char* line;
    } cases[] = {
        {"    12", 1000, 7, 2, "    12 1000.00"},   // a depth that just fills its column
        {"    12", 12195, 7, 2, "    12 12195.00"}, // deeper than the column
        {"  -35.1234", -170.1234, 9, 4, "  -35.1234 -170.1234"},
        {"     1", 100000, 8, 1, "     1 100000.0"}, // a large cell size after an integer
        {"  1000", 1001, 4, -1, "  1000 1001"},      // grid sizes of four digits
        {"    12", 999.99, 7, 2, "    12 999.99"},   // fits: exactly as before
        {"", 12195, 7, 2, "12195.00"},               // nothing to keep apart from
        {"x,", 12195, 3, 2, "x,12195.00"},           // a separator is already there
        {"'S' ", 1013.25, 7, 2, "'S' 1013.25"},
    };
    // Where a value overflows its width, the expected line keeps one space before it, unless the
    // line is empty or already ends in a comma or a space.
    for (const auto& c : cases) {
        std::string s = c.before;
        // A negative d selects the integer appender, with v cut to long long.
        if (c.d < 0)
            appendW(s, (long long)c.v, c.w);
        else
            appendWD(s, c.v, c.w, c.d);
        EXPECT_EQ(s, c.line) << c.before << " + " << c.v;
    }
}

TEST(Format, SignificantDigitsSwitchToExponent) {
    struct Case {
        double v;
        int p, d;
        const char* want;
    } cases[] = {
        {250, 2, 2, "2.5E02"}, {500, 2, 2, "5E02"},     {9999.9, 4, 1, "1E4"},
        {50, 2, 2, "50.00"},   {0.1234, 2, 2, "0.12"},  {12.345, 2, 2, "12.00"},
        {30, 2, 1, "30.0"},    {-250, 2, 2, "-2.5E02"},
    };
    // Too few significant places for the integer part gives an exponent: 250 with p 2 is 2.5E02.
    // Where the integer part fits, the fraction is dropped and padded to d decimals: 12.345 gives
    // 12.00.
    for (const auto& c : cases)
        EXPECT_EQ(fmtFixedSig(c.v, c.p, c.d), c.want) << c.v;
}

TEST(Format, GeneralAndExponent) {
    EXPECT_EQ(fmtGeneral(12.5, 5), "12.5");
    EXPECT_EQ(fmtGeneral(123456, 5), "1.2346E5");
    EXPECT_EQ(fmtGeneral(0.00001234, 4, 2), "1.234E-05");
    EXPECT_EQ(fmtGeneral(0.001, 4), "0.001");
    EXPECT_EQ(fmtGeneral(-3, 7), "-3");
    EXPECT_EQ(fmtExponent(12.5, 14, 2), "1.2500000000000E+01");
    EXPECT_EQ(fmtExponent(-0.05, 3, 2), "-5.00E-02");
}

TEST(Format, HalvesRoundToEven) {
    // Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -0.5 gives 0.
    EXPECT_EQ(roundHalfEven(2.5), 2);
    EXPECT_EQ(roundHalfEven(3.5), 4);
    EXPECT_EQ(roundHalfEven(-0.5), 0);
    EXPECT_EQ(roundHalfEven(127.5), 128);
}

TEST(Format, ParsingIsStrictAndLocaleFree) {
    EXPECT_EQ(parseReal("55.25"), 55.25);
    EXPECT_EQ(parseReal(" -3 "), -3);
    EXPECT_EQ(parseReal("1.5E-3"), 1.5e-3);
    // These are refused: a comma as the decimal point, infinities, NaN, trailing text and doubled
    // signs.
    for (const char* bad : {"", "1,5", "abc", "inf", "nan", "1.5x", "+-2", "--1"})
        EXPECT_FALSE(parseReal(bad).has_value()) << bad;
    EXPECT_EQ(parseInt("+42"), 42);
    EXPECT_FALSE(parseInt("4.2").has_value());
}
