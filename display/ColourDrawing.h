// Colour draw works of a child drawing: fast colour (one square per cell), smart colour
// (facet colour when cells are larger than a pixel), land boundaries and the cells that
// held station data in the last interpolation.
#pragma once

namespace quorlen {

class FieldView;

void FastColorDraw(FieldView& v);
void SmartColorDraw(FieldView& v);
// Black lines at height z along every side of a water cell that borders land.
void DrawLand(FieldView& v, double z);
// Black squares at height z over the cells listed in the last cell-data file.
void DrawFilledCells(FieldView& v, double z);

} // namespace quorlen
