// Cross-section vertex files and river point files: both line forms, round trips and the
// damaged files a user may hand over.
#include "core/SectionFiles.h"

#include "core/FileError.h"
#include "core/Format.h"
#include "core/Workspace.h"
#include "tests/analysis/GridFixture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace quorlen {
namespace {

// Fixture: a workspace whose model is a 40 by 50 grid anchored at 54 N, 10 E, every cell given the
// value 20 by the lambda, plus a temporary folder for written files.
struct Region {
    Workspace ws;
    test::TempDir dir;
    Region() {
        ws.model.LatOrigin = 54;
        ws.model.LonOrigin = 10;
        test::makeGrid(ws.model, 40, 50, 2000, {10}, [](int, int) { return 20; });
    }
};

TEST(CSFile, TwoNumbersGiveGridPositionFourTakeItFromLatitudeAndLongitude) {
    Region r;
    const CSVertex at = vertexAt(r.ws, 12, 30);
    // The first line's two numbers are taken as a grid position; the blank line is skipped; the
    // second vertex's 99 99 is overridden by its latitude and longitude, so it must come back near
    // 12, 30.
    const std::string text =
        "12 30\r\n\r\n99 99 " + fmtWD(at.lat, 1, 6) + " " + fmtWD(at.lon, 1, 6) + "\n";
    const auto v = parseCSText(text, "a.cs", r.ws);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].x, 12);
    EXPECT_EQ(v[0].y, 30);
    EXPECT_DOUBLE_EQ(v[0].lat, at.lat);
    EXPECT_NEAR(v[1].x, 12, 1e-4);
    EXPECT_NEAR(v[1].y, 30, 1e-4);

    const std::string path = r.dir.file("v.cs");
    writeCSFile(path, v);
    const std::string written = test::readFile(path);
    // Each of the four columns is ten characters wide with four decimals, so one vertex line is 4
    // × 10 + 2 = 42 characters with the CR LF.
    EXPECT_EQ(written.substr(0, 42),
              "   12.0000   30.0000" + fmtWD(at.lat, 10, 4) + fmtWD(at.lon, 10, 4) + "\r\n");
    const auto back = readCSFile(path, r.ws);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_NEAR(back[1].x, 12, 1e-2); // four decimals of a degree
    // The letters repeat after the alphabet: 0 and 26 both give A, and 27 gives B.
    EXPECT_EQ(vertexLetter(0), 'A');
    EXPECT_EQ(vertexLetter(26), 'A');
    EXPECT_EQ(vertexLetter(27), 'B');
}

