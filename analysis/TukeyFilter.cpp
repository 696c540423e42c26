// TukeyFilter: row by row in place, keeping the unfiltered rows above, at and below the
// current one; the rows carry one unusable cell at each end, so no neighbour needs a
// bounds check.
#include "analysis/TukeyFilter.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace quorlen {

void TukeyFilter(Field2D& G, int i1, int i2, int j1, int j2, double emptyValue) {
    // Only cells of the array can take part.
    i1 = std::max(i1, 0);
    j1 = std::max(j1, 0);
    i2 = std::min(i2, G.ni() - 1);
    j2 = std::min(j2, G.nj() - 1);
    if (i1 > i2 || j1 > j2) return;
    const int nj = j2 - j1 + 1;
    const std::size_t width = std::size_t(nj) + 2;
    // Never above any empty value, so never used.
    constexpr float Outside = -std::numeric_limits<float>::infinity();
    std::vector<float> rows(3 * width, Outside);
    float* above = rows.data();
    float* at = above + width;
    float* below = at + width;
    auto load = [&](float* r, int i) {
        if (i <= i2)
            std::copy_n(&G(i, j1), nj, r + 1);
        else
            std::fill_n(r + 1, nj, Outside);
    };
    load(at, i1);
    for (int i = i1; i <= i2; ++i) {
        load(below, i + 1);
        float* out = &G(i, j1);
        for (int j = 1; j <= nj; ++j)
            if (!(double(at[j]) <= emptyValue))
                out[j - 1] = tukeyValue(above, at, below, j, emptyValue);
        float* const done = above;
        above = at;
        at = below;
        below = done;
    }
}

} // namespace quorlen
