/*
 * Checks how a FieldView page maps grid positions to pixels and back. Pages of one column or one
 * row must get a finite, centred scale and survive every draw command. Projection3D must compose
 * its two turns, ignore unknown axis letters and keep a scaled box centred. Page tests read the
 * page set by opening a 30 m, two-layer sea; projection tests build ProjParams directly.
 */
#include "display/DrawCommands.h"
#include "display/FieldView.h"
#include "display/Projection3D.h"
#include "tests/display/DisplayTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace quorlen;

namespace {
std::unique_ptr<Workspace> sea(int ni, int nj) {
    return test::makeWorkspace(ni, nj, 2, [](int, int) { return 30.0; });
}
} // namespace

TEST(Page, ScaleShiftsAndMappingOfAWholeRegion) {
    auto ws = sea(10, 6);
    NoProgress np;
    FieldView v(*ws, np);
    test::openPage(v, 220, 160);
    const TFieldPage& p = v.CurPage;
    EXPECT_DOUBLE_EQ(p.Scale, 20); // min(220 / 11, 160 / 7): room for one spare cell
    // Ten columns of 20 pixels leave 20 of the 220 spare, 10 a side; six rows leave 40 of the 160,
    // 20 a side.
    EXPECT_EQ(p.iPixelShift, 10);
    EXPECT_EQ(p.jPixelShift, 20);
    EXPECT_EQ(p.iPixel(0.5), 10); // left edge of the first column
    EXPECT_EQ(p.iPixel(10.5), 210);
    EXPECT_EQ(p.jPixel(0.5), 140); // rows grow upwards
    EXPECT_EQ(p.jPixel(6.5), 20);
    EXPECT_DOUBLE_EQ(p.xCoord(120), 6); // centre pixel of column 6
    // Pixels beyond the picture give the nearest page edge.
    EXPECT_DOUBLE_EQ(p.xCoord(0), 1);
    EXPECT_DOUBLE_EQ(p.xCoord(219), 10);
    EXPECT_DOUBLE_EQ(p.yCoord(0), 6);
    EXPECT_DOUBLE_EQ(p.yCoord(159), 1);
}

TEST(Page, OneColumnOrOneRowIsFiniteAndCentred) {
    auto ws = sea(10, 6);
    NoProgress np;
    FieldView v(*ws, np);
    test::openView(v, 200, 100);
    for (bool column : {true, false}) {
        // The request is reset on each pass so the first pass's single column does not carry into
        // the row pass.
        v.ReqPage.xB = 1, v.ReqPage.xE = 10, v.ReqPage.yB = 1, v.ReqPage.yE = 6;
        if (column)
            v.ReqPage.xB = v.ReqPage.xE = 4;
        else
            v.ReqPage.yB = v.ReqPage.yE = 3;
        v.PageInit(false);
        const TFieldPage& p = v.CurPage;
        ASSERT_TRUE(std::isfinite(p.Scale) && p.Scale > 0);
        int left = p.iPixel(p.xB - 0.5), right = p.iPixel(p.xE + 0.5);
        int top = p.jPixel(p.yE + 0.5), bottom = p.jPixel(p.yB - 0.5);
        EXPECT_NEAR(left, 200 - right, 1) << column;
        EXPECT_NEAR(top, 100 - bottom, 1) << column;
        // Every drawing of such a page completes; the colour ones fill the cells.
        for (std::string_view c : {"fastcolour", "colour", "surface", "columns"}) {
            runDrawCommand(v, *findDrawCommand(c));
            EXPECT_FALSE(v.BlankPage) << c;
        }
        // Colour is drawn once more so the cell check reads its fill, not the picture of the last
        // command in the loop.
        runDrawCommand(v, *findDrawCommand("colour"));
        EXPECT_NE(test::cellPixel(v, v.CurPage.xB, v.CurPage.yB), qRgb(255, 255, 255)) << column;
    }
}

TEST(Projection3D, FlatViewIsThePlainGridWhateverTheValue) {
    auto ws = sea(10, 6);
    NoProgress np;
    FieldView v(*ws, np);
    test::openPage(v, 240, 160);
    for (double z : {0.0, 12.5, 1e6, -3e4}) {
        Point3 p = v.projection().project(3.5, 2.5, z);
        EXPECT_EQ(p.x, 3.5);
        EXPECT_EQ(p.z, 2.5) << "the value must not leak into the vertical coordinate";
    }
    // A common scale of 2 doubles the picture about the page centre (5.5, 3.5).
    ws->display.proj.CommonScale = 2;
    v.PageInit(false);
    // (6.5, 4.5) lies 1 from the centre (5.5, 3.5) each way; doubled, it lands at 7.5 and 5.5
    // whatever the value 7.
    Point3 p = v.projection().project(6.5, 4.5, 7);
    EXPECT_DOUBLE_EQ(p.x, 7.5);
    EXPECT_DOUBLE_EQ(p.z, 5.5);
}

TEST(Projection3D, TurnsComposeInOrderAndUnknownAxesAreSkipped) {
    ProjParams p; // 30 about Z, then 15 about X
    Projection3D pr;
    pr.build(p);
    Point3 q = pr.project(1, 0, 0);
    // Turning (1, 0, 0) by 30 degrees about Z gives (cos 30, sin 30, 0). The turn about X then
    // splits that y into y cos 15 and z = y sin 15.
    const double r = std::acos(-1.0) / 180;
    EXPECT_NEAR(q.x, std::cos(30 * r), 1e-12);
    EXPECT_NEAR(q.y, std::sin(30 * r) * std::cos(15 * r), 1e-12);
    EXPECT_NEAR(q.z, std::sin(30 * r) * std::sin(15 * r), 1e-12);
    EXPECT_NEAR(pr.depth({1, 0, 0}), q.y, 1e-12);

    // Neither a blank nor q names an axis, so both turns are skipped and the point comes back
    // unchanged.
    p.Axis1 = ' ';
    p.Axis2 = 'q';
    pr.build(p);
    q = pr.project(1, 2, 3);
    EXPECT_DOUBLE_EQ(q.x, 1);
    EXPECT_DOUBLE_EQ(q.y, 2);
    EXPECT_DOUBLE_EQ(q.z, 3);

    // The box centre lands on (CentreX, CentreY) also with a common scale.
    ProjParams c;
    c.x0 = 10, c.y0 = 20, c.z0 = 5, c.CentreX = 100, c.CentreY = 50, c.CommonScale = 3;
    pr.build(c);
    q = pr.project(10, 20, 5);
    EXPECT_NEAR(q.x, 100, 1e-9);
    EXPECT_NEAR(q.z, 50, 1e-9);
}
