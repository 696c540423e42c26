#include "core/Palette.h"
#include "display/DrawCommands.h"
#include "display/FacetDrawing.h"
#include "display/FieldView.h"
#include "display/PostscriptSaving.h"
#include "display/ValueLookup.h"
#include "tests/display/DisplayTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace quorlen;
using test::cellPixel;
using test::qrgbOf;

namespace {
const QRgb White = qRgb(255, 255, 255), Black = qRgb(0, 0, 0);

// 6 x 5 cells, three layers; column 1 is land, cell (4, 3) is 5 m deep (one layer) and
// cell (5, 2) 15 m (two layers). Temperature = i + j / 10 + 2 k.
std::unique_ptr<Workspace> coast() {
    auto ws = test::makeWorkspace(6, 5, 3, [](int i, int j) {
        if (i == 1) return 0.0;
        if (i == 4 && j == 3) return 5.0;
        if (i == 5 && j == 2) return 15.0;
        return 30.0;
    });
    test::fillField(*ws, fTemperature, [](int i, int j, int k) { return i + j / 10.0 + 2 * k; });
    test::resetPalettes(*ws);
    return ws;
}

void draw(FieldView& v, std::string_view command) {
    runDrawCommand(v, *findDrawCommand(command));
}
} // namespace

TEST(ColourDrawing, CellsLandAndLayersInFastColour) {
    struct Case {
        int layer;
        int shallowI, shallowJ; // a water cell shown silver at this layer, or 0
    };
    for (Case c : {Case{2, 4, 3}, Case{3, 5, 2}, Case{0, 0, 0}}) {
        auto ws = coast();
        ws->model.CurLayer = c.layer;
        NoProgress np;
        FieldView v(*ws, np);
        test::openView(v, 320, 280);
        draw(v, "fastcolour");
        const Model& m = ws->model;
        const Palette& p = ws->display.palette(fTemperature);
        for (int i = 2; i <= 6; ++i)
            for (int j = 1; j <= 5; ++j) {
                int k = c.layer == 0 ? m.LayerCount(i, j) : c.layer;
                if (k > m.LayerCount(i, j)) {
                    EXPECT_EQ(cellPixel(v, i, j), qrgbOf(Silver)) << i << "," << j;
                    continue;
                }
                double value = double(m.Temperature(i, j, k));
                EXPECT_EQ(cellPixel(v, i, j), qrgbOf(colourOf(p, bandMiddle(value, p.zFillStep))))
                    << "layer " << c.layer << " cell " << i << "," << j;
            }
        if (c.shallowI) {
            EXPECT_EQ(cellPixel(v, c.shallowI, c.shallowJ), qrgbOf(Silver));
        }
        // Land is white and its boundary black, along the whole coast.
        for (int j = 1; j <= 5; ++j) {
            EXPECT_EQ(cellPixel(v, 1, j), White);
            EXPECT_EQ(cellPixel(v, 1.5, j), Black);
            EXPECT_NE(cellPixel(v, 2.5, j), Black); // no line between two water cells
        }
    }
}

TEST(ColourDrawing, SmartColourIsFacetColourOnlyWhenCellsAreLargerThanAPixel) {
    auto ws = test::makeWorkspace(40, 30, 1, [](int, int) { return 20.0; });
    test::fillField(*ws, fTemperature, [](int, int, int) { return 12.34; });
    Palette& p = ws->display.palette(fTemperature);
    p.min = 10;
    p.max = 15;
    const Colour band = colourOf(p, 12.35); // the middle of the band 12.3 .. 12.4
    NoProgress np;
    FieldView v(*ws, np);
    v.InitChild();

    v.setPaintBoxSize(420, 320); // about 10 pixels per cell
    draw(v, "smartcolour");
    EXPECT_GT(v.CurPage.Scale, 1);
    EXPECT_EQ(cellPixel(v, 20, 15), qrgbOf(shade(band)));
    EXPECT_EQ(cellPixel(v, 20.3, 15.2), qrgbOf(shade(band)));
    EXPECT_EQ(qrgbOf(shade(rgb(255, 255, 255))), qRgb(237, 237, 237));

    v.setPaintBoxSize(40, 30); // less than a pixel per cell
    draw(v, "smartcolour");
    EXPECT_LE(v.CurPage.Scale, 1);
    EXPECT_EQ(cellPixel(v, 20, 15), qrgbOf(band));
}

