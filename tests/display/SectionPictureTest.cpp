// Section and profile pictures of a layered fixture, their PostScript, and the child
// window's readout, zoom pages, popup rules and section position.
#include "core/Palette.h"
#include "display/ChildInteraction.h"
#include "display/DrawCommands.h"
#include "display/ProfileView.h"
#include "display/SectionView.h"
#include "tests/display/DisplayTestSupport.h"
#include "tests/display/EpsReading.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace quorlen {
namespace {

// 6 x 3 cells 30 m deep (column 4 land), layers 0-10, 10-20, 20-30 m holding 1, 2, 3;
// palette 0..4 in steps of 1; a section from (1, 2) to (6, 2).
std::unique_ptr<Workspace> layered() {
    auto ws = test::makeWorkspace(6, 3, 3, [](int i, int) { return i == 4 ? 0 : 30; });
    test::fillField(*ws, fTemperature, [](int, int, int k) { return k; });
    Palette& p = ws->display.palette(fTemperature);
    p.min = 0;
    p.max = 4;
    p.zFillStep = 1;
    // The two vertices span the whole second row, so the section runs from column 1 to column 6
    // across the land column.
    ws->CSVertices = {vertexAt(*ws, 1, 2), vertexAt(*ws, 6, 2)};
    return ws;
}

// Counts pixels with a grey level under 96 in the box. The box is clipped to the image first, so a
// box reaching past an edge counts only its inside part.
int darkPixels(const QImage& img, QRect box) {
    int n = 0;
    box &= img.rect();
    for (int x = box.left(); x <= box.right(); ++x)
        for (int y = box.top(); y <= box.bottom(); ++y)
            if (qGray(img.pixel(x, y)) < 96) ++n;
    return n;
}

TEST(SectionPicture, RunsLabelsAxisAndReadout) {
    auto ws = layered();
    SectionView s(*ws);
    s.CS_Draw(500, 400);
    ASSERT_TRUE(s.sectionDrawn());
    const QImage& img = s.Map.image();
    const AxisPage& pg = s.MapPage;
    const Palette& p = ws->display.palette(fTemperature);
    auto at = [&](double l, double z) { return img.pixel(pg.iPixel(l), pg.jPixel(z)); };
    // Layers show the middle of their palette step: value 1 gives 1.5, and at the 20 m boundary
    // the upper layer's 2.5 is expected. l = 3 falls in the land column.
    EXPECT_EQ(at(0.5, 7), test::qrgbOf(colourOf(p, 1.5)));
    EXPECT_EQ(at(0.5, 20), test::qrgbOf(colourOf(p, 2.5)));
    EXPECT_EQ(at(4.5, 27), test::qrgbOf(colourOf(p, 3.5)));
    EXPECT_EQ(at(3.0, 10), qRgb(255, 255, 255)); // land
    // The palette legend on the right.
    EXPECT_NE(img.pixel(img.width() - 55, img.height() / 2), qRgb(255, 255, 255));

    // Letters above the top axis at A (starting at the point) and B (centred on it).
    const int top = pg.jPixel(0), h = QFontMetrics(graphFont()).height();
    EXPECT_GT(darkPixels(img, QRect(pg.iPixel(0), top - h, 8, h)), 5);
    EXPECT_GT(darkPixels(img, QRect(pg.iPixel(5) - 5, top - h, 10, h)), 5);
    // This box ends two rows above the axis line, so only lettering could darken it, and midway
    // along the section none is expected.
    EXPECT_EQ(darkPixels(img, QRect(pg.iPixel(2.5) - 5, top - h, 10, h - 1)), 0);
    // Depth axis: the line, a tick at 20 m, its label to the left.
    EXPECT_EQ(img.pixel(pg.iPixel(0), pg.jPixel(15)), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(pg.iPixel(0) + 4, pg.jPixel(20)), qRgb(0, 0, 0));
    EXPECT_GT(darkPixels(img, QRect(0, pg.jPixel(20) - h / 2, pg.iPixel(0) - 2, h)), 3);

    // At l = 1, on the 10 m boundary between the layers holding 1 and 2, the value reads 1.50.
    auto [depth, value] = s.readout(pg.iPixel(1), pg.jPixel(10));
    EXPECT_EQ(depth, "h=10.0");
    EXPECT_EQ(value, "f=1.50");
    EXPECT_EQ(s.readout(pg.iPixel(3), pg.jPixel(10)).second, ""); // below the land's floor
    EXPECT_EQ(s.readout(pg.iPixel(6), pg.jPixel(10)).first, "");  // beyond the section
}

TEST(SectionPicture, EmptySectionsSayWhy) {
    auto ws = layered();
    SectionView s(*ws);
    // A single vertex, and a section lying wholly in land column 4, each leave the picture empty
    // with their own reason text.
    ws->CSVertices.resize(1);
    s.CS_Draw(300, 200);
    EXPECT_FALSE(s.sectionDrawn());
    EXPECT_EQ(s.emptyReason(), "the section needs two or more vertices");
    ws->CSVertices = {vertexAt(*ws, 4, 1), vertexAt(*ws, 4, 3)};
    s.CS_Draw(300, 200);
    EXPECT_FALSE(s.sectionDrawn());
    EXPECT_EQ(s.emptyReason(), "the section crosses no water");
    EXPECT_EQ(s.readout(100, 100).first, "");
}

TEST(SectionPicture, PostscriptRendersTheColourRuns) {
    auto ws = layered();
    test::TempDir dir;
    SectionView s(*ws);
    s.title = "Temperature";
    const std::string path = dir.file("section.eps");
    s.SaveAsPostscript(path, 500, 400);
    const auto lines = test::epsLines(path);
    const long fills = std::count_if(lines.begin(), lines.end(),
                                     [](const std::string& l) { return l.ends_with(" fillrect"); });
    EXPECT_GT(fills, 40); // three runs in each drawn column, and the legend
    const QImage img = test::renderEps(path);
    ASSERT_FALSE(img.isNull());
    const QRgb band = test::qrgbOf(colourOf(ws->display.palette(fTemperature), 2.5));
    int found = 0;
    // Every second pixel in both directions is tested; more than 50 hits of the middle band's
    // colour show that the runs reached the rendered page.
    for (int y = 0; y < img.height(); y += 2)
        for (int x = 0; x < img.width(); x += 2)
            if (img.pixel(x, y) == band) ++found;
    EXPECT_GT(found, 50);
    // The picture stays whole after the output closed: labels are drawn on it.
    EXPECT_TRUE(s.sectionDrawn());
    EXPECT_FALSE(s.eps.active());
}

TEST(ProfilePicture, TableGraphAndLand) {
    auto ws = test::makeWorkspace(3, 3, 3, [](int i, int) { return i == 3 ? 0 : 35; });
    test::fillField(*ws, fTemperature, [](int, int, int k) { return k == 2 ? -999.9 : k + 3; });
    TFieldPage area;
    area.Field = fTemperature;
    area.xB = 1;
    area.xE = 3;
    area.yB = 1;
    area.yE = 3;
    ProfileView v(*ws);
    v.Profile_Draw(area, 1.2, 0.9, 300, 400);
    ASSERT_EQ(v.table.size(), 3u);
    // Depths are layer middles: 5 and 15 for the 10 m layers, and 27.5 for the last layer, which
    // runs from 20 m to the 35 m floor. Values are k + 3, but the second layer's -999.9 is listed
    // as -500.00.
    EXPECT_EQ(v.csv(), "Depth,Value\r\n5.00,4.00\r\n15.00,-500.00\r\n27.50,6.00\r\n");
    const QImage& img = v.map.image();
    EXPECT_EQ(img.pixel(v.page.iPixel(4), v.page.jPixel(5)), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(v.page.iPixel(v.page.x1), v.page.jPixel(20)), qRgb(0, 0, 0)); // axis

    // Column 3 is land, so the table is empty, the CSV holds only its header, and nothing dark is
    // drawn.
    v.Profile_Draw(area, 3, 1, 300, 400); // land
    EXPECT_TRUE(v.table.empty());
    EXPECT_EQ(v.csv(), "Depth,Value\r\n");
    EXPECT_EQ(darkPixels(v.map.image(), v.map.image().rect()), 0);
}

TEST(ChildReadout, PositionCellAndValueTexts) {
    auto ws = test::makeWorkspace(20, 20, 3, [](int i, int) { return i > 15 ? 15 : 30; });
    ws->model.LatOrigin = 54;
    ws->model.LonOrigin = 10;
    test::fillField(*ws, fTemperature, [](int i, int, int k) { return i + k / 4.0; });
    FieldView v(*ws, *std::make_unique<test::StopAfter>(1000000));
    test::openPage(v, 400, 400);
    TFieldPage page = v.CurPage;
    const std::string pos = positionReadout(*ws, page, 12.2, 7.6);
    const CSVertex at = vertexAt(*ws, 12.2, 7.6);
    // The bracketed cell is 12.2 and 7.6 rounded to 12 and 8, and the latitude and longitude come
    // from vertexAt for the same point.
    EXPECT_EQ(pos, angleText(at.lat, true) + "N " + angleText(at.lon, true) + "E  (12 8)");
    EXPECT_EQ(positionReadout(*ws, page, 21, 5), "");
    // Layer values are i + k / 4, so (3, 4) reads 3.25 in layer 1. i = 3.5 gives 3.75, midway
    // between columns 3 and 4.
    EXPECT_EQ(valueReadout(*ws, page, 3, 4), "3.25");
    EXPECT_EQ(valueReadout(*ws, page, 3.5, 4), "3.75");
    page.Layer = 3;
    EXPECT_EQ(valueReadout(*ws, page, 17, 4), ""); // two layers only
    EXPECT_EQ(valueReadout(*ws, page, 3, 4), "3.75");
    page.Field = fDepth;
    EXPECT_EQ(valueReadout(*ws, page, 17, 4), "15.00");
    page.Field = fRiverPoints;
    placeRiverPoints(ws->rivers, ws->model, {{.ID = 42, .i = 5, .j = 6}});
    // (5.2, 5.9) falls in cell (5, 6), which holds river point 42; cell (6, 6) holds none.
    EXPECT_EQ(valueReadout(*ws, page, 5.2, 5.9), "42");
    EXPECT_EQ(valueReadout(*ws, page, 6, 6), "");
}

TEST(ChildZoom, RectanglesKeepTheCellsWhollyInside) {
    auto ws = test::makeWorkspace(20, 20, 1, [](int, int) { return 10; });
    test::StopAfter progress(1000000);
    FieldView v(*ws, progress);
    test::openPage(v, 440, 440);
    const TFieldPage& c = v.CurPage;
    auto zoom = [&](double x1, double y1, double x2, double y2) {
        TFieldPage z =
            zoomPage(c, v.ReqPage, c.iPixel(x1), c.jPixel(y1), c.iPixel(x2), c.jPixel(y2));
        return std::array<double, 4>{z.xB, z.xE, z.yB, z.yE};
    };
    using A = std::array<double, 4>;
    // Corners at the centres of cells 5 and 10 cut those cells in half, so columns 6 to 9 remain;
    // rows 6 to 11 remain the same way.
    EXPECT_EQ(zoom(5, 5, 10, 12), (A{6, 9, 6, 11}));
    EXPECT_EQ(zoom(10, 12, 5, 5), (A{6, 9, 6, 11})); // dragged the other way
    EXPECT_EQ(zoom(5, 5, 7, 12), (A{1, 20, 1, 20})); // too narrow: the same area again
    EXPECT_EQ(zoom(-5, -5, 8, 8), (A{2, 7, 2, 7}));  // limited to the page
    // Unzooming returns the whole model area, 1 to 20 in each direction.
    const TFieldPage whole = unzoomPage(ws->model, v.ReqPage);
    EXPECT_EQ(whole.xE, 20);
    EXPECT_EQ(whole.yB, 1);
}

TEST(ChildPopup, EnablingRules) {
    auto ws = test::makeWorkspace(4, 4, 1, [](int, int) { return 10; });
    Model& m = ws->model;
    // The last argument counts vertices, as the expectations for one, two and three of them show.
    auto s = childPopupState(m, false, fTemperature, 1);
    EXPECT_TRUE(s.crossSection);
    EXPECT_TRUE(s.verticalProfile);
    EXPECT_FALSE(s.vertexFile); // one vertex: no Save and no Draw position
    EXPECT_FALSE(s.drawDistribution);
    s = childPopupState(m, false, fTemperature, 2);
    EXPECT_TRUE(s.vertexFile && s.drawDistribution && s.zoom);
    EXPECT_FALSE(s.saveGridForArea);
    // With the flag set and the depth field, every area entry is off even with two vertices. With
    // the flag clear and no vertices, depth can still save the grid.
    s = childPopupState(m, true, fDepth, 2);
    EXPECT_FALSE(s.crossSection || s.verticalProfile || s.zoom || s.saveGridForArea);
    EXPECT_FALSE(s.drawDistribution);
    EXPECT_TRUE(childPopupState(m, false, fDepth, 0).saveGridForArea);
    // With velocity as the current field, no cross section is offered even with three vertices.
    m.CurField = fVelocity;
    EXPECT_FALSE(childPopupState(m, false, fVelocity, 3).crossSection);
}

TEST(ChildWorks, SectionPositionAndRiverArrows) {
    auto ws = test::makeWorkspace(20, 20, 1, [](int, int) { return 10; });
    test::StopAfter progress(1000000);
    FieldView v(*ws, progress);
    test::openView(v, 400, 400);
    ws->CSVertices = {vertexAt(*ws, 3, 3), vertexAt(*ws, 15, 3)};
    placeRiverPoints(ws->rivers, ws->model, {{.ID = 1, .i = 10, .j = 15, .Direction = 90}});
    // Work items are queued by number after InitDrawWork and run only in ExecDrawWork; items 7 and
    // 11 produce the polyline and arrow checked below.
    v.InitDrawWork(false);
    v.AddDrawWork(7);
    v.AddDrawWork(11);
    v.ExecDrawWork();
    const QImage& img = v.GraphicPage.image();
    EXPECT_EQ(test::cellPixel(v, 9, 3), qRgb(0, 0, 0));       // the polyline
    // Direction 90 points the arrow east: the pixel half a cell east is red, and the pixel half a
    // cell north is not.
    EXPECT_EQ(test::cellPixel(v, 10.5, 15), qRgb(255, 0, 0)); // the arrow's shaft eastwards
    EXPECT_NE(test::cellPixel(v, 10, 15.5), qRgb(255, 0, 0)); // not northwards
    EXPECT_GT(darkPixels(img, QRect(v.CurPage.iPixel(15) - 6, v.CurPage.jPixel(3) - 8, 12, 16)), 3);
}

} // namespace
} // namespace quorlen
