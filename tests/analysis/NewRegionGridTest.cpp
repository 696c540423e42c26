// New region grid: block averaging, lakes, boundaries, minDel, the file written and read back
// through the region reader.
#include "analysis/NewRegionGrid.h"

#include "core/FileError.h"
#include "core/RegionFile.h"
#include "tests/analysis/GridFixture.h"
#include "tests/support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace quorlen {
namespace {

// Each test gets a fresh workspace and its own temporary directory; the "new.rgn" path from params
// is the file that several tests check for existence.
class NewGridTest : public ::testing::Test {
  protected:
    // Builds the write parameters for blocks of n cells; the default boundary list "0.0", "1E4"
    // describes a single layer.
    NewGridParams params(int n, std::vector<std::string> boundaries = {"0.0", "1E4"}) {
        NewGridParams p;
        p.n = n;
        p.boundaries = std::move(boundaries);
        p.newMinDel = 0.5;
        p.fileName = dir.file("new.rgn");
        return p;
    }
    // Reads a written region into a fresh workspace.
    Model& reread(const std::string& path) {
        // Assigning a new workspace destroys the one from an earlier call, so a Model& returned
        // before must not be used after the next reread.
        back = std::make_unique<Workspace>();
        loadRegion(*back, path, msg);
        return back->model;
    }
    Workspace ws;
    std::unique_ptr<Workspace> back;
    test::ScriptedMessages msg;
    test::TempDir dir;
};

TEST_F(NewGridTest, BlockSizesAndAverages) {
    // All five cases fit round((last - first) / n) + 1 with halves going to even, so the last
    // block may reach past the area: 4 cells in blocks of 2 give 3 blocks.
    EXPECT_EQ(newGridSize(1, 11, 2), 6); // round(10 / 2) + 1
    EXPECT_EQ(newGridSize(1, 8, 3), 3);  // round(7 / 3) + 1
    EXPECT_EQ(newGridSize(1, 4, 2), 3);  // round(1.5) is 2
    EXPECT_EQ(newGridSize(1, 6, 2), 3);  // round(2.5) is 2: halves go to even
    EXPECT_EQ(newGridSize(5, 5, 1), 1);

    // 4 x 4 cells: the first 2 x 2 block has 3 wet cells, the second 2 of 4 (land).
    const double depth[4][4] = {{10, 20, 0, 5}, {30, 0, 7, 0}, {1e-7, 4, 8, 8}, {2, 2, 8, 8}};
    test::makeGrid(ws.model, 4, 4, 1000, {}, [&](int i, int j) { return depth[i - 1][j - 1]; });
    // Block (0, 0) covers cells i 1-2, j 1-2 and has depths 10, 20, 30 and 0. The mean is taken
    // over the wet cells only: (10 + 20 + 30) / 3 = 20. Block (0, 1) has depths 0, 5, 7 and 0. Two
    // wet cells of four is not more than half, so the block becomes land instead of 6.
    Field2D D = averagedDepths(ws.model, {1, 4, 1, 4}, 2);
    ASSERT_EQ(D.ni(), 3);
    EXPECT_FLOAT_EQ(D(0, 0), 20);
    EXPECT_FLOAT_EQ(D(0, 1), 0);
    EXPECT_FLOAT_EQ(D(1, 0), 8.0f / 3); // 1e-7 is no water
    EXPECT_FLOAT_EQ(D(1, 1), 8);
    // The last block reaches beyond the region: only its cells inside count, and 1 of 4
    // possible is not more than half.
    EXPECT_FLOAT_EQ(D(2, 2), 0);

    // n = 1 copies the depths, but depths of 1e-6 m or less become land.
    D = averagedDepths(ws.model, {2, 3, 1, 4}, 1);
    // With the area starting at i = 2, D(0, 0) is cell (2, 1) and D(1, 0) is cell (3, 1).
    EXPECT_FLOAT_EQ(D(0, 0), 30);
    EXPECT_FLOAT_EQ(D(1, 0), 0);
    EXPECT_FLOAT_EQ(D(1, 3), 8);
}

TEST_F(NewGridTest, LakesAreRemovedByAFloodFromThePoint) {
    // A sea in the west, a lake in the east, a diagonal touch that does not connect.
    Field2D D;
    // allocate takes the highest index on each axis, so this field holds 5 x 3 values indexed from
    // 0, as the loops fill it; the big field below works the same way with 3999.
    D.allocate(4, 2);
    const float v[5][3] = {{5, 5, 5}, {5, 0, 0}, {0, 0, 3}, {0, 3, 3}, {0, 0, 0.005f}};
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 3; ++j)
            D(i, j) = v[i][j];
    // Each flood gets its own copy because removeLakes changes the field it is given: water
    // reached from the point keeps its depth, and the water body not reached is set to 0.
    Field2D sea = D;
    ASSERT_TRUE(removeLakes(sea, 0, 0));
    EXPECT_FLOAT_EQ(sea(1, 0), 5);
    EXPECT_FLOAT_EQ(sea(2, 2), 0);
    EXPECT_FLOAT_EQ(sea(3, 1), 0);
    Field2D lake = D;
    ASSERT_TRUE(removeLakes(lake, 3, 2));
    EXPECT_FLOAT_EQ(lake(0, 0), 0);
    EXPECT_FLOAT_EQ(lake(2, 2), 3);
    EXPECT_FLOAT_EQ(lake(3, 1), 3);
    EXPECT_FLOAT_EQ(lake(4, 2), 0); // shallower than 1 cm
    // On land or outside the grid nothing changes.
    Field2D same = D;
    EXPECT_FALSE(removeLakes(same, 2, 0));
    EXPECT_FALSE(removeLakes(same, 5, 0));
    EXPECT_FLOAT_EQ(same(0, 0), 5);

