// Section values, sampling and profiles on small hand-computed grids.
#include "analysis/CrossSection.h"

#include "analysis/Profile.h"
#include "analysis/XYRatioLogic.h"
#include "core/Palette.h"
#include "core/Workspace.h"
#include "tests/analysis/GridFixture.h"

#include <gtest/gtest.h>
#include <map>

namespace quorlen {
namespace {

// 6 x 3 cells 30 m deep, layers 0-10, 10-20, 20-30 m (centres 5, 15, 25) holding 1, 2, 3;
// column 4 is land.
struct LayeredGrid {
    Workspace ws;
    LayeredGrid() {
        // Boundaries at 10 and 20 m over a 30 m depth make three layers in each wet column; the
        // lambda gives column 4 a depth of 0, which the tests treat as land.
        test::makeGrid(ws.model, 6, 3, 1000, {10, 20}, [](int i, int) { return i == 4 ? 0 : 30; });
        Model& m = ws.model;
        // Zeroing presence marks temperature as loaded before its values are written; the
        // derivation tests show that NoDataMarker in this slot reads as not loaded.
        m.Temperature.presence() = 0;
        for (int i = 1; i <= 6; ++i)
            for (int j = 1; j <= 3; ++j)
                for (int k = 1; k <= m.LayerCount(i, j); ++k)
                    m.Temperature(i, j, k) = float(k);
        // The palette runs from 0 to 4 in steps of 1, so each band is one unit wide and
        // colourOf(p, 1.5) picks the band holding 1 to 2; buildColourTable runs last so the table
        // is built from these settings.
        Palette& p = ws.display.palette(fTemperature);
        p.min = 0;
        p.max = 4;
        p.zFillStep = 1;
        p.MyShortPalette = defaultKeyColours();
        buildColourTable(p);
    }
    CrossSection section(std::vector<CSVertex> v) const {
        return CrossSection(ws.model, fTemperature, v);
    }
};

TEST(CrossSection, ValuesBetweenLayerCentresAndAlongThePolyline) {
    LayeredGrid g;
    const CrossSection s = g.section({{1, 2, 0, 0}, {3, 2, 0, 0}, {3, 3, 0, 0}});
    // The polyline runs 2 cells from (1,2) to (3,2), then 1 cell up to (3,3), so its length is 3.
    EXPECT_DOUBLE_EQ(s.length(), 3);
    EXPECT_DOUBLE_EQ(s.Get3DValue(2, 2, 0), 1);    // above the first centre
    EXPECT_DOUBLE_EQ(s.Get3DValue(2, 2, 10), 1.5); // half way from 5 to 15
    // At 22.5 m the value lies between the centres at 15 m (value 2) and 25 m (value 3): 2 + 7.5 /
    // 10 = 2.75.
    EXPECT_DOUBLE_EQ(s.Get3DValue(2, 2, 22.5), 2.75);
    EXPECT_DOUBLE_EQ(s.Get3DValue(2, 2, 29), 3); // below the last centre
    // GetF takes a distance along the polyline: 1 lands on cell (2,2), and 2.5 lands on (3, 2.5)
    // on the second segment, where 20 m lies midway between 2 and 3.
    EXPECT_DOUBLE_EQ(s.GetF(1, 10), 1.5);
    EXPECT_DOUBLE_EQ(s.GetF(2.5, 20), 2.5);     // on the second segment
    EXPECT_EQ(s.GetF(1, 31), SectionNoValue);   // below the sea floor
    EXPECT_EQ(s.GetF(3.5, 10), SectionNoValue); // beyond the last vertex
    EXPECT_DOUBLE_EQ(s.maxDepth(), 30);
}

TEST(CrossSection, BilinearValueFallsBackToNearestCornerAndLandDepth) {
    LayeredGrid g;
    Model& m = g.ws.model;
    for (int i = 1; i <= 6; ++i)
        for (int j = 1; j <= 3; ++j)
            if (m.LayerCount(i, j) > 0) m.Temperature(i, j, 1) = float(10 * i + j);
    // Layer 1 holds 10i + j, so the point (1.5, 1.5) averages 11, 21, 12 and 22 to 16.5.
    EXPECT_DOUBLE_EQ(bilinearValue(m, fTemperature, 1.5, 1.5, 1), 16.5);
    m.Temperature(2, 2, 1) = MissingValue;
    // (1,1) (2,1) (1,2) found; (1.8, 1.9) is nearest to the missing (2,2), then (2,1).
    EXPECT_DOUBLE_EQ(bilinearValue(m, fTemperature, 1.8, 1.9, 1), 12);
    // Depth goes through the same lookup: at 3.8 the land column 4 is nearest and gives -500,
    // while at 3.2 the result is column 3's 30 m, not a blend with land.
    EXPECT_DOUBLE_EQ(bilinearValue(m, fDepth, 3.8, 2, 1), -500); // nearest cell is land
    EXPECT_DOUBLE_EQ(bilinearValue(m, fDepth, 3.2, 2, 1), 30);
    // On the land column itself the result still stays below 1e35, so no huge number comes back.
    EXPECT_EQ(bilinearValue(m, fTemperature, 4, 2, 1) < 1e35, true);
    m.Temperature.presence() = 0;
    // Once columns 3 to 5 are emptied, each corner around (4.5, 2) is either land or missing,
    // which leaves nothing to use.
    for (int i = 3; i <= 5; ++i)
        for (int j = 1; j <= 3; ++j)
            if (m.LayerCount(i, j) > 0) m.Temperature(i, j, 1) = MissingValue;
    EXPECT_EQ(bilinearValue(m, fTemperature, 4.5, 2, 1), SectionNoValue);
}

TEST(CrossSection, ColumnsAreRunsOfBandColoursDownToTwoStepsAboveTheFloor) {
    LayeredGrid g;
    const CrossSection s = g.section({{1, 2, 0, 0}, {6, 2, 0, 0}});
    AxisPage page;
    page.set(0, 5, 0, 30, 45, 65, 0, 0, 0); // 8 pixels a cell, 2 pixels a metre
    // Steps of 0.25 cells and 1 m: 20 + 1 columns of 5/21, of which those nearest to the
    // land column 4 (X in 3.5 .. 4.5) stay blank.
    const double w = 5.0 / 21;
    // x1 is the distance from the first vertex, so x1 / w rounds to the column index c; the cell
    // coordinate X adds the starting i of 1.
    std::map<long long, std::vector<SectionRun>> columns;
    s.columns(page, 2, g.ws.display.palette(fTemperature),
              [&](const SectionRun& r) { columns[std::llround(r.x1 / w)].push_back(r); });
    const Palette& p = g.ws.display.palette(fTemperature);
    int drawn = 0;
    for (int c = 0; c < 21; ++c) {
        const double X = 1 + c * w + w / 2;
        auto it = columns.find(c);
        // Worked: X = 1 + (c + 0.5) * 5/21 lies in 3.5..4.5 for c = 10 to 14, so five columns stay
        // blank and 16 are drawn.
        if (X > 3.5 - 1e-9 && X < 4.5 + 1e-9) { // round(X) is 4, halves to even
            EXPECT_TRUE(it == columns.end() || it->second.empty()) << "column " << c;
            continue;
        }
        ASSERT_NE(it, columns.end()) << "column " << c;
        ++drawn;
        const auto& runs = it->second;
        ASSERT_EQ(runs.size(), 3u) << "column " << c;
        // Values 1..2 above the centre at 15 m fall in band 1.5; 2..3 in band 2.5; 3 in 3.5.
        const double tops[] = {0, 15, 25}, bottoms[] = {15, 25, 29}, bands[] = {1.5, 2.5, 3.5};
        for (int r = 0; r < 3; ++r) {
            EXPECT_NEAR(runs[r].y1, tops[r], 1e-9);
            EXPECT_NEAR(runs[r].y2, bottoms[r], 1e-9);
            EXPECT_NEAR(runs[r].x2 - runs[r].x1, w, 1e-12);
            EXPECT_EQ(runs[r].colour, colourOf(p, bands[r]));
        }
    }
    EXPECT_EQ(drawn, 16);
}

TEST(CrossSection, QualityLowestSamplesEveryFivePixelsAndEmptySectionsDrawNothing) {
    LayeredGrid g;
    const CrossSection s = g.section({{1, 1, 0, 0}, {3, 1, 0, 0}});
    AxisPage page;
    page.set(0, 2, 0, 30, 105, 65, 0, 0, 0); // 50 pixels a cell, 2 pixels a metre
    std::map<double, int> highest, lowest;
    const Palette& p = g.ws.display.palette(fTemperature);
    s.columns(page, 1, p, [&](const SectionRun& r) { ++highest[r.x1]; });
    s.columns(page, 5, p, [&](const SectionRun& r) { ++lowest[r.x1]; });
    // Quality 1 samples each of the 100 pixels across the two cells plus the far edge, giving 101
    // columns; quality 5 samples every fifth pixel, giving 100 / 5 + 1 = 21.
    EXPECT_EQ(highest.size(), 101u);
    EXPECT_EQ(lowest.size(), 21u);

    int runs = 0;
    // A single vertex, two equal vertices and a segment lying on the land column all give sections
    // with nothing to draw, even with a page set from their own length and depth.
    for (const auto& v : std::vector<std::vector<CSVertex>>{
             {{2, 2, 0, 0}}, {{2, 2, 0, 0}, {2, 2, 0, 0}}, {{4, 1, 0, 0}, {4, 3, 0, 0}}}) {
        const CrossSection e = g.section(v);
        AxisPage ep;
        ep.set(0, e.length(), 0, e.maxDepth(), 200, 100, 0, 0, 0);
        e.columns(ep, 1, p, [&](const SectionRun&) { ++runs; });
    }
    EXPECT_EQ(runs, 0);
}

TEST(CrossSection, DepthAxisSteps) {
    // The pairs pin where the step changes: 75.4 still takes 10 and 80 takes 20, 150 takes 20 and
    // 151 takes 50, 1000 takes 100 and 1001 takes 500.
    const std::pair<double, int> cases[] = {{75, 10},  {75.4, 10}, {80, 20},    {150, 20},
                                            {151, 50}, {500, 50},  {1000, 100}, {1001, 500}};
    for (auto [d, step] : cases)
        EXPECT_EQ(depthAxisStep(d), step) << d;
}

TEST(Profile, RowsAtLayerCentresWithFailedLookups) {
    Workspace ws;
    // A depth of 35 with boundaries 10 and 20 gives layers 0-10, 10-20 and 20-35, with centres at
    // 5, 15 and 27.5; column 3 is land.
    test::makeGrid(ws.model, 3, 3, 1000, {10, 20}, [](int i, int) { return i == 3 ? 0 : 35; });
    Model& m = ws.model;
    m.Temperature.presence() = 0;
    for (int k = 1; k <= 3; ++k)
        m.Temperature(1, 1, k) = float(k + 0.5);
    // The missing layer keeps its row with ProfileNoValue rather than being dropped, so there is
    // still one row per layer.
    m.Temperature(1, 1, 2) = MissingValue;
    const auto rows = profileRows(m, fTemperature, 1, 1);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_DOUBLE_EQ(rows[0].depth, 5);
    EXPECT_DOUBLE_EQ(rows[1].depth, 15);
    EXPECT_DOUBLE_EQ(rows[2].depth, 27.5);
    EXPECT_DOUBLE_EQ(rows[0].value, 1.5);
    EXPECT_DOUBLE_EQ(rows[1].value, ProfileNoValue);
    EXPECT_TRUE(profileRows(m, fTemperature, 3, 1).empty()); // land
    EXPECT_TRUE(profileRows(m, fTemperature, 9, 1).empty()); // outside
}

TEST(Profile, RangesAndValueAxisSteps) {
    Workspace ws;
    test::makeGrid(ws.model, 2, 1, 1000, {10, 20}, [](int i, int) { return i == 1 ? 60.3 : 12; });
    Model& m = ws.model;
    m.Temperature.presence() = 0;
    m.Temperature(1, 1, 1) = 3.2f;
    m.Temperature(1, 1, 3) = 7.8f;
    m.Temperature(1, 1, 2) = 5;
    m.Temperature(2, 1, 1) = 4;
    m.Temperature(2, 1, 2) = 4;
    // Over columns 1..2 of row 1, the values 3.2 to 7.8 widen to the whole units 3 and 8, and
    // column 1's depth of 60.3 m rounds up to 61.
    ProfileRange r = profileRange(m, fTemperature, 1, 2, 1, 1);
    EXPECT_EQ(r.vmin, 3);
    EXPECT_EQ(r.vmax, 8);
    EXPECT_EQ(r.Dmax, 61);
    EXPECT_EQ(depthAxisStep(r.Dmax), 10);
    // The step widens with the span: a span of 5 gives 1 with no decimals, 1 gives 0.2 with one
    // decimal, 20 gives 2, 21 gives 5 and 51 gives 10.
    EXPECT_EQ(valueAxisStep(3, 8).step, 1);
    EXPECT_EQ(valueAxisStep(3, 8).decimals, 0);
    EXPECT_DOUBLE_EQ(valueAxisStep(5, 6).step, 0.2);
    EXPECT_EQ(valueAxisStep(5, 6).decimals, 1);
    EXPECT_EQ(valueAxisStep(0, 20).step, 2);
    EXPECT_EQ(valueAxisStep(0, 21).step, 5);
    EXPECT_EQ(valueAxisStep(0, 51).step, 10);
    // No values at all: a range of one unit rather than none.
    r = profileRange(m, fSalinity, 1, 2, 1, 1);
    EXPECT_LT(r.vmin, r.vmax);
}

TEST(XYRatio, RatioEnabledOnlyWhenCheckedAndRefusedBelowOneMillionth) {
    SectionSettings s;
    s.CSRatio = 1.23456;
    XYRatioLogic d(s);
    // The stored ratio is shown with three decimals, so 1.23456 becomes 1.235, and the field stays
    // disabled until useRatio is set.
    EXPECT_EQ(d.ratioText, "1.235");
    EXPECT_FALSE(d.ratioEnabled());
    d.useRatio = true;
    d.ratioText = "0";
    // A refused ok() returns the message and leaves CSKeepRatio unset; an unparsable text fails
    // ratioExit.
    EXPECT_EQ(d.ok(s).value_or(""), "Ratio must be > 0");
    EXPECT_FALSE(s.CSKeepRatio);
    d.ratioText = "x";
    EXPECT_FALSE(d.ratioExit());
    d.ratioText = "2";
    // An accepted ok() returns no message and writes both the flag and the ratio back into the
    // settings; heightForRatio then divides the width by the ratio, 800 / 2 = 400.
    EXPECT_FALSE(d.ok(s).has_value());
    EXPECT_TRUE(s.CSKeepRatio);
    EXPECT_EQ(s.CSRatio, 2);
    EXPECT_EQ(heightForRatio(800, s.CSRatio), 400);
}

} // namespace
} // namespace quorlen
