// Area boundaries: the page shown in degrees and minutes, the checks of typed values,
// clamping to the region, the automatic range and the boundaries files.
#include "analysis/AreaBoundaries.h"

#include "core/FileError.h"
#include "tests/analysis/GridFixture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace quorlen {
namespace {

// 20 x 30 cells of 1852 m (1 minute of latitude) from 55 deg N, 15 deg E.
class AreaBoundariesTest : public ::testing::Test {
  protected:
    AreaBoundariesTest() {
        test::makeGrid(ws.model, 20, 30, 1852, {}, [](int, int) { return 10; });
        ws.model.LatOrigin = 55;
        ws.model.LonOrigin = 15;
    }
    Workspace ws;
};

TEST_F(AreaBoundariesTest, PageIsShownInDegreesAndMinutes) {
    AreaBoundaryTexts t = areaBoundaryTexts(ws, {1, 20, 1, 30, 2.5, 12.25});
    EXPECT_EQ(t.LatBegin, "55\u00B000'N");
    EXPECT_EQ(t.LatEnd, "55\u00B029'N"); // 29 minutes north
    EXPECT_EQ(t.LonBegin, "15\u00B000'E");
    EXPECT_EQ(t.LonEnd, "15\u00B038'E"); // 19 cells of 1852 m at the cosine of 60 deg: 37.998'
    EXPECT_EQ(t.Min, "2.5");
    EXPECT_EQ(t.Max, "12.25");
    EXPECT_FALSE(t.autoMinMax);
    EXPECT_TRUE(areaBoundaryTexts(ws, {1, 20, 1, 30, 9999, -9999}).autoMinMax);
}

TEST_F(AreaBoundariesTest, TypedAreaBecomesTheRequestedPage) {
    AreaBoundaryTexts t{"1500", "1510", "5505", "5520", "1", "9", false};
    auto r = requestedArea(ws, t);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->xB, 1);
    EXPECT_EQ(r->yB, 6);
    EXPECT_EQ(r->yE, 21);
    EXPECT_EQ(r->xE, 6); // 10' of longitude are 5.0002 cells
    EXPECT_EQ(r->zB, 1);
    EXPECT_EQ(r->zE, 9);

    // Beyond the region: clamped without a message.
    t = {"1400", "1700", "5400", "5700", "1", "9", false};
    r = requestedArea(ws, t);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->xB, 1);
    EXPECT_EQ(r->xE, 20);
    EXPECT_EQ(r->yB, 1);
    EXPECT_EQ(r->yE, 30);

    // "Calculating vertical range" stores 99 and -99 whatever the fields hold.
    t.autoMinMax = true;
    t.Min = "5";
    t.Max = "oops";
    r = requestedArea(ws, t);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->zB, 99);
    EXPECT_EQ(r->zE, -99);
}

TEST_F(AreaBoundariesTest, DiscordantValuesAreRefused) {
    const AreaBoundaryTexts bad[] = {
        {"1510", "1500", "5505", "5520", "1", "9", false}, // east to west
        {"1500", "1510", "5520", "5505", "1", "9", false}, // north to south
        {"1500", "1510", "5505", "5520", "9", "9", false}, // range not increasing
        {"1500", "1510", "5505", "5520", "9", "1", false},
        {"1500", "1500", "5505", "5520", "1", "9", false}, // one column
        {"1800", "1900", "5505", "5520", "1", "9", true},  // east of the region
    };
    for (const auto& t : bad)
        EXPECT_FALSE(requestedArea(ws, t)) << t.LonBegin << " " << t.LatBegin << " " << t.Min;
}

// A page anywhere on the globe is shown with its hemispheres, taken back as the same page
// (no "Discordant values") and kept in a boundaries file as signed DDMM numbers.
TEST(AreaBoundariesAnywhere, EveryQuadrantReadsBackWhatItShows) {
    struct Case {
        double lat, lon;
        const char* firstLines; // longitude begin, longitude end, latitude begin, latitude end
    } cases[] = {
        {-35.2, -60, "-6000\r\n-5922\r\n-3512\r\n-3503\r\n"},
        {54, -9.5, "-0930\r\n-0852\r\n5400\r\n5409\r\n"},
        {-0.25, 120, "12000\r\n12038\r\n-0015\r\n-0006\r\n"},
        // A region written east of 180 is shown, and kept, west of it.
        {78, 190, "-17000\r\n-16922\r\n7800\r\n7809\r\n"},
    };
    test::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.firstLines);
        Workspace ws;
        test::makeGrid(ws.model, 20, 10, 1852, {}, [](int, int) { return 10; });
        ws.model.LatOrigin = c.lat;
        ws.model.LonOrigin = c.lon;
        const AreaBounds page{1, 20, 1, 10, 99, -99};
        const AreaBoundaryTexts t = areaBoundaryTexts(ws, page);
        for (const std::string* f : {&t.LonBegin, &t.LonEnd, &t.LatBegin, &t.LatEnd})
            EXPECT_TRUE(coordinateTextValid(*f)) << *f;
        const auto r = requestedArea(ws, t);
        ASSERT_TRUE(r) << t.LonBegin << " " << t.LatBegin;
        EXPECT_EQ(r->xB, 1);
        EXPECT_EQ(r->xE, 20);
        EXPECT_EQ(r->yB, 1);
        EXPECT_EQ(r->yE, 10);

        const std::string path = dir.file("area.bnd");
        saveAreaBoundaries(path, t);
        EXPECT_EQ(test::readFile(path).substr(0, std::string(c.firstLines).size()), c.firstLines);
        const AreaBoundaryTexts back = readAreaBoundaries(path);
        EXPECT_EQ(back.LonBegin, t.LonBegin);
        EXPECT_EQ(back.LatEnd, t.LatEnd);
    }
}

TEST(AreaBoundaryFields, MinutesAndNumbersAreChecked) {
    EXPECT_TRUE(coordinateTextValid("5559"));
    EXPECT_FALSE(coordinateTextValid("5565"));
    EXPECT_FALSE(coordinateTextValid("55 5"));
    EXPECT_TRUE(rangeTextValid("-1.5"));
    EXPECT_FALSE(rangeTextValid("1,5"));
}

TEST(AreaBoundaryFiles, SaveAndReadBack) {
    test::TempDir dir;
    const std::string path = dir.file("area.bnd");
    saveAreaBoundaries(path, {"1500", "1510", "5505", "5520", "1.5", "9", false});
    EXPECT_EQ(test::readFile(path), "1500\r\n1510\r\n5505\r\n5520\r\n1.5\r\n9\r\n");
    AreaBoundaryTexts t = readAreaBoundaries(path);
    EXPECT_EQ(t.LatEnd, "55\u00B020'N");
    EXPECT_FALSE(t.autoMinMax);

    // The station map writes 99 / -99 for a computed range: the box gets checked.
    test::writeFile(path, "1500\n1510\n5505\n5520\n99\n-99\n");
    EXPECT_TRUE(readAreaBoundaries(path).autoMinMax);

    test::writeFile(path, "1500\n1510\n5505\n5520\n");
    EXPECT_THROW(readAreaBoundaries(path), FileError);
}

} // namespace
} // namespace quorlen
