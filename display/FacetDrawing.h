// Draw works over facets: facet colour (smooth colour bands), the 3D surface and the 3D
// columns, each drawn in painter's order.
#pragma once

#include "core/DisplaySettings.h"

namespace quorlen {

class FieldView;

void Color3D(FieldView& v);
void Surface3D(FieldView& v);
void Columns3D(FieldView& v);

// A facet that turns its back to the viewer is drawn with each component times 0.93.
Colour shade(Colour c);

} // namespace quorlen
