/*
 * Checks the angle and grid-coordinate helpers: converting between decimal degrees and
 * degrees-and-minutes numbers, where 5350 stands for 53°50'; mapping grid column and row to
 * latitude and longitude and back for plain, offset and projected grids; the projection's forward
 * and inverse; and writing and parsing angle texts. Each test builds its own Workspace and sets
 * the Model fields it needs, so no state is shared between tests.
 */
#include "core/Coordinates.h"

#include "core/Format.h"
#include "core/Workspace.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace quorlen;

// Degrees are the whole hundreds and minutes are the remainder over 60, so 5350 gives 53 + 50/60 =
// 53.8333 and a sign applies to both parts. A remainder of 60 or more is not refused: 5399.9 gives
// 53 + 99.9/60 = 54.665.
TEST(Coordinates, DegreesOfDegreesAndMinutes) {
    struct Case {
        double v, degrees;
    } cases[] = {{5350, 53 + 50 / 60.0}, {920, 9 + 20 / 60.0},     {5399.9, 54.665},
                 {920.5, 9 + 20.5 / 60}, {-920, -(9 + 20 / 60.0)}, {0, 0}};
    for (const auto& c : cases) {
        EXPECT_NEAR(degreesOfDDMM(c.v), c.degrees, 1e-12) << c.v;
        // The round trip is skipped for 5399.9: 54.665 converts back to 54°39.9', that is 5439.9,
        // not the 99.9 minutes it was written with.
        if (c.v < 5399) {
            EXPECT_NEAR(ddmmOfDegrees(degreesOfDDMM(c.v)), c.v, 1e-9) << c.v;
        }
    }
}

// A 9260 m cell over 111120 m per degree of latitude is 1/12 degree, so one row step moves the
// latitude by 0.0833333. The origin itself falls on column 1 and row 1.
TEST(Coordinates, LatitudeLongitudeGrid) {
    Workspace ws;
    Model& m = ws.model;
    m.CellSize = 9260;
    m.LatOrigin = degreesOfDDMM(5350);
    m.LonOrigin = degreesOfDDMM(920);
    EXPECT_NEAR(gridColumn(ws, m.LatOrigin, m.LonOrigin), 1, 1e-12);
    EXPECT_NEAR(gridRow(ws, m.LatOrigin, m.LonOrigin), 1, 1e-12);
    EXPECT_NEAR(latitudeOf(ws, 1, 2) - m.LatOrigin, 0.0833333, 1e-7);
    EXPECT_NEAR(longitudeOf(ws, 2, 1) - m.LonOrigin, 0.166658, 1e-6);
    // A degree of longitude is the same everywhere without offsets.
    EXPECT_NEAR(longitudeOf(ws, 2, 50) - m.LonOrigin, 0.166658, 1e-6);
    // With offsets the local latitude's cosine is used.
    m.HasOffsets = true;
    // With offsets, the longitude step is the cell size over the length of a degree scaled by the
    // cosine of the latitude. At 53°50' the cosine is about 0.590, so the step is about 0.1412
    // degrees instead of 0.166658.
    EXPECT_NEAR(longitudeOf(ws, 2, 1) - m.LonOrigin,
                9260 / (111120 * std::cos(m.LatOrigin * 0.0174528)), 1e-9);
}

// forward takes latitude then longitude and returns metres. inverse returns longitude then
// latitude in radians, so the test scales them by RadianInDegrees.
TEST(Coordinates, ProjectionGivesTheKnownPoint) {
    Projection p;
    auto [x, y] = p.forward(54.5, 12.0);
    EXPECT_NEAR(x, 1253360.794428, 1e-5);
    EXPECT_NEAR(y, 6047623.100901, 1e-5);
    auto [lon, lat] = p.inverse(x, y);
    EXPECT_NEAR(lon * RadianInDegrees, 12.0, 1e-9);
    EXPECT_NEAR(lat * RadianInDegrees, 54.5, 1e-9);
}