    // A water body of 16 million cells, one long way through: no recursion to overflow.
    Field2D big;
    big.allocate(3999, 3999);
    // Rows with i % 4 == 1 are land except for one gap. The gap is at j = 3999 for rows 1, 9, 17
    // and at j = 0 for rows 5, 13, 21, so the water winds back and forth through the whole field.
    for (int i = 0; i < 4000; ++i)
        for (int j = 0; j < 4000; ++j)
            big(i, j) = (i % 4 == 1 && j != (i % 8 == 1 ? 3999 : 0)) ? 0.0f : 2.0f;
    big(3999, 3999) = 0;
    ASSERT_TRUE(removeLakes(big, 0, 0));
    // Cell (3998, 3998) lies far along the winding path; keeping its depth shows the flood
    // followed every turn.
    EXPECT_FLOAT_EQ(big(3998, 3998), 2);
}

TEST_F(NewGridTest, BoundaryLinesAndMinDel) {
    test::makeGrid(ws.model, 2, 2, 1000, {10, 20, 50}, [](int i, int) { return i == 1 ? 35 : 12; });
    // Only boundaries above the deepest cell of the area are listed. The 35 m column passes 10 and
    // 20 but not 50, and the 12 m column alone passes only 10; "1E4" ends both lists.
    EXPECT_EQ(newGridBoundaryLines(ws.model, {1, 2, 1, 2}),
              (std::vector<std::string>{"0.0", "10.0", "20.0", "1E4"}));
    EXPECT_EQ(newGridBoundaryLines(ws.model, {2, 2, 1, 2}),
              (std::vector<std::string>{"0.0", "10.0", "1E4"}));
    // Errors name the 1-based line; "1,5" fails because a comma is not read as a decimal point.
    EXPECT_EQ(boundaryLineErrors({"0.0", "x", "20", "1,5"}),
              (std::vector<std::string>{
                  "Check layers' boundaries. Line 2 can not be converted to real value",
                  "Check layers' boundaries. Line 4 can not be converted to real value"}));

    EXPECT_DOUBLE_EQ(newMinDelOf("0.5", msg), 0.5);
    // A negative value falls back to 0.1 without a message. The text "0,5" also falls back, but it
    // is reported.
    EXPECT_DOUBLE_EQ(newMinDelOf("-2", msg), 0.1);
    EXPECT_TRUE(msg.log.empty());
    EXPECT_DOUBLE_EQ(newMinDelOf("0,5", msg), 0.1);
    EXPECT_TRUE(msg.has("information", "Something wrong with newMinDel value. newMinDel:=0.1"));
}

