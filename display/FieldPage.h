// The page of a child drawing: the grid area, value range and picture extents it shows,
// and the mapping between grid (or projected) coordinates and pixels of the paint box.
#pragma once

#include "core/Model.h"

#include <algorithm>
#include <cmath>

namespace quorlen {

// The nearest integer, halves to even, for |v| well inside the int range. Adding and taking
// away 1.5 * 2^52 rounds in the default rounding mode like nearbyint, without a library
// call in the loops that map millions of points. (The build keeps strict IEEE arithmetic,
// so the compiler may not fold the two steps away.)
inline int roundToInt(double v) {
    constexpr double magic = 6755399441055744.0;
    return int((v + magic) - magic);
}

struct TFieldPage {
    int Layer = 1;      // 0 = each cell's bottom layer
    int Field = fDepth; // 201..210
    double xB = 1, xE = 1, yB = 1, yE = 1;
    double PrjXMin = 0, PrjXMax = 0, PrjYMin = 0, PrjYMax = 0;
    double zB = 9999, zE = -9999; // zE < zB: the range is computed at the next run
    double PrjZLength = 0;
    double Scale = 1; // pixels per grid cell
    int iPixelShift = 0, jPixelShift = 0;
    int iPixelMax = 0, jPixelMax = 0;

    // Pixel of a grid (or projected) position; rows grow upwards on the screen.
    int iPixel(double X) const { return pixelOf((X - xB + 0.5) * Scale) + iPixelShift; }
    int jPixel(double Y) const {
        return jPixelMax - (pixelOf((Y - yB + 0.5) * Scale) + jPixelShift);
    }
    // Grid position of a pixel, limited to the page.
    double xCoord(int i) const;
    double yCoord(int j) const;

    // The page's first and last whole columns and rows.
    int iFirst() const { return roundToInt(xB); }
    int iLast() const { return roundToInt(xE); }
    int jFirst() const { return roundToInt(yB); }
    int jLast() const { return roundToInt(yE); }
    bool containsCell(int i, int j) const {
        return i >= iFirst() && i <= iLast() && j >= jFirst() && j <= jLast();
    }

    // Rounded to the nearest pixel, halves to even; far-away points (3D views, unknown
    // ranges) still give a drawable integer.
    static int pixelOf(double v) {
        if (std::isnan(v)) return -10000000;
        return roundToInt(std::clamp(v, -10000000.0, 10000000.0));
    }
};

} // namespace quorlen