TEST(ColourDrawing, FacetColourBandsFollowTheValues) {
    // Values grow by 1 per column: with step 1 the bands change exactly at cell centres.
    auto ws = test::makeWorkspace(8, 4, 1, [](int, int) { return 20.0; });
    test::fillField(*ws, fTemperature, [](int i, int, int) { return i; });
    Palette& p = ws->display.palette(fTemperature);
    p.min = 0;
    p.max = 10;
    p.zFillStep = 1;
    NoProgress np;
    FieldView v(*ws, np);
    v.InitChild();
    v.setPaintBoxSize(500, 300);
    draw(v, "colour");
    for (double x : {2.2, 2.5, 2.8, 3.2, 3.5, 3.8, 6.3}) {
        double middle = std::floor(x) + 0.5;
        EXPECT_EQ(cellPixel(v, x, 2.5), qrgbOf(shade(colourOf(p, middle)))) << x;
    }
    // Two-colour mode splits at the bound without band middles.
    p.twoColors = true;
    p.twoColorsBound = 4.3;
    draw(v, "colour");
    EXPECT_EQ(cellPixel(v, 4.2, 2.5), qrgbOf(shade(p.table[0])));
    EXPECT_EQ(cellPixel(v, 4.4, 2.5), qrgbOf(shade(p.table[255])));
}

TEST(ColourDrawing, RequestedPageDrawsOnlyItsPart) {
    auto ws = test::makeWorkspace(10, 6, 1, [](int, int) { return 20.0; });
    test::fillField(*ws, fTemperature, [](int i, int j, int) { return i + j; });
    test::resetPalettes(*ws);
    NoProgress np;
    FieldView v(*ws, np);
    test::openView(v, 200, 200);
    v.ReqPage.xB = 4, v.ReqPage.xE = 6, v.ReqPage.yB = 2, v.ReqPage.yE = 4;
    draw(v, "fastcolour");
    const Palette& p = ws->display.palette(fTemperature);
    EXPECT_DOUBLE_EQ(v.CurPage.Scale, 50); // three cells and room to spare on 200 pixels
    EXPECT_EQ(v.CurPage.zB, 6);            // range of the page, not of the region
    EXPECT_EQ(v.CurPage.zE, 10);
    EXPECT_EQ(cellPixel(v, 4, 2), qrgbOf(colourOf(p, bandMiddle(6, p.zFillStep))));
    EXPECT_EQ(cellPixel(v, 6, 4), qrgbOf(colourOf(p, bandMiddle(10, p.zFillStep))));
    // Cells of the region next to the page fall into its margin and stay white.
    EXPECT_EQ(cellPixel(v, 3.3, 3), White);
    EXPECT_EQ(cellPixel(v, 5, 4.7), White);
}

TEST(ColourDrawing, StopLeavesAPartialPictureAndEndsTheRun) {
    auto ws = coast();
    test::StopAfter stop(4); // the run's first step, columns 1 and 2, then Stop at column 3
    FieldView v(*ws, stop);
    std::vector<bool> states;
    v.onDrawing = [&](bool running) {
        states.push_back(running);
        EXPECT_EQ(v.BlankPage, running);
    };
    test::openView(v, 320, 280);
    draw(v, "fastcolour");
    EXPECT_EQ(states, (std::vector<bool>{true, false})); // menus back on
    EXPECT_FALSE(v.StopDrawing);
    EXPECT_FALSE(v.BlankPage);
    // Column 1 is land; column 2 was drawn before Stop, column 3 was not, nor the coast.
    EXPECT_NE(cellPixel(v, 2, 3), White);
    EXPECT_EQ(cellPixel(v, 3, 3), White);
    EXPECT_NE(cellPixel(v, 1.5, 3), Black);
}

