// Page mapping between grid positions and pixels.
#include "display/FieldPage.h"

#include "core/Format.h"

#include <algorithm>
#include <cmath>

namespace quorlen {

namespace {
// Far-away points (3D views, unknown ranges) must still give a drawable integer.
int pixelOf(double v) {
    if (std::isnan(v)) return -10000000;
    return int(std::clamp(roundHalfEven(v), -10000000.0, 10000000.0));
}
} // namespace

int TFieldPage::iPixel(double X) const {
    return pixelOf((X - xB + 0.5) * Scale) + iPixelShift;
}

int TFieldPage::jPixel(double Y) const {
    return jPixelMax - (pixelOf((Y - yB + 0.5) * Scale) + jPixelShift);
}

double TFieldPage::xCoord(int i) const {
    return std::clamp(xB + (i - iPixelShift) / Scale - 0.5, xB, std::max(xB, xE));
}

double TFieldPage::yCoord(int j) const {
    return std::clamp(yB + (jPixelMax - j - jPixelShift) / Scale - 0.5, yB, std::max(yB, yE));
}

int TFieldPage::iFirst() const {
    return int(roundHalfEven(xB));
}
int TFieldPage::iLast() const {
    return int(roundHalfEven(xE));
}
int TFieldPage::jFirst() const {
    return int(roundHalfEven(yB));
}
int TFieldPage::jLast() const {
    return int(roundHalfEven(yE));
}

} // namespace quorlen
