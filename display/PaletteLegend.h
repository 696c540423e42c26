// The palette legend: a vertical bar of colour cells, one per colour step from the palette
// maximum down to its minimum, labelled with the values of the cell boundaries.
#pragma once

#include "core/DisplaySettings.h"
#include "display/RasterImage.h"

namespace quorlen {

// The font of the legend labels.
QFont legendFont();

// Draws the legend with its bar at (left, top), width x height pixels, and its labels to
// the right of the bar. Returns false and draws nothing when the palette has no bands to
// show (a step that is not positive, a range narrower than 1e-6, no room).
bool drawPaletteLegend(RasterImage& image, int left, int top, int width, int height,
                       const Palette& p);

} // namespace quorlen