TEST(ColourDrawing, FieldWithoutValuesDrawsTheCoastOnly) {
    auto ws = coast();
    test::fillField(*ws, fTemperature, [](int, int, int) { return MissingValue; });
    NoProgress np;
    FieldView v(*ws, np);
    test::openView(v, 320, 280);
    v.caption = "Temperature";
    for (std::string_view c : {"smartcolour", "colour", "surface", "columns"}) {
        draw(v, c);
        EXPECT_TRUE(v.pageHasNoValues()) << c;
        EXPECT_EQ(v.nothingDrawnWarning(), "Temperature: no values to draw in this area");
        EXPECT_FALSE(v.BlankPage);
        if (!findDrawCommand(c)->case3D) {
            EXPECT_EQ(cellPixel(v, 3, 3), White) << c;
            EXPECT_EQ(cellPixel(v, 1.5, 3), Black) << c;
        }
    }
    test::fillField(*ws, fTemperature, [](int, int, int) { return 4; });
    draw(v, "colour");
    EXPECT_EQ(v.nothingDrawnWarning(), "");
}

TEST(ValueLookup, GetValueInterpolatesFallsBackToTheCellAndFailsOnLand) {
    auto ws = coast();
    NoProgress np;
    FieldView v(*ws, np);
    test::openPage(v, 320, 280);
    const Model& m = ws->model;
    auto t = [&](int i, int j) { return double(m.Temperature(i, j, 1)); };
    PositionValue r = GetValue(m, v.CurPage, 2.25, 1.5);
    EXPECT_EQ(r.iCond, 0);
    EXPECT_NEAR(r.value, 0.75 * (t(2, 1) + t(2, 2)) / 2 + 0.25 * (t(3, 1) + t(3, 2)) / 2, 1e-9);
    r = GetValue(m, v.CurPage, 6.4, 5.4); // top right corner: i1 = i0, j1 = j0
    EXPECT_EQ(r.iCond, 0);
    EXPECT_NEAR(r.value, t(6, 5), 1e-9);
    r = GetValue(m, v.CurPage, 1.6, 2.0); // one of the four cells is land
    EXPECT_EQ(r.iCond, 1);
    EXPECT_NEAR(r.value, t(2, 2), 1e-9);
    r = GetValue(m, v.CurPage, 1.2, 2.0); // on land
    EXPECT_EQ(r.iCond, -1);
    EXPECT_EQ(r.value, NoValue);
}

TEST(ValueLookup, BandMiddles) {
    EXPECT_DOUBLE_EQ(bandMiddle(0, 1), -0.5); // 0 falls in the band below 0
    EXPECT_DOUBLE_EQ(bandMiddle(2.3, 1), 2.5);
    EXPECT_DOUBLE_EQ(bandMiddle(-2.3, 1), -2.5);
    EXPECT_DOUBLE_EQ(bandMiddle(7.25, 0), 7.25); // no step, no bands
}

// Running the last drawing again (a resized window, new values in its field) keeps the
// drawing's own field and layer, whatever the menus have selected since, and leaves that
// selection as it was.
TEST(ColourDrawing, RedrawingTheLastDrawingKeepsItsFieldAndLayer) {
    auto ws = coast();
    test::fillField(*ws, fSalinity, [](int i, int j, int k) { return 30 - i - j - k; });
    test::resetPalettes(*ws);
    ws->model.CurLayer = 2;
    NoProgress np;
    FieldView v(*ws, np);
    test::openView(v, 320, 280);
    draw(v, "fastcolour");
    const QRgb before = cellPixel(v, 3, 3);

    ws->model.CurField = fSalinity;
    ws->model.CurLayer = 1;
    v.redrawLast();
    EXPECT_EQ(v.CurPage.Field, fTemperature);
    EXPECT_EQ(v.CurPage.Layer, 2);
    EXPECT_EQ(cellPixel(v, 3, 3), before);
    EXPECT_EQ(ws->model.CurField, fSalinity);
    EXPECT_EQ(ws->model.CurLayer, 1);

    // Saving the picture as PostScript draws it again: the same drawing, not the selection.
    test::TempDir dir;
    SaveAsPostscript(v, dir.file("t.eps"));
    EXPECT_EQ(v.CurPage.Field, fTemperature);
    EXPECT_EQ(v.CurPage.Layer, 2);
    EXPECT_EQ(ws->model.CurField, fSalinity);
}
