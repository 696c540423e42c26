// LayerLayout: column offsets of the flat 3D blocks.
#include "core/Arrays.h"

namespace quorlen {

// A used cell with c layers takes c + 2 slots. A negative count, or a cell outside layerCount,
// takes 2; counts 3 and 0 take slots 0..4 and 5..6.
LayerLayout::LayerLayout(const iField2D& layerCount, int iBegin, int iEnd, int jBegin, int jEnd)
    : ni_(iEnd + 1), nj_(jEnd + 1), start_(std::size_t(ni_) * std::size_t(nj_) + 1, 0) {
    std::size_t pos = 0;
    for (int i = 0; i < ni_; ++i) {
        for (int j = 0; j < nj_; ++j) {
            start_[std::size_t(i) * nj_ + j] = pos;
            bool used = i >= iBegin && i <= iEnd && j >= jBegin && j <= jEnd;
            if (used) {
                int c = layerCount.contains(i, j) ? layerCount(i, j) : 0;
                pos += std::size_t(c > 0 ? c : 0) + 2;
            }
        }
    }
    // The extra last entry holds the total, so layers() of the last cell has an end to subtract
    // from.
    start_.back() = pos;
}

} // namespace quorlen