TEST_F(NewGridTest, FileHasTheRegionFormat) {
    test::makeGrid(ws.model, 3, 2, 1852, {10, 20, 50},
                   [](int i, int j) { return i == 3 ? 0 : 10.0 * i + j + 0.25; });
    ws.model.LatOrigin = 55.5;
    ws.model.LonOrigin = 14.25;
    NewGridParams p = params(1, newGridBoundaryLines(ws.model, {1, 3, 1, 2}));
    p.newMinDel = 0.1;
    ASSERT_TRUE(writeNewRegionGrid(ws, {1, 3, 1, 2}, p, msg));
    // The header holds the cell counts, the layer count and the cell size. The origin is written
    // as degrees and minutes: 55.5 becomes 5530.00 and 14.25 becomes 1415.00. Depth rows run from
    // the highest j down, with i ascending, so the first row is j = 2: 12.25, 22.25, then 0 for
    // the land column. The boundary line drops "0.0" and ends with minDel, with no line break
    // after it.
    EXPECT_EQ(test::readFile(p.fileName), "     3     2    3  1852.0 5530.00 1415.00 \r\n"
                                          "10.0 20.0 1E4 \r\n"
                                          "  12.25  22.25   0.00\r\n"
                                          "  11.25  21.25   0.00\r\n"
                                          "  0.10");
}

TEST_F(NewGridTest, WrittenBalticReadsBackToTheSameRegion) {
    loadRegion(ws, test::bundledData("bs9260.rgn"), msg);
    const Model& m = ws.model;
    const NewGridArea all{1, m.iEnd, 1, m.jEnd};
    NewGridParams p = params(1, newGridBoundaryLines(m, all));
    // minDel is carried over so the reread region can match the original field by field.
    p.newMinDel = m.minDel;
    ASSERT_TRUE(writeNewRegionGrid(ws, all, p, msg));
    const Model& r = reread(p.fileName);
    ASSERT_EQ(r.iEnd, m.iEnd);
    ASSERT_EQ(r.jEnd, m.jEnd);
    ASSERT_EQ(r.nLayers, m.nLayers);
    EXPECT_DOUBLE_EQ(r.CellSize, m.CellSize);
    EXPECT_NEAR(r.LatOrigin, m.LatOrigin, 1e-9);
    EXPECT_NEAR(r.LonOrigin, m.LonOrigin, 1e-9);
    for (int k = 0; k < m.nLayers; ++k)
        EXPECT_EQ(r.LayerDepth[std::size_t(k)], m.LayerDepth[std::size_t(k)]) << k;
    int wet = 0;
    for (int i = 1; i <= m.iEnd; ++i)
        for (int j = 1; j <= m.jEnd; ++j) {
            ASSERT_EQ(r.Depth(i, j), m.Depth(i, j)) << i << "," << j;
            ASSERT_EQ(r.LayerCount(i, j), m.LayerCount(i, j)) << i << "," << j;
            wet += m.LayerCount(i, j) > 0;
        }
    // A region with more than a thousand wet cells makes sure the depth and layer comparisons
    // above covered real water.
    EXPECT_GT(wet, 1000);
}

