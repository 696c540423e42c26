// What the mouse does in a child window, without the widget: the status bar readout of
// position, cell and value, the page a zoom rectangle asks for, the enabling of the popup
// items of sections, profiles, zoom and grids, and the draw works that show the section
// position and the river points.
#pragma once

#include "core/Workspace.h"
#include "display/FieldPage.h"

#include <string>

namespace quorlen {

class FieldView;

// Panel 1: "53°50.00'N 12°30.00'E " + " " + "(12 30)" for grid position (x, y); empty
// outside the page extended by half a cell.
std::string positionReadout(const Workspace& ws, const TFieldPage& page, double x, double y);
// Panel 2: the value under the pointer as the page's field shows it (river IDs for 210).
std::string valueReadout(const Workspace& ws, const TFieldPage& page, double x, double y);

// The page a zoom rectangle between the pixels (i1, j1) and (i2, j2) of `cur` asks for:
// the cells wholly inside it, within the present page; the present page's area when fewer
// than two columns or rows remain. Field, layer and value range are those of `req`.
TFieldPage zoomPage(const TFieldPage& cur, const TFieldPage& req, int i1, int j1, int i2, int j2);
// The whole region grid ("Unzoom").
TFieldPage unzoomPage(const Model& m, const TFieldPage& req);

// The popup items whose enabling depends on the picture, the field and the vertices; the
// drawing commands have their own rule (isDrawCommandEnabled).
struct ChildPopupState {
    bool crossSection = false;     // the "Cross section" submenu
    bool vertexFile = false;       // its "Save" and "Draw position"
    bool drawDistribution = false; // its "Draw distribution"
    bool verticalProfile = false;  // "Vertical profile"
    bool zoom = false;             // "Zoom", "Unzoom", "Calculate"
    bool saveGridForArea = false;  // "Save grid for current area"
};
ChildPopupState childPopupState(const Model& m, bool blank, int pageField, std::size_t vertices);

// Draw work 7: the section polyline with its vertex letters (nothing for fewer than two).
void DrawCSPosition(FieldView& v);
// Draw work 11: a red arrow from each river point's cell towards its direction, at height z.
void DrawRiverPoints(FieldView& v, double z);

} // namespace quorlen
