// Block means from a station store: which rows count, which block and layer they go to,
// where each block's line is placed, and how the parameter code is guarded.
#include "analysis/Interpolation.h"

#include "core/Coordinates.h"
#include "core/Workspace.h"
#include "stations/HydroChemLoader.h"
#include "stations/StationStore.h"
#include "tests/analysis/GridFixture.h"
#include "tests/stations/StationFixture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace quorlen {
namespace {

using test::TempDir;

struct Store {
    TempDir dir;
    Workspace ws;
    SQLite::Database db{dir.file("store.sqlite"), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE};
    std::vector<std::string> lines{test::namesLine(), test::typesLine()};

    Store() {
        // 40 x 20 cells of 1 km, layers 0-10, 10-20, 20-25 m; one cell only 8 m deep.
        test::makeGrid(ws.model, 40, 20, 1000, {10, 20},
                       [](int i, int j) { return i == 12 && j == 12 ? 8.0 : 25.0; });
        ws.model.LatOrigin = 55;
        ws.model.LonOrigin = 14;
        createStationTables(db);
    }
    // A row at the centre of cell (i, j), nudged a little off it.
    void row(const std::string& id, int i, int j, double depth, const std::string& temp,
             int flag = 1) {
        auto [lat, lon] = latLonOf(ws.model, ws.projection, i + 0.2, j - 0.3);
        std::string s = test::rowLine(1, id, lat, lon, "1990-06-01 12:00:00", depth, 1);
        s.replace(s.find(",1.000000,1,"), 12, "," + temp + "," + std::to_string(flag) + ",");
        lines.push_back(s);
    }
    std::string prepare(bool withQuestion) {
        insertHydroChemLines(db, lines, 2, long(lines.size()) - 1, "rows");
        lines.resize(2);
        std::string path = dir.file("ruvodata.txt");
        PrepareCellData(ws, db, {2, 39, 2, 19}, "temp", 10, withQuestion, path);
        return test::readFile(path);
    }
};

TEST(PrepareCellData, BlockMeansAtRepresentativeCells) {
    Store s;
    s.row("A", 25, 9, 10.0, "4");   // exactly on the 10 m boundary: layer 1
    s.row("B", 26, 10, 5.0, "6");   // same block and layer: mean 5
    s.row("C", 25, 9, 15.0, "8");   // layer 2 of the same block
    s.row("D", 1, 9, 5.0, "100");   // left of the request area
    s.row("E", 5, 5, 5.0, "50", 9); // questionable
    s.row("F", 12, 12, 15.0, "70"); // below its 8 m cell's only layer
    s.row("G", 35, 15, 5.0, "");    // absent value with a present flag counts as 0
    s.row("H", 6, 6, 5.0, "1", 0);  // flag 0: no value
    const std::string expected = "     2    39     2    19    10\r\n"
                                 "    27     7     1          5.000\r\n"
                                 "    27     7     2          8.000\r\n"
                                 "    37    17     1          0.000\r\n";
    EXPECT_EQ(s.prepare(false), expected);

    s.lines.resize(2);
    std::string withQuestionable = s.prepare(true);
    EXPECT_NE(withQuestionable.find("     7     7     1         50.000\r\n"), std::string::npos)
        << withQuestionable;
}

TEST(PrepareCellData, OnlyTheTwelveParametersReachTheStatement) {
    Store s;
    EXPECT_THROW(PrepareCellData(s.ws, s.db, {1, 40, 1, 20}, "TEMP from HydroChem; --", 1, true,
                                 s.dir.file("ruvodata.txt")),
                 std::invalid_argument);
    EXPECT_FALSE(std::filesystem::exists(s.dir.file("ruvodata.txt")));
    EXPECT_EQ(parameterIndex("nh4n"), 9);
}

} // namespace
} // namespace quorlen
