// Pixel mapping of the station map's page.
#include "core/MapPage.h"

#include "core/Format.h"

namespace quorlen {

// The pixel is iPixelShift plus the rounded (x - xB + 0.5) * Scale: with xB = 1 and Scale = 4, x =
// 1 gives iPixelShift + 2.
int TMapPage::iPixel(double x) const {
    return iPixelShift + int(roundHalfEven((x - xB + 0.5) * Scale));
}
// Counted back from jPixelMax, so a larger y lies higher on the screen.
int TMapPage::jPixel(double y) const {
    return jPixelMax - jPixelShift - int(roundHalfEven((y - yB + 0.5) * Scale));
}
double TMapPage::xCoord(int i) const {
    return xB + (i - iPixelShift) / Scale - 0.5;
}
double TMapPage::yCoord(int j) const {
    return yB + (jPixelMax - j - jPixelShift) / Scale - 0.5;
}

} // namespace quorlen
