// The station map's page: the grid rectangle it shows, the scale and margins that fit it
// into the paint area, and the pixel mapping both ways. Rows grow northwards on the grid
// and downwards on the screen.
#pragma once

namespace quorlen {

struct TMapPage {
    double xB = 0, xE = 0, yB = 0, yE = 0;
    double Scale = 1;
    int iPixelShift = 0, jPixelShift = 0;
    int iPixelMax = 0, jPixelMax = 0;
    double mpLatBegin = 0, mpLatEnd = 0, mpLonBegin = 0, mpLonEnd = 0;

    int iPixel(double x) const;
    int jPixel(double y) const;
    double xCoord(int i) const;
    double yCoord(int j) const;
};

} // namespace quorlen
