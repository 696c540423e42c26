// Dispatch of draw works.
#include "display/DrawWorks.h"

#include "display/ChildInteraction.h"
#include "display/ColourDrawing.h"
#include "display/FacetDrawing.h"
#include "display/FieldView.h"
#include "display/Isolines.h"
#include "display/Vectors.h"

namespace quorlen {

// This takes a kind, not a full work number, so callers reduce the number mod 100 first, as
// isDrawCommandEnabled does.
bool isWorkImplemented(int kind) {
    switch (kind) {
    case wIsolines:
    case wVectors:
    case wLand:
    case wColor3D:
    case wFastColor:
    case wSurface:
    case wColumns:
    case wFilledCells:
    case wSmartColor:
    case wCSPosition:
    case wRiverPoints:
        return true;
    default:
        return false;
    }
}

void runDrawWork(FieldView& v, int kind) {
    switch (kind) {
    case wIsolines:
        Isolines(v);
        break;
    case wVectors:
        // The vector line width goes to the PostScript output before either field draws. For any
        // page field other than Velocity or Wind, this work draws nothing.
        v.eps.setLineWidth(0.1);
        if (v.CurPage.Field == fVelocity) DrawVelocity(v);
        if (v.CurPage.Field == fWind) DrawWind(v);
        break;
    case wLand:
        // Land, filled cells and river points are all drawn at the page's lower height zB.
        DrawLand(v, v.CurPage.zB);
        break;
    case wColor3D:
        Color3D(v);
        break;
    case wFastColor:
        FastColorDraw(v);
        break;
    case wSurface:
        Surface3D(v);
        break;
    case wColumns:
        Columns3D(v);
        break;
    case wFilledCells:
        DrawFilledCells(v, v.CurPage.zB);
        break;
    case wSmartColor:
        SmartColorDraw(v);
        break;
    case wCSPosition:
        DrawCSPosition(v);
        break;
    case wRiverPoints:
        DrawRiverPoints(v, v.CurPage.zB);
        break;
    // Numbers outside the listed kinds end here and draw nothing.
    default:
        break;
    }
}

} // namespace quorlen
