#include "display/Vectors.h"

#include "display/DrawCommands.h"
#include "display/FieldView.h"
#include "display/PostscriptSaving.h"
#include "tests/display/DisplayTestSupport.h"
#include "tests/display/EpsReading.h"
#include "tests/support/TestSupport.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace quorlen;

namespace {

// n x n cells, two layers; column 1 is land. Model results: currents and wind present.
std::unique_ptr<Workspace> results(int n) {
    auto ws = test::makeWorkspace(n, n, 2, [](int i, int) { return i == 1 ? 0.0 : 30.0; });
    Model& m = ws->model;
    m.isModelResult = true;
    m.UVel.allocate(m.layout);
    m.VVel.allocate(m.layout);
    m.Wind.allocate(m.iEnd, m.jEnd);
    return ws;
}

// Runs work 3 on the field and returns the lines written to PostScript, in grid units
// (flat views draw grid positions as they are).
std::vector<test::EpsPath> vectorLines(Workspace& ws, int field, int layer = 1) {
    ws.model.CurField = field;
    ws.model.CurLayer = layer;
    NoProgress np;
    FieldView v(ws, np);
    v.setPaintBoxSize(300, 300);
    v.InitChild();
    v.InitDrawWork(false);
    v.AddDrawWork(3);
    test::TempDir dir;
    SaveAsPostscript(v, dir.file("v.eps"));
    const std::string text = test::readFile(dir.file("v.eps"));
    EXPECT_NE(text.find(" setlinewidth\r\n"), std::string::npos);
    return test::epsPaths(dir.file("v.eps"));
}

} // namespace

TEST(Vectors, CompassDirection) {
    struct Case {
        double u, v, degrees;
    };
    for (Case c : {Case{0, 0, 0}, Case{0, 3, 0}, Case{0, -3, 180}, Case{2, 0, 90}, Case{-2, 0, 270},
                   Case{1, 1, 45}, Case{1, -1, 135}, Case{-1, -1, 225}, Case{-1, 1, 315},
                   Case{5e-6, -1, 180}})
        EXPECT_NEAR(compassDirection(c.u, c.v), c.degrees, 1e-4) << c.u << "," << c.v;
}

TEST(Vectors, ArrowsFromFaceComponentsAveragedWhereTheNeighbourIsWater) {
    auto ws = results(6);
    Model& m = ws->model;
    for (int i = 2; i <= 6; ++i)
        for (int j = 1; j <= 6; ++j)
            for (int k = 1; k <= 2; ++k) {
                m.UVel(i, j, k) = float(10 * k * (i % 2 ? 3 : 1)); // 10, 30 alternating
                m.VVel(i, j, k) = 0;
            }
    ws->display.lines(fVelocity) = {{1, 1, 1, 0}};
    const auto lines = vectorLines(*ws, fVelocity);
    // Three strokes per water cell: shaft and two head strokes.
    ASSERT_EQ(lines.size(), 5u * 6u * 3u);
    for (std::size_t a = 0; a < lines.size(); a += 3) {
        const auto [x, y] = lines[a].points.front();
        const int i = int(std::lround(x));
        // Column 2 borders land: its own face value; elsewhere the mean with the left face.
        const double u = i == 2 ? 10 : 20;
        EXPECT_NEAR(lines[a].points.back().first - x, u / 10, 2e-3) << i;
        EXPECT_NEAR(lines[a].points.back().second, y, 2e-3);
        // Head strokes of a quarter of the length, back to the left of the tip.
        for (std::size_t h : {a + 1, a + 2}) {
            const auto [hx, hy] = lines[h].points.back();
            EXPECT_NEAR(std::hypot(hx - x - u / 10, hy - y), u / 40, 2e-3);
            EXPECT_LT(hx, x + u / 10);
        }
    }
    // Layer 0 reads each cell's bottom layer (twice the values); steps of 5 thin out.
    ws->display.lines(fVelocity) = {{5, 5, 1, 0}};
    const auto thin = vectorLines(*ws, fVelocity, 0);
    ASSERT_EQ(thin.size(), 2u * 3u); // (6, 1) and (6, 6); column 1 is land
    EXPECT_NEAR(thin[0].points.front().first, 6, 1e-9);
    EXPECT_NEAR(thin[0].points.back().first - 6, 4, 2e-3);
}

