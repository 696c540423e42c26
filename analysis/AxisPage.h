// The page of the section and profile graphs: a horizontal range x1..x2 and a depth range
// y1..y2 growing downwards, fitted into a picture with a left margin for the depth labels,
// a top margin for the labels above, and an optional strip on the right for the legend.
#pragma once

#include "core/Format.h"

namespace quorlen {

struct AxisPage {
    double x1 = 0, x2 = 1, y1 = 0, y2 = 1;
    double sx = 0, sy = 0; // pixels per unit
    int mx = 0, my = 0;    // margins: width of the depth labels, height of a text line

    // SetMapPageParam: the scales that fit the ranges into width x height pixels.
    void set(double X1, double X2, double Y1, double Y2, int width, int height, int marginX,
             int marginY, int paletteWidth) {
        x1 = X1;
        x2 = X2;
        y1 = Y1;
        y2 = Y2;
        mx = marginX;
        my = marginY;
        sx = (width - mx - paletteWidth - 5) / (x2 - x1);
        sy = (height - my - 5) / (y2 - y1);
    }
    // Ranges of positive width and room to draw them.
    bool usable() const { return sx > 0 && sy > 0 && sx < 1e300 && sy < 1e300; }

    int iPixel(double X) const { return mx + int(roundHalfEven((X - x1) * sx)); }
    int jPixel(double Y) const { return my + int(roundHalfEven((Y - y1) * sy)); }
    double xCoord(int i) const { return x1 + (i - mx) / sx; }
    double yCoord(int j) const { return y1 + (j - my) / sy; }
};

// Step between the labels of a depth axis reaching down to Dmax metres.
inline int depthAxisStep(double Dmax) {
    const double R = roundHalfEven(Dmax);
    return R < 76 ? 10 : R < 151 ? 20 : R < 501 ? 50 : R <= 1000 ? 100 : 500;
}

} // namespace quorlen
