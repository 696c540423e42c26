// Page initialisation, projection set-up and the run of the draw-work list.
#include "display/FieldView.h"

#include "core/Format.h"
#include "display/DrawWorks.h"
#include "display/PaletteLegend.h"
#include "display/PostscriptSaving.h"
#include "display/ValueLookup.h"

#include <algorithm>
#include <cmath>

namespace quorlen {

namespace {
double zScaleOf(const DisplaySettings& d, int field) {
    // Fields outside FirstField..LastField get a z scale of 1. Other fields read their entry at
    // field - FirstField.
    if (field < FirstField || field > LastField) return 1;
    return d.zScaleProject[std::size_t(field - FirstField)];
}
} // namespace

FieldView::FieldView(Workspace& w, Progress& progress)
    : ws(w), canvas(GraphicPage, CurPage, projection_, eps), progress_(progress) {}

// Negative sizes are stored as 0.
void FieldView::setPaintBoxSize(int width, int height) {
    boxWidth_ = std::max(width, 0);
    boxHeight_ = std::max(height, 0);
}

// Clears the run flags. In batch mode a page already set keeps its ReqPage; otherwise ReqPage is
// rebuilt from the model's area, layer and field, plus any script zoom.
void FieldView::InitChild() {
    StopDrawing = false;
    BlankPage = true;
    Case3D = false;
    paletteWidth = 0;
    // A page of this window that was never set has nothing to keep, even in batch mode.
    if (ws.BatchMode && pageSet_) return;
    pageSet_ = true;
    const Model& m = ws.model;
    ReqPage.Layer = m.CurLayer;
    ReqPage.Field = m.CurField;
    ReqPage.xB = m.iBegin;
    ReqPage.xE = m.iEnd;
    ReqPage.yB = m.jBegin;
    ReqPage.yE = m.jEnd;
    if (ws.ScriptZoom) applyArea(ReqPage, *ws.ScriptZoom);
    // With zE below zB, the next PageInit computes the range from the values.
    ReqPage.zB = 9999;
    ReqPage.zE = -9999;
    CurPage = ReqPage;
}

void FieldView::setPageCentre() {
    centreX_ = (CurPage.xB + CurPage.xE) / 2;
    centreY_ = (CurPage.yB + CurPage.yE) / 2;
}

// Starts from a copy of the display's projection with the given z scale and no perspective,
// turning about the middle of the page box. The flat view replaces the user's turns with fixed
// ones and ignores the stored centre.
void FieldView::Set3DProject(double zScale) {
    ProjParams p = ws.display.proj;
    p.AxisScaleZ = zScale;
    p.Perspective = 0;
    p.x0 = (CurPage.xB + CurPage.xE) / 2;
    p.y0 = (CurPage.yB + CurPage.yE) / 2;
    p.z0 = (CurPage.zB + CurPage.zE) / 2;
    if (Case3D) {
        p.CentreX = centreX_;
        p.CentreY = centreY_;
    } else {
        p.CentreX = p.x0;
        p.CentreY = p.y0;
        p.Turn1 = 0;
        p.Axis1 = 'Z';
        p.Turn2 = 90;
        p.Axis2 = 'X';
        p.Turn3 = 0;
        p.Axis3 = 'Y';
    }
    projection_.build(p);
}

void FieldView::PageInit(bool InitCase3D) {
    Case3D = InitCase3D;
    CurPage = ReqPage;
    CurPage.Layer = ws.model.CurLayer;
    CurPage.Field = ws.model.CurField;
    TFieldPage& pg = CurPage;
    noValues_ = false;
    vectorsDrawn_ = 0;

    // An unknown range is found from all valued cells. With no values, noValues_ is set and both
    // ends become 0.
    if (pg.zE < pg.zB) {
        pg.zB = 1e25;
        pg.zE = -1e25;
        const PageValues values(ws.model, pg);
        double v;
        for (int i = pg.iFirst(); i <= pg.iLast(); ++i)
            for (int j = pg.jFirst(); j <= pg.jLast(); ++j)
                if (values.get(i, j, v)) {
                    pg.zB = std::min(pg.zB, v);
                    pg.zE = std::max(pg.zE, v);
                }
        // Without any value the 3D geometry still needs a finite base level.
        if (pg.zE < pg.zB) {
            noValues_ = true;
            pg.zB = pg.zE = 0;
        }
    }
    if (ws.display.UseActualMinMax && pg.Field >= FirstField && pg.Field <= LastField) {
        const Palette& p = ws.display.palette(pg.Field);
        pg.zB = p.min;
        pg.zE = p.max;
    }
    // These fields get the fixed range 0..15, which overrides both the computed range and the
    // palette range.
    if (pg.Field == fVelocity || pg.Field == fWind || pg.Field == fRiverPoints) {
        pg.zB = 0;
        pg.zE = 15;
    }

    // The projection must be built before the extents below, which are projected through it.
    setPageCentre();
    Set3DProject(zScaleOf(ws.display, pg.Field));

    // The eight corners of the page box, with a half-cell margin, are projected. Projected z
    // serves as the picture's vertical axis.
    pg.PrjXMin = pg.PrjYMin = 1e25;
    pg.PrjXMax = pg.PrjYMax = -1e25;
    for (double x : {pg.xB - 0.5, pg.xE + 0.5})
        for (double y : {pg.yB - 0.5, pg.yE + 0.5})
            for (double z : {pg.zB, pg.zE}) {
                Point3 p = projection_.project(x, y, z);
                pg.PrjXMin = std::min(pg.PrjXMin, p.x);
                pg.PrjXMax = std::max(pg.PrjXMax, p.x);
                pg.PrjYMin = std::min(pg.PrjYMin, p.z);
                pg.PrjYMax = std::max(pg.PrjYMax, p.z);
            }
    Point3 lo = projection_.project(pg.xB, pg.yB, pg.zB);
    Point3 hi = projection_.project(pg.xB, pg.yB, pg.zE);
    // This is the projected length of a vertical from zB to zE; it is 0 in the flat view.
    pg.PrjZLength = Case3D ? std::hypot(hi.x - lo.x, hi.z - lo.z) : 0;

    paletteWidth = ws.display.DrawPalette ? ws.display.PaletteStripWidth : 0;
    pg.iPixelMax = boxWidth_ - paletteWidth;
    pg.jPixelMax = boxHeight_;
    // The page plus a one-cell margin must fit both ways. An 800-pixel width with xB = 1 and xE =
    // 99 gives 800 / 100 = 8; a 600-pixel height with yB = 1 and yE = 49 gives 12. The scale is
    // then 8.
    pg.Scale = std::min(pg.iPixelMax / (pg.xE - pg.xB + 2), pg.jPixelMax / (pg.yE - pg.yB + 2));
    // A paint box narrower than the legend strip has no room: draw everything into one spot
    // rather than dividing by a zero scale.
    if (!(pg.Scale > 0)) pg.Scale = 1e-9;
    // The shifts centre the picture, and the horizontal one also clears the legend strip.
    // Continuing the example: (800 - 99 * 8) / 2 = 4 and (600 - 49 * 8) / 2 = 104.
    pg.iPixelShift =
        paletteWidth + int(roundHalfEven((pg.iPixelMax - (pg.xE - pg.xB + 1) * pg.Scale) / 2));
    pg.jPixelShift = int(roundHalfEven((pg.jPixelMax - (pg.yE - pg.yB + 1) * pg.Scale) / 2));
}

std::string FieldView::nothingDrawnWarning() const {
    // Work ids hold the kind in the last two digits, so w % 100 gives the kind.
    bool valueWork = std::any_of(DrawWorkList.works.begin(), DrawWorkList.works.end(), [](int w) {
        int k = w % 100;
        return k != wLand && k != wCSPosition && k != wFilledCells && k != wRiverPoints;
    });
    // The warning is given only when the page had no values, some work needs values and no vectors
    // were drawn.
    if (!noValues_ || !valueWork || vectorsDrawn_ > 0) return {};
    return caption + ": no values to draw in this area";
}

void FieldView::InitDrawWork(bool InitCase3D) {
    DrawWorkList.works.clear();
    DrawWorkList.Case3D = InitCase3D;
}

void FieldView::AddDrawWork(int idNameWork) {
    DrawWorkList.works.push_back(idNameWork);
}

// Once set, StopDrawing stays set until ExecDrawWork or InitChild clears it.
bool FieldView::keepGoing() {
    if (!progress_.step()) StopDrawing = true;
    return !StopDrawing;
}

void FieldView::runWork(int idNameWork) {
    // An id is the overlay field times 100 plus the work kind. An overlay of 0 means the page's
    // own field.
    const int kind = idNameWork % 100, over = idNameWork / 100;
    if (over == 0) {
        if (!StopDrawing) runDrawWork(*this, kind);
        return;
    }
    Model& m = ws.model;
    const int field = CurPage.Field;
    auto restore = [&] {
        CurPage.Field = ReqPage.Field = m.CurField = field;
        setPageCentre();
        Set3DProject(zScaleOf(ws.display, field));
    };
    // The overlay is drawn flat, on the plane through the base drawing's corner at zB.
    CurPage.Field = ReqPage.Field = m.CurField = over;
    // The base corner at zB is projected before and after the switch to zero z scale. The centre
    // is moved by the difference and the projection rebuilt, so the corner keeps its screen
    // position. Only the 3D view uses that centre.
    Point3 before = projection_.project(CurPage.xB, CurPage.yB, CurPage.zB);
    Set3DProject(0);
    Point3 after = projection_.project(CurPage.xB, CurPage.yB, CurPage.zB);
    centreX_ -= after.x - before.x;
    centreY_ -= after.z - before.z;
    Set3DProject(0);
    try {
        if (!StopDrawing) runDrawWork(*this, kind);
    } catch (...) {
        restore();
        throw;
    }
    // restore brings back the page's field, centre and z scale, on a throw as well as on a normal
    // return.
    restore();
}

void FieldView::ExecDrawWork() {
    struct RunEnd {
        FieldView& v;
        // This runs on normal exit and on exceptions alike, so the page is ended and
        // onDrawing(false) follows onDrawing(true).
        ~RunEnd() {
            v.GraphicPage.end();
            v.eps.abandon(); // closed already unless the run failed
            v.BlankPage = false;
            v.StopDrawing = false;
            if (v.onDrawing) v.onDrawing(false);
        }
    };
    StopDrawing = false;
    if (onDrawing) onDrawing(true);
    RunEnd end{*this};
    progress_.step(); // pending events
    BusyScope busy(progress_);

    BlankPage = true;
    // PageInit must come first: the graphic page and the EPS page request read CurPage's extents.
    PageInit(DrawWorkList.Case3D);
    GraphicPage.reset(boxWidth_, boxHeight_);

    bool colourWork = std::any_of(DrawWorkList.works.begin(), DrawWorkList.works.end(),
                                  [](int w) { return isColourWork(w % 100); });
    EpsPageRequest page{.field = CurPage.Field,
                        .xB = CurPage.xB,
                        .yB = CurPage.yB,
                        .X1 = CurPage.PrjXMin,
                        .X2 = CurPage.PrjXMax,
                        .Y1 = CurPage.PrjYMin,
                        .Y2 = CurPage.PrjYMax,
                        .ratio = 1,
                        .case3D = Case3D,
                        .palette = colourWork,
                        .zLow = CurPage.zB,
                        .zHigh = CurPage.zE,
                        .zLength = CurPage.PrjZLength,
                        .footer = caption};
    completeEpsPage(*this, page);
    eps.beginPage(page);

    for (int w : DrawWorkList.works)
        runWork(w);

    eps.close();
    // The legend is drawn after all works, so it sits on top, at a fixed pixel rectangle inside
    // the strip.
    if (colourWork && ws.display.DrawPalette && CurPage.Field >= FirstField &&
        CurPage.Field <= LastField)
        drawPaletteLegend(GraphicPage, 10, 20, 25, CurPage.jPixelMax - 40,
                          ws.display.palette(CurPage.Field));
}

void FieldView::redrawLast() {
    Model& m = ws.model;
    const int field = m.CurField, layer = m.CurLayer;
    // Restore puts back the model's field and layer even if ExecDrawWork throws.
    struct Restore {
        Model& m;
        int field, layer;
        ~Restore() {
            m.CurField = field;
            m.CurLayer = layer;
        }
    } restore{m, field, layer};
    m.CurField = CurPage.Field;
    m.CurLayer = CurPage.Layer;
    ExecDrawWork();
}

} // namespace quorlen
