// Volumes and amounts against small grids computed by hand, and a full selection of the
// bundled Baltic region against an independent sum of depth x cell area.
#include "analysis/Calculate.h"

#include "core/Messages.h"
#include "core/RegionFile.h"
#include "core/Workspace.h"
#include "tests/analysis/GridFixture.h"
#include "tests/support/TestSupport.h"

#include <cmath>
#include <gtest/gtest.h>

namespace quorlen {
namespace {

// One column of cell size 1000 m in a grid with offsets, so a cell is 1 km^2 exactly.
class CalculateColumn : public ::testing::Test {
  protected:
    void column(std::vector<float> boundaries, double depth, std::vector<float> s,
                std::vector<float> t) {
        test::makeGrid(ws.model, 1, 1, 1000, std::move(boundaries),
                       [&](int, int) { return depth; });
        ws.model.HasOffsets = true;
        ws.model.setDefaultFieldNames();
        ws.model.fieldName(fLevel).clear();
        for (int k = 1; k <= ws.model.LayerCount(1, 1); ++k) {
            ws.model.Salinity(1, 1, k) = s[std::size_t(k - 1)];
            ws.model.Temperature(1, 1, k) = t[std::size_t(k - 1)];
        }
    }
    CalculateResult run(const CalculateParams& p) {
        return calculateVolumes(ws.model, ws.projection, {1, 1, 1, 1}, p);
    }
    Workspace ws;
};

TEST_F(CalculateColumn, OneLayerCountsWholeThicknessAndBottom) {
    column({}, 30, {7}, {10});
    CalculateResult r = run({});
    EXPECT_DOUBLE_EQ(r.V, 30e6);
    EXPECT_DOUBLE_EQ(r.A, 1e6);
    EXPECT_DOUBLE_EQ(r.M1, 7 * 30e6);
    EXPECT_DOUBLE_EQ(r.M2, 10 * 30e6);
    EXPECT_FALSE(r.emptyCells);
    // The level slot held no sea level: it now holds the selected thickness.
    EXPECT_TRUE(r.wroteThickness);
    EXPECT_EQ(ws.model.fieldName(fLevel), "Thickness");
    EXPECT_FLOAT_EQ(ws.model.Level(1, 1), 30);

    CalculateTexts t = calculateTexts(r, {.c1 = 2}, " ");
    EXPECT_EQ(t.volume, "3.0000000000000E-02 ");
    EXPECT_EQ(t.bottomArea, "1.0000000000000E+00");
    EXPECT_EQ(t.amount[0], "0.21");
    EXPECT_EQ(t.amountCoef[0], "0.42");
    EXPECT_EQ(t.mean[0], "7.00");
    EXPECT_EQ(t.mean[1], "10.00");
}

TEST_F(CalculateColumn, HorizontalSurfacesCutTheColumn) {
    column({}, 30, {7}, {10});
    // 10..20 m of a 0..30 m layer: 5 m above the centre and 5 m below, no bottom reached.
    CalculateResult r = run({.horizontal = true, .a = 10, .b = 20});
    EXPECT_DOUBLE_EQ(r.V, 10e6);
    EXPECT_DOUBLE_EQ(r.A, 0);
    EXPECT_FLOAT_EQ(ws.model.Level(1, 1), 10);
    // Reaching the bottom counts the bottom area.
    r = run({.horizontal = true, .a = 25, .b = 30});
    EXPECT_DOUBLE_EQ(r.V, 5e6);
    EXPECT_DOUBLE_EQ(r.A, 1e6);
    // Nothing selected: the thickness column is empty.
    run({.horizontal = true, .a = 40, .b = 50});
    EXPECT_FLOAT_EQ(ws.model.Level(1, 1), -500);
}

TEST_F(CalculateColumn, IsosurfaceCutsTheStepAtTheCrossing) {
    // Layers 0..20 (centre 10) and 20..40 (centre 30); field 1 goes from 5 to 15.
    column({20}, 40, {5, 15}, {1, 1});
    CalculateResult r = run({.iso1 = true, .lo1 = 0, .hi1 = 10});
    // Surface part 0..10 at 5; the step from 10 m to the crossing of 10 at 20 m, valued in
    // its middle (15 m) at 7.5; layer 2 is out of range.
    EXPECT_DOUBLE_EQ(r.V, 20e6);
    EXPECT_DOUBLE_EQ(r.M1, (10 * 5 + 10 * 7.5) * 1e6);
    EXPECT_DOUBLE_EQ(r.M2, 20e6);
    EXPECT_DOUBLE_EQ(r.A, 0);

    // The other way round: only the lower part of the step and layer 2's lower half.
    r = run({.iso1 = true, .lo1 = 10, .hi1 = 20});
    // From the crossing at 20 m to 30 m (middle 25 m, value 12.5) and 30..40 m at 15.
    EXPECT_DOUBLE_EQ(r.V, 20e6);
    EXPECT_DOUBLE_EQ(r.M1, (10 * 12.5 + 10 * 15) * 1e6);
    EXPECT_DOUBLE_EQ(r.A, 1e6);

    // Both fields' ranges: the narrower cut wins.
    ws.model.Temperature(1, 1, 2) = 11; // field 2 goes from 1 to 11
    r = run({.iso1 = true, .lo1 = 0, .hi1 = 12.5, .iso2 = true, .lo2 = 0, .hi2 = 6});
    // Field 1 crosses 12.5 at 25 m, field 2 crosses 6 at 20 m: step 10..20 m plus surface.
    EXPECT_DOUBLE_EQ(r.V, 20e6);
}

TEST_F(CalculateColumn, SeaLevelIsAddedOnlyToAFullSelection) {
    column({}, 30, {7}, {10});
    ws.model.fieldName(fLevel) = "Level";
    ws.model.Level(1, 1) = 0.5f;
    CalculateResult r = run({});
    EXPECT_DOUBLE_EQ(r.V, 30.5e6);
    ASSERT_TRUE(r.levelIncluded.has_value());
    EXPECT_TRUE(*r.levelIncluded);
    EXPECT_FALSE(r.wroteThickness);
    EXPECT_FLOAT_EQ(ws.model.Level(1, 1), 0.5f); // a sea level is never overwritten

    r = run({.horizontal = true, .a = 0, .b = 999});
    EXPECT_DOUBLE_EQ(r.V, 30e6);
    EXPECT_FALSE(*r.levelIncluded);
}

TEST_F(CalculateColumn, EmptyLayersAreSkippedAndNeverEnterTheSums) {
    // Three layers of 10 m; the middle one could not be filled.
    column({10, 20}, 30, {4, -999.9f, 8}, {1, 1, 1});
    CalculateResult r = run({});
    EXPECT_TRUE(r.emptyCells);
    // Layers 1 and 3 whole, each half carrying its own layer's value.
    EXPECT_DOUBLE_EQ(r.V, 20e6);
    EXPECT_DOUBLE_EQ(r.M1, (10 * 4 + 10 * 8) * 1e6);
    EXPECT_DOUBLE_EQ(r.A, 1e6);
}

TEST(CalculateTexts, NotationsAndBlankMeans) {
    CalculateResult r;
    r.V = 12.5e9;
    r.A = 3e6;
    r.M1 = 123456789.0e9; // more than 8 integer digits
    r.M2 = -2.5e9;
    CalculateTexts t = calculateTexts(r, {.c1 = 1, .c2 = 3}, " (Level included)");
    EXPECT_EQ(t.volume, "1.2500000000000E+01 (Level included)");
    EXPECT_EQ(t.bottomArea, "3.0000000000000E+00");
    EXPECT_EQ(t.amount[1], "-2.50");
    EXPECT_EQ(t.amountCoef[1], "-7.50");
    EXPECT_EQ(t.mean[1], "-0.20");
    EXPECT_NE(t.amount[0].find('E'), std::string::npos) << t.amount[0];

    r.V = 999; // below 1e-6 km^3
    t = calculateTexts(r, {}, " ");
    EXPECT_EQ(t.mean[0], "");
    EXPECT_EQ(t.mean[1], "");
}

TEST(CalculateArea, CellsWithoutOffsetsShrinkWithTheCosineOfTheirLatitude) {
    Workspace ws;
    test::makeGrid(ws.model, 2, 3, 9260, {}, [](int, int) { return 10; });
    ws.model.LatOrigin = 60;
    ws.model.LonOrigin = 10;
    // Row 1 lies at 60 deg: cos 60 / 0.5 = 1 (with the short degree of the grid).
    EXPECT_NEAR(cellArea(ws.model, ws.projection, 1, 1), 9260.0 * 9260.0, 9260.0 * 9260.0 * 1e-4);
    const double lat3 = 60 + 2 * 9260 / 111120.0;
    EXPECT_DOUBLE_EQ(cellArea(ws.model, ws.projection, 2, 3),
                     9260.0 * 9260.0 * std::cos(lat3 * 0.0174528) / 0.5);
    ws.model.HasOffsets = true;
    EXPECT_DOUBLE_EQ(cellArea(ws.model, ws.projection, 2, 3), 9260.0 * 9260.0);
}

// The volume of a full selection is the sum over wet cells of depth x cell area, computed
// here from the region's own numbers; the amount of a constant field is that volume times it.
TEST(CalculateRegion, FullSelectionOfTheBalticIsDepthTimesArea) {
    Workspace ws;
    test::ScriptedMessages msg;
    loadRegion(ws, test::bundledData("bs9260.rgn"), msg);
    Model& m = ws.model;
    double expected = 0;
    for (int j = m.jBegin; j <= m.jEnd; ++j) {
        const double lat = m.LatOrigin + (j - 1) * m.CellSize / 111120.0;
        const double area = m.CellSize * m.CellSize * std::cos(lat * 0.0174528) / 0.5;
        for (int i = m.iBegin; i <= m.iEnd; ++i)
            if (m.LayerCount(i, j) > 0) expected += double(m.Depth(i, j)) * area;
        for (int i = m.iBegin; i <= m.iEnd; ++i)
            for (int k = 1; k <= m.LayerCount(i, j); ++k) {
                m.Salinity(i, j, k) = 7;
                m.Temperature(i, j, k) = 3;
            }
    }
    CalculateResult r = calculateVolumes(m, ws.projection, {1, m.iEnd, 1, m.jEnd}, {});
    EXPECT_NEAR(r.V / expected, 1.0, 1e-9);
    EXPECT_NEAR(r.M1 / (7 * expected), 1.0, 1e-6);
    EXPECT_NEAR(r.M2 / (3 * expected), 1.0, 1e-6);
    EXPECT_FALSE(r.emptyCells);
}

} // namespace
} // namespace quorlen