// Fractional and distant cells are mapped to geographic coordinates and back in each grid kind, to
// within 1e-7 of a cell.
TEST(Coordinates, GridToGeographicAndBackInEveryKindOfGrid) {
    struct Kind {
        const char* name;
        bool hasOffsets, projected;
        double xOffset, yOffset;
    } kinds[] = {{"plain", false, false, 0, 0},
                 {"offsets", true, false, 25000, -12000},
                 {"projected", true, true, 1253360.8, 6047623.1}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.name);
        Workspace ws;
        Model& m = ws.model;
        m.iBegin = 3;
        m.jBegin = 5;
        m.CellSize = 1852;
        m.LatOrigin = 55.2;
        m.LonOrigin = 14.5;
        m.HasOffsets = k.hasOffsets;
        m.Projected = k.projected;
        m.XOffset = k.xOffset;
        m.YOffset = k.yOffset;
        for (double i : {3.0, 7.5, 120.0})
            for (double j : {5.0, 9.25, 80.0}) {
                double lat = latitudeOf(ws, i, j), lon = longitudeOf(ws, i, j);
                EXPECT_NEAR(gridColumn(ws, lat, lon), i, 1e-7);
                EXPECT_NEAR(gridRow(ws, lat, lon), j, 1e-7);
            }
        // The projected kind's offsets are the point that forward gives for 54.5, 12.0, so its
        // first cell (3, 5) maps back onto that point.
        if (k.projected) {
            EXPECT_NEAR(latitudeOf(ws, 3, 5), 54.5, 1e-6);
            EXPECT_NEAR(longitudeOf(ws, 3, 5), 12.0, 1e-6);
        }
    }
}

// With symbols, the text has a degree sign and minutes to two decimals. Without symbols, degrees
// are padded to two digits, so 9.5 gives 0930.00.
TEST(Coordinates, AngleTexts) {
    EXPECT_EQ(angleText(53 + 50 / 60.0, true), "53\u00B050.00'");
    EXPECT_EQ(angleText(53 + 50 / 60.0, false), "5350.00");
    EXPECT_EQ(angleText(9.5, false), "0930.00");
    // For negative angles, the sign is repeated on both the degrees part and the minutes part.
    DegreesMinutes n = degreesMinutesText(-9.5);
    EXPECT_EQ(n.degrees, "-09");
    EXPECT_EQ(n.minutes, "-30.00");
    EXPECT_EQ(angleText(9 + 20.25 / 60, true), "09\u00B020.25'");
}

// hemisphereText drops the sign and appends N or S for latitudes, E or W for longitudes. Its third
// argument gives whole minutes. Both the number form and the hemisphere form read back through
// angleOfText.
TEST(Coordinates, AnglesOfEveryHemisphereReadBackAsTheyAreWritten) {
    struct Case {
        double angle;
        bool latitude;
        const char* number; // angleText without symbols: a degrees-and-minutes number
        const char* shown;  // as windows show it
        const char* field;  // whole minutes, as the area fields show it
    } cases[] = {
        {53 + 50 / 60.0, true, "5350.00", "53\u00B050.00'N", "53\u00B050'N"},
        {-9.5, false, "-0930.00", "09\u00B030.00'W", "09\u00B030'W"},
        {-(35 + 12 / 60.0), true, "-3512.00", "35\u00B012.00'S", "35\u00B012'S"},
        {-0.25, false, "-0015.00", "00\u00B015.00'W", "00\u00B015'W"},
        {170.5, false, "17030.00", "170\u00B030.00'E", "170\u00B030'E"},
        {78.999999, true, "7900.00", "79\u00B000.00'N", "79\u00B000'N"}, // no 60 minutes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(angleText(c.angle, false), c.number);
        EXPECT_EQ(hemisphereText(c.angle, c.latitude), c.shown);
        EXPECT_EQ(hemisphereText(c.angle, c.latitude, true), c.field);
        // The fallback 999 is beyond any case's angle, so a failed parse fails the check instead
        // of passing silently.
        for (const char* text : {c.number, c.shown})
            EXPECT_NEAR(angleOfText(text).value_or(999), c.angle, 1e-4) << text;
        EXPECT_NEAR(degreesOfDDMM(*parseReal(c.number)), c.angle, 1e-4);
    }
    // ddmmText drops the fraction of the minutes: 50.75 minutes gives 5350, not 5351.
    EXPECT_EQ(ddmmText(-9.5), "-0930");
    EXPECT_EQ(ddmmText(53 + 50.75 / 60), "5350");
    // Surrounding blanks and a lowercase hemisphere letter are accepted, and W makes the angle
    // negative.
    EXPECT_NEAR(*angleOfText(" 09\u00B030' w "), -9.5, 1e-12);
    // Refused inputs: empty text, 65 minutes, 60 minutes, a sign together with a hemisphere,
    // non-numeric minutes, an exponent, and a hemisphere letter alone.
    for (const char* bad : {"", "5365", "09\u00B060'N", "-0930W", "09\u00B0x'", "1e3", "N"})
        EXPECT_FALSE(angleOfText(bad)) << bad;
}
