// Page mapping between grid positions and pixels.
#include "display/FieldPage.h"

#include "core/Format.h"

#include <algorithm>
#include <cmath>

namespace quorlen {

double TFieldPage::xCoord(int i) const {
    return std::clamp(xB + (i - iPixelShift) / Scale - 0.5, xB, std::max(xB, xE));
}

double TFieldPage::yCoord(int j) const {
    return std::clamp(yB + (jPixelMax - j - jPixelShift) / Scale - 0.5, yB, std::max(yB, yE));
}

} // namespace quorlen
