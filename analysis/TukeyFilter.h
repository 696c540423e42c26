// The 3 x 3 weighted smoothing of one layer: centre 0.28, sides 0.13, diagonals 0.05, the
// weight of a missing neighbour going to the centre.
#pragma once

#include "core/Arrays.h"

namespace quorlen {

// Smooths the cells of G inside columns i1..i2 and rows j1..j2 whose values are above
// emptyValue; neighbours outside the rectangle or at or below emptyValue are not used.
// Every cell sees the unfiltered values of its neighbours.
void TukeyFilter(Field2D& G, int i1, int i2, int j1, int j2, double emptyValue);

} // namespace quorlen
