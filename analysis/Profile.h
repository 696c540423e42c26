// The vertical profile of one grid cell: the value of a field at the centre of each of its
// layers, and the ranges and axis steps of the profile graph over the area of a drawing.
#pragma once

#include "core/Model.h"

#include <vector>

namespace quorlen {

// Stands in the table for a layer whose value cannot be found.
inline constexpr double ProfileNoValue = -500;

struct ProfileRow {
    double depth; // centre of the layer
    double value; // ProfileNoValue when the lookup fails
};

// The rows of cell (i, j), in layer order; empty for land or a cell outside the grid.
std::vector<ProfileRow> profileRows(const Model& m, int field, int i, int j);

// The graph's ranges over the cells i0..i1 x j0..j1: vmin and vmax the floor and ceiling
// of the field's values, Dmax the ceiling of the greatest depth. A range without width
// (no values, all values one whole number, no depth) is widened to one unit, so that the
// graph always has a scale.
struct ProfileRange {
    double vmin = 0, vmax = 1, Dmax = 1;
};
ProfileRange profileRange(const Model& m, int field, int i0, int i1, int j0, int j1);

// Labels of the value axis: every `step`, written with `decimals` decimals.
struct ValueAxisStep {
    double step;
    int decimals;
};
ValueAxisStep valueAxisStep(double vmin, double vmax);

} // namespace quorlen
