// The page of a child drawing: the grid area, value range and picture extents it shows,
// and the mapping between grid (or projected) coordinates and pixels of the paint box.
#pragma once

#include "core/Model.h"

namespace quorlen {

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
    int iPixel(double X) const;
    int jPixel(double Y) const;
    // Grid position of a pixel, limited to the page.
    double xCoord(int i) const;
    double yCoord(int j) const;

    // The page's first and last whole columns and rows.
    int iFirst() const;
    int iLast() const;
    int jFirst() const;
    int jLast() const;
    bool containsCell(int i, int j) const {
        return i >= iFirst() && i <= iLast() && j >= jFirst() && j <= jLast();
    }
};

} // namespace quorlen
