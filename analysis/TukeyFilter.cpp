// TukeyFilter: computed into a copy of the rectangle, then written back.
#include "analysis/TukeyFilter.h"

#include <algorithm>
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
    std::vector<float> out(std::size_t(i2 - i1 + 1) * std::size_t(nj));
    auto usable = [&](int i, int j) {
        return i >= i1 && i <= i2 && j >= j1 && j <= j2 && double(G(i, j)) > emptyValue;
    };
    for (int i = i1; i <= i2; ++i)
        for (int j = j1; j <= j2; ++j) {
            float& o = out[std::size_t(i - i1) * nj + std::size_t(j - j1)];
            o = G(i, j);
            if (double(G(i, j)) <= emptyValue) continue;
            int nS = 0, nD = 0;
            double sumS = 0, sumD = 0;
            for (auto [di, dj] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}})
                if (usable(i + di, j + dj)) {
                    ++nS;
                    sumS += double(G(i + di, j + dj));
                }
            for (auto [di, dj] : {std::pair{-1, -1}, {-1, 1}, {1, -1}, {1, 1}})
                if (usable(i + di, j + dj)) {
                    ++nD;
                    sumD += double(G(i + di, j + dj));
                }
            o = float(((4 - nS) * 0.13 + (4 - nD) * 0.05 + 0.28) * double(G(i, j)) + 0.13 * sumS +
                      0.05 * sumD);
        }
    for (int i = i1; i <= i2; ++i)
        std::copy_n(&out[std::size_t(i - i1) * nj], nj, &G(i, j1));
}

} // namespace quorlen