TEST(Vectors, WindBarbsOnePerFiveMetresPerSecond) {
    auto ws = results(3);
    // Direction 90 (towards growing columns), speeds 2.4, 7.5 and 12.5 m/s in rows 1..3.
    for (int i = 1; i <= 3; ++i) {
        ws->model.Wind(i, 1) = 90.024f;
        ws->model.Wind(i, 2) = 90.075f;
        ws->model.Wind(i, 3) = 90.125f;
    }
    ws->display.lines(fWind) = {{1, 1, 2, 0}};
    const auto lines = vectorLines(*ws, fWind);
    std::map<int, int> strokesPerRow;
    for (const auto& l : lines)
        ++strokesPerRow[int(std::lround(l.points.front().second))];
    // Two water columns per row: a shaft each, no barbs, then two, then two.
    EXPECT_EQ(strokesPerRow, (std::map<int, int>{{1, 2}, {2, 6}, {3, 6}}));
}

TEST(Vectors, VelocityPagesGetAScaleBarInsteadOfALegend) {
    auto ws = results(6);
    ws->display.lines(fVelocity) = {{1, 1, 1, 0}};
    ws->model.CurField = fVelocity;
    NoProgress np;
    FieldView v(*ws, np);
    v.setPaintBoxSize(300, 300);
    v.InitChild();
    runDrawCommand(v, *findDrawCommand("vectors"));
    test::TempDir dir;
    // An arrow of 10 cm/s is one cell long at scale 1 (u points); the bar is the first
    // multiple of it that is half an inch or more.
    ws->display.lines(fVelocity) = {{1, 1, 0.1, 0}};
    SaveAsPostscript(v, dir.file("bar.eps"));
    const std::string text = test::readFile(dir.file("bar.eps"));
    const double u = v.ws.display.eps.Scale * 0.1;
    ASSERT_GT(u, 0);
    ASSERT_LT(u, 36);
    const int arrows = int(std::ceil(36 / u));
    const std::string label = "(" + std::to_string(10 * arrows) + " cm/s)";
    EXPECT_NE(text.find(label + " "), std::string::npos) << label;
    EXPECT_EQ(text.find(" fillrect\r\n"), std::string::npos);
    EXPECT_FALSE(test::renderEps(dir.file("bar.eps")).isNull());
}

TEST(Vectors, WindAndCurrentDrawingsAreNotTakenForEmptyPages) {
    auto ws = results(4);
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 4; ++j) {
            ws->model.Wind(i, j) = 45.1f;
            ws->model.UVel(i, j, 1) = 20;
        }
    ws->model.fieldName(fTemperature) = "Temperature";
    ws->display.lines(fWind) = {{1, 1, 2, 0}}; // every cell (column 1 is land)
    NoProgress np;
    FieldView v(*ws, np);
    v.setPaintBoxSize(200, 200);
    v.InitChild();
    v.caption = "Wind";
    // "Draw (default)" and "Vectors" of the wind, and the wind over an empty temperature.
    for (auto [field, name] : {std::pair{fWind, "default"},
                               {fWind, "vectors"},
                               {fVelocity, "vectors"},
                               {fTemperature, "colourwind"}}) {
        ws->model.CurField = field;
        if (std::string_view(name) == "default")
            DrawDefault(v);
        else
            runDrawCommand(v, *findDrawCommand(name));
        EXPECT_EQ(v.nothingDrawnWarning(), "") << field << " " << name;
    }
    // Without any water cell there is nothing to draw, and that is said.
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 4; ++j)
            ws->model.LayerCount(i, j) = 0;
    ws->model.CurField = fWind;
    DrawDefault(v);
    EXPECT_EQ(v.nothingDrawnWarning(), "Wind: no values to draw in this area");
}
