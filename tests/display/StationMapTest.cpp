// The station map's drawing: density classes, sea, land and coast pixels, markers inside
// the page only, and the PostScript page set-up rendered by Ghostscript.
#include "display/StationMap.h"

#include "core/MapPage.h"
#include "display/EpsOutput.h"
#include "tests/display/DisplayTestSupport.h"
#include "tests/display/EpsReading.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace quorlen {
namespace {

// The page of the whole grid in a paint area, as the station window sets it.
TMapPage pageOf(double xB, double xE, double yB, double yE, int w, int h) {
    TMapPage p;
    p.xB = xB;
    p.xE = xE;
    p.yB = yB;
    p.yE = yE;
    p.iPixelMax = w;
    p.jPixelMax = h;
    p.Scale = std::min(w / (xE - xB + 2), h / (yE - yB + 2));
    p.iPixelShift = int(std::lround((w - (xE - xB + 1) * p.Scale) / 2));
    p.jPixelShift = int(std::lround((h - (yE - yB + 1) * p.Scale) / 2));
    return p;
}

TEST(StationMap, DensityClasses) {
    const std::pair<int, Colour> cases[] = {
        {1, rgb(192, 192, 192)}, {2, rgb(255, 255, 0)}, {3, rgb(0, 255, 0)}, {5, rgb(0, 255, 0)},
        {6, rgb(255, 0, 0)},     {10, rgb(255, 0, 0)},  {11, rgb(185, 0, 0)}, {15, rgb(185, 0, 0)},
        {16, rgb(128, 64, 0)},   {99, rgb(128, 64, 0)}, {100, rgb(0, 0, 0)}};
    for (auto [n, c] : cases)
        EXPECT_EQ(densityColour(n), c) << n;
}

TEST(StationMap, LandSeaCoastMarkersAndDensity) {
    // 10 x 10 cells, land in the western three columns.
    auto ws = test::makeWorkspace(10, 10, 2, [](int i, int) { return i <= 3 ? 0.0 : 15.0; });
    TMapPage page = pageOf(1, 10, 1, 10, 240, 240);
    QImage map(240, 240, QImage::Format_RGB32);
    StationMapCanvas canvas(map, page);
    canvas.drawLand(ws->model);
    auto at = [&](double x, double y) { return QColor(map.pixel(page.iPixel(x), page.jPixel(y))); };
    EXPECT_EQ(at(2, 5), QColor(255, 255, 255));
    EXPECT_EQ(at(7, 5), QColor(190, 190, 241));
    EXPECT_EQ(at(3.5, 5), QColor(0, 0, 0)); // the coast between columns 3 and 4

    canvas.drawMarkers({{7, 7, rgb(255, 165, 0)}, {12, 7, rgb(255, 0, 0)}});
    EXPECT_EQ(at(7, 7), QColor(255, 165, 0));

    ws->model.DataDensity.allocate(ws->model.iEnd, ws->model.jEnd);
    ws->model.DataDensity(5, 5) = 99;
    ws->model.DataDensity(6, 5) = 2;
    canvas.drawDensity(ws->model);
    EXPECT_EQ(at(5, 5), QColor(128, 64, 0));
    EXPECT_EQ(at(6, 5), QColor(255, 255, 0));
    EXPECT_EQ(at(8, 8), QColor(190, 190, 241));
}

TEST(StationMap, PostscriptPageSetUpPlacesTheMapOnThePaper) {
    auto ws = test::makeWorkspace(20, 10, 2, [](int i, int) { return i <= 5 ? 0.0 : 15.0; });
    test::TempDir dir;
    const std::string path = dir.file("map.eps");
    TMapPage page = pageOf(1, 20, 1, 10, 400, 200);
    TEpsParm parm;
    EpsOutput eps;
    eps.open(path, parm, "Distributed databases");
    writeMapPageSetup(eps, parm, page, "Distributed databases");
    QImage scratch(400, 200, QImage::Format_RGB32);
    StationMapCanvas canvas(scratch, page, &eps);
    canvas.drawLand(ws->model);
    eps.close();

    // s = min(PgXsize / 19, PgYsize / 9) inches per grid unit: the width decides here.
    const double PgXsize = (210 - 2 * 31.7) / 25.4;
    EXPECT_NEAR(parm.Scale, 72 * PgXsize / 19, 1e-9);
    const std::string text = test::readFile(path);
    EXPECT_NE(text.find("(Distributed databases) "), std::string::npos);
    EXPECT_NE(text.find(" fillrect"), std::string::npos);
    EXPECT_NE(text.find(" translate"), std::string::npos);

    QImage r = test::renderEps(path);
    ASSERT_FALSE(r.isNull());
    // Sea somewhere in the middle of the paper's picture, land in its west.
    int sea = 0;
    for (int x = 0; x < r.width(); x += 4)
        sea += QColor(r.pixel(x, r.height() / 2)) == QColor(190, 190, 241);
    EXPECT_GT(sea, 10);
}

} // namespace
} // namespace quorlen
