// The 3 x 3 weighted smoothing of one layer: centre 0.28, sides 0.13, diagonals 0.05, the
// weight of a missing neighbour going to the centre.
#pragma once

#include "core/Arrays.h"

namespace quorlen {

// Smooths the cells of G inside columns i1..i2 and rows j1..j2 whose values are above
// emptyValue; neighbours outside the rectangle or at or below emptyValue are not used.
// Every cell sees the unfiltered values of its neighbours.
void TukeyFilter(Field2D& G, int i1, int i2, int j1, int j2, double emptyValue);

// The smoothed value of a cell holding c (not at or below emptyValue) whose row is `at`, with the
// rows above and below it: position j of each row is the cell's column, j - 1 and j + 1
// its neighbours. Values at or below emptyValue are missing.
inline float tukeyValue(const float* above, const float* at, const float* below, long j,
                        double emptyValue) {
    const double c = double(at[j]);
    // Missing neighbours add nothing: the sums start at +0, which adding +0 keeps.
    int nS = 0, nD = 0;
    double sumS = 0, sumD = 0;
    for (float v : {above[j], below[j], at[j - 1], at[j + 1]}) {
        const bool use = double(v) > emptyValue;
        nS += use;
        sumS += use ? double(v) : 0.0;
    }
    for (float v : {above[j - 1], above[j + 1], below[j - 1], below[j + 1]}) {
        const bool use = double(v) > emptyValue;
        nD += use;
        sumD += use ? double(v) : 0.0;
    }
    return float(((4 - nS) * 0.13 + (4 - nD) * 0.05 + 0.28) * c + 0.13 * sumS + 0.05 * sumD);
}

} // namespace quorlen