// Vertices on the grid's outer edge, half a cell beyond the outer centres, as a click at the
// picture's edge or a file gives them: what the program writes it reads back, again and again.
TEST(CSFile, VerticesOnTheEdgeOfTheGridReadBackFromTheFilesWritten) {
    Region r;
    std::vector<CSVertex> edge;
    for (auto [x, y] : {std::pair{0.5, 0.5},
                        {40.5, 50.5},
                        {0.5, 25.0},
                        {40.5, 25.0},
                        {20.0, 0.5},
                        {20.0, 50.5},
                        {0.5, 50.5},
                        {40.5, 0.5}})
        edge.push_back(vertexAt(r.ws, x, y));
    const std::string path = r.dir.file("edge.cs");
    std::vector<CSVertex> v = edge;
    // Three write and read rounds check that rounding to four decimals does not creep a vertex on
    // the edge further out until the reader refuses it.
    for (int round = 0; round < 3; ++round) {
        writeCSFile(path, v);
        ASSERT_NO_THROW(v = readCSFile(path, r.ws)) << test::readFile(path);
        ASSERT_EQ(v.size(), edge.size());
        for (std::size_t k = 0; k < v.size(); ++k) {
            EXPECT_NEAR(v[k].x, edge[k].x, 0.01);
            EXPECT_NEAR(v[k].y, edge[k].y, 0.01);
        }
    }
    // The rule the mouse meets too: a rounding beyond the edge is put onto it, more is off
    // the grid.
    const struct {
        double x, y;
        bool onGrid;
    } cases[] = {{0.499, 25, true}, {40.501, 50.501, true}, {0.45, 25, false}, {20, 50.6, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(fmtGeneral(c.x, 6) + " " + fmtGeneral(c.y, 6));
        const auto p = vertexOnGrid(r.ws, vertexAt(r.ws, c.x, c.y));
        ASSERT_EQ(p.has_value(), c.onGrid);
        if (!p) continue;
        // Exact equality: an on-grid vertex is moved precisely to 0.5 or 40.5 (or 50.5), and an
        // inner coordinate such as 25 stays as it was.
        EXPECT_EQ(p->x, std::clamp(c.x, 0.5, 40.5));
        EXPECT_EQ(p->y, std::clamp(c.y, 0.5, 50.5));
    }
}

TEST(CSFile, DamagedLinesNameTheLine) {
    Region r;
    const std::pair<std::string, std::string> cases[] = {
        {"1 2\n3\n", "line 2"},
        {"1 2\n3 4 5\n", "line 2"},
        {"1 x\n", "\"x\" is not a number"},
        {"1 2\n\n500 2\n", "line 3: the vertex (500 2) lies outside"},
    };
    for (const auto& [text, message] : cases) {
        try {
            parseCSText(text, "bad.cs", r.ws);
            ADD_FAILURE() << text;
        } catch (const FileError& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}

TEST(RiverFile, ReadSkipsPointsOutsideAndRoundTripsWithCells) {
    Region r;
    const CSVertex a = vertexAt(r.ws, 5, 7), b = vertexAt(r.ws, 20, 21);
    // The header line is skipped and point 3's trailing "extra" is ignored; point 4 at 80 N lies
    // off the grid and is only listed in outOfBounds; the line with ID 0 ends the list, so point 9
    // after it is never read.
    const std::string text = "AreaCode Lat Lon Direction\r\n" + std::string("  3 ") +
                             fmtWD(a.lat, 1, 5) + " " + fmtWD(a.lon, 1, 5) + " 90 extra\r\n" +
                             "  4 80.0 10.0 0\r\n\r\n  7 " + fmtWD(b.lat, 1, 5) + " " +
                             fmtWD(b.lon, 1, 5) + " 180\r\n0 0 0 0\r\n9 " + fmtWD(b.lat, 1, 5) +
                             " " + fmtWD(b.lon, 1, 5) + " 0\r\n";
    const RiverFileContent c = parseRiverText(text, "r.rvr", r.ws);
    ASSERT_EQ(c.points.size(), 2u); // the line after the ID 0 is past the end
    EXPECT_EQ(c.outOfBounds, std::vector<int>{4});
    EXPECT_EQ(c.points[0].i, 5);
    EXPECT_EQ(c.points[0].j, 7);
    EXPECT_EQ(c.points[0].Direction, 90);
    EXPECT_EQ(c.points[1].ID, 7);

    // Each cell holding a point gets that point's 1-based place in the list, so 5,7 holds 1 and
    // 20,21 holds 2, while a neighbouring cell stays 0.
    placeRiverPoints(r.ws.rivers, r.ws.model, c.points);
    EXPECT_EQ(r.ws.rivers.at(5, 7), 1);
    EXPECT_EQ(r.ws.rivers.at(20, 21), 2);
    EXPECT_EQ(r.ws.rivers.at(6, 7), 0);

    const std::string path = r.dir.file("points.rvr");
    writeRiverFile(path, c.points);
    const std::string written = test::readFile(path);
    EXPECT_EQ(written.substr(0, 28), "AreaCode Lat Lon Direction\r\n");
    // ID, direction, i and j are five characters wide and latitude and longitude nine, so the line
    // is 5 + 9 + 9 + 5 + 5 + 5 + 2 = 40 characters with the CR LF.
    EXPECT_EQ(written.substr(28, 40),
              "    3" + fmtWD(a.lat, 9, 4) + fmtWD(a.lon, 9, 4) + "   90    5    7\r\n");
    const RiverFileContent back = readRiverFile(path, r.ws);
    ASSERT_EQ(back.points.size(), 2u);
    EXPECT_EQ(back.points[1].i, 20);
    EXPECT_EQ(back.points[1].j, 21);
}

TEST(RiverFile, DamagedFilesNameTheLine) {
    Region r;
    const CSVertex a = vertexAt(r.ws, 5, 7);
    const std::string ok = "1 " + fmtWD(a.lat, 1, 5) + " " + fmtWD(a.lon, 1, 5) + " 0\n";
    std::string many = "header\n";
    for (int n = 0; n < MaxRiverPoints + 1; ++n)
        many += ok;
    // A line missing its direction, a word for the longitude, and an ID that is not whole.
    const std::pair<std::string, std::string> cases[] = {
        {"h\n1 54.1 10.1\n", "line 2: a river point line holds"},
        {"h\n1 54.1 x 0\n", "line 2: \"x\" is not a number"},
        {"h\n1.5 54.1 10.1 0\n", "line 2: \"1.5\" is not a whole number"},
        {many, "line 1002: more than 1000 river points"},
    };
    for (const auto& [text, message] : cases) {
        try {
            parseRiverText(text, "bad.rvr", r.ws);
            ADD_FAILURE() << message;
        } catch (const FileError& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}

} // namespace
} // namespace quorlen
