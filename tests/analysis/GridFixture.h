// Small region grids built in memory for the analysis tests: a size, a cell size, layer
// boundaries and a depth for every cell (0 = land).
#pragma once

#include "core/Model.h"

#include <functional>
#include <vector>

namespace quorlen::test {

// Boundaries are the lower depths of layers 1..n-1; the last layer reaches the bottom.
inline void makeGrid(Model& m, int ni, int nj, double cellSize, std::vector<float> boundaries,
                     const std::function<double(int i, int j)>& depth) {
    m.release();
    m.iBegin = 1;
    m.iEnd = ni;
    m.jBegin = 1;
    m.jEnd = nj;
    m.CellSize = cellSize;
    m.nLayers = int(boundaries.size()) + 1;
    m.LayerDepth = {};
    for (std::size_t k = 0; k < boundaries.size(); ++k)
        m.LayerDepth[k + 1] = boundaries[k];
    m.allocateDepth();
    for (int i = 1; i <= ni; ++i)
        for (int j = 1; j <= nj; ++j)
            m.Depth(i, j) = float(depth(i, j));
    m.setupRegion();
    m.RegionLoaded = true;
}

} // namespace quorlen::test
