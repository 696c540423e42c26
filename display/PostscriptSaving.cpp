// Encapsulated PostScript of a child's drawing.
#include "display/PostscriptSaving.h"

#include "display/EpsOutput.h"
#include "display/FieldView.h"

#include <cmath>

namespace quorlen {

void SaveAsPostscript(FieldView& v, const std::string& FileName) {
    v.eps.open(FileName, v.ws.display.eps, v.ws.FieldFileName);
    // The picture shown, drawn again into the output, which it closes at its end or drops
    // when the run fails.
    v.redrawLast();
}

void completeEpsPage(const FieldView& v, EpsPageRequest& page) {
    const TFieldPage& pg = v.CurPage;
    const DisplaySettings& d = v.ws.display;
    if (pg.Field >= FirstField && pg.Field <= LastField) page.fieldPalette = &d.palette(pg.Field);
    const Point3 a = v.projection().project(pg.xB, pg.yB, 0);
    const Point3 b = v.projection().project(pg.xB + 1, pg.yB, 0);
    page.cellLength = std::hypot(b.x - a.x, b.z - a.z);
    const auto& currents = d.LineParams[std::size_t(fVelocity - FirstField)];
    page.velocityScale = currents.empty() ? 0 : currents.front().Step;
}

} // namespace quorlen
