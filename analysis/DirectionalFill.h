// The two one-dimensional fills of the interpolation engine: along a run of water cells of
// one layer, and down one water column. Both write only into empty cells.
#pragma once

#include <span>
#include <vector>

namespace quorlen {

// A cell value is known above this and empty below it.
inline constexpr float KnownThreshold = -999.0f;
inline bool isKnown(float v) {
    return double(v) > double(KnownThreshold);
}

// Fills the run `v` (consecutive water cells of one layer). Ri and Re are the
// interpolation and extrapolation distances in cells (negative counts as 0). `known` is
// scratch space kept by the caller so that a sweep allocates nothing per run.
void lineFill(std::span<float> v, int Ri, int Re, std::vector<int>& known);

// Fills the column c[1..n] (index 0 unused) of one cell. d[k] is the mid-depth of layer k
// (index 0 unused); VI and VE are the vertical interpolation and extrapolation distances in
// metres (negative counts as 0).
void columnFill(float* c, int n, const double* d, double VI, double VE);

} // namespace quorlen