TEST_F(NewGridTest, CoarseGridsWithOffsetsKeepTheirPlace) {
    for (bool projected : {false, true}) {
        // The grid is rebuilt on each pass, so the projected pass does not start from the offsets
        // of the unprojected one.
        test::makeGrid(ws.model, 9, 9, 2000, {}, [](int, int) { return 30; });
        ws.model.HasOffsets = true;
        ws.model.Projected = projected;
        ws.model.LatOrigin = projected ? 99 : 54;
        ws.model.LonOrigin = 0;
        ws.model.XOffset = projected ? 1400000 : -800000;
        ws.model.YOffset = projected ? 6000000 : -70000;
        const NewGridArea area{3, 9, 2, 8};
        ASSERT_TRUE(writeNewRegionGrid(ws, area, params(3), msg));
        const Model& r = reread(dir.file("new.rgn"));
        ASSERT_TRUE(r.HasOffsets);
        EXPECT_EQ(r.Projected, projected);
        // Blocks of 3 cells of 2000 m; area i 3..9 gives round(6 / 3) + 1 = 3 columns.
        EXPECT_DOUBLE_EQ(r.CellSize, 6000);
        EXPECT_EQ(r.iEnd, 3);
        // New cell (2, 3) averages the old block centred on (3 + 1 + 3, 2 + 1 + 6).
        auto [lat, lon] = latLonOf(ws.model, ws.projection, 7, 9);
        auto [rlat, rlon] = latLonOf(r, back->projection, 2, 3);
        EXPECT_NEAR(rlat, lat, 1e-5) << projected;
        EXPECT_NEAR(rlon, lon, 1e-5) << projected;
    }
}

TEST_F(NewGridTest, BadInputWritesNothing) {
    test::makeGrid(ws.model, 6, 4, 1000, {}, [](int i, int) { return i == 3 ? 0 : 20; });
    const std::string target = dir.file("new.rgn");
    struct Case {
        const char* what;
        NewGridArea area;
        NewGridParams p;
    } cases[] = {
        {"block larger than the area", {1, 6, 1, 4}, params(5)},
        {"boundary not a number", {1, 6, 1, 4}, params(1, {"0.0", "ten", "1E4"})},
        {"lake point on land", {1, 6, 1, 4}, params(1)},
        {"lake point outside", {1, 6, 1, 4}, params(1)},
    };
    // Column i = 3 is the land column, so the lake point (3, 2) is on land; case 3 puts the point
    // at column 9, past the 6 columns of the grid.
    cases[2].p.removeLakes = true;
    cases[2].p.xIndex = 3;
    cases[2].p.yIndex = 2;
    cases[3].p.removeLakes = true;
    cases[3].p.xIndex = 9;
    cases[3].p.yIndex = 2;
    // Each bad case must fail with exactly one message and must not create the target file.
    for (const auto& c : cases) {
        msg.log.clear();
        EXPECT_FALSE(writeNewRegionGrid(ws, c.area, c.p, msg)) << c.what;
        EXPECT_EQ(msg.log.size(), 1u) << c.what;
        EXPECT_FALSE(std::filesystem::exists(target)) << c.what;
    }

    // An unwritable target throws and leaves nothing behind.
    NewGridParams p = params(1);
    p.fileName = dir.file("missing/new.rgn");
    EXPECT_THROW(writeNewRegionGrid(ws, {1, 6, 1, 4}, p, msg), FileError);

    // With a good point, the water east of the land column is gone.
    p = params(2);
    p.removeLakes = true;
    p.xIndex = 1;
    p.yIndex = 1;
    // In blocks of two, new column 2 covers old columns 3 and 4. It is half land, which is not
    // more than half wet, so it becomes land and cuts off new column 3, and the flood from (1, 1)
    // then clears that column.
    ASSERT_TRUE(writeNewRegionGrid(ws, {1, 6, 1, 4}, p, msg));
    const Model& r = reread(target);
    EXPECT_EQ(r.iEnd, 3); // round(5 / 2) + 1
    EXPECT_FLOAT_EQ(r.Depth(1, 1), 20);
    EXPECT_FLOAT_EQ(r.Depth(3, 1), 0);
}

} // namespace
} // namespace quorlen
