// Profile rows, ranges and axis steps.
#include "analysis/Profile.h"

#include "core/Format.h"

#include <algorithm>
#include <cmath>

namespace quorlen {

std::vector<ProfileRow> profileRows(const Model& m, int field, int i, int j) {
    std::vector<ProfileRow> rows;
    // Land, a cell outside the grid, or unallocated layer arrays give no rows.
    if (!m.usedCell(i, j) || !m.LayerCount.allocated() || !m.Thickness.allocated()) return rows;
    const int c = m.LayerCount(i, j);
    for (int k = 1; k <= c; ++k) {
        // The centre of layer k is its top boundary plus half the cell's thickness: with boundary
        // 0 and thickness 4, the centre is at 2.
        const double d =
            double(m.LayerDepth[std::size_t(k - 1)]) + double(m.Thickness(i, j, k)) / 2;
        rows.push_back({d, m.cellValue(field, i, j, k).value_or(ProfileNoValue)});
    }
    return rows;
}

ProfileRange profileRange(const Model& m, int field, int i0, int i1, int j0, int j1) {
    // Sentinels that any real value replaces; Dmax is taken from layer 1 of the depth field.
    double vmin = 999999.99, vmax = -999999.99, Dmax = -99999.99;
    for (int i = std::max(i0, m.iBegin); i <= std::min(i1, m.iEnd); ++i)
        for (int j = std::max(j0, m.jBegin); j <= std::min(j1, m.jEnd); ++j) {
            const int c = m.LayerCount.allocated() ? m.LayerCount(i, j) : 0;
            if (c <= 0) continue;
            if (auto d = m.cellValue(fDepth, i, j, 1)) Dmax = std::max(Dmax, *d);
            for (int k = 1; k <= c; ++k)
                if (auto v = m.cellValue(field, i, j, k)) {
                    vmin = std::min(vmin, *v);
                    vmax = std::max(vmax, *v);
                }
        }
    ProfileRange r{std::floor(vmin), std::ceil(vmax), std::ceil(Dmax)};
    // All values equal to 5 give 5..5, which widens to 5..6. With no value, vmin stays above vmax,
    // so the range becomes 0..1.
    if (!(r.vmax > r.vmin)) {
        if (vmax < vmin) r.vmin = 0; // no value at all
        r.vmax = r.vmin + 1;
    }
    // Also covers an area without any sea cell, where Dmax is still its negative sentinel.
    if (!(r.Dmax > 0)) r.Dmax = 1;
    return r;
}

ValueAxisStep valueAxisStep(double vmin, double vmax) {
    // The range is rounded halves to even before the test, so a width of 1.5 becomes 2 and gets
    // step 1 rather than 0.2. Widths 7, 15, 30 and 60 give steps 1, 2, 5 and 10.
    const double R = roundHalfEven(vmax - vmin);
    if (R < 2) return {0.2, 1};
    return {R <= 10 ? 1.0 : R <= 20 ? 2.0 : R <= 50 ? 5.0 : 10.0, 0};
}

} // namespace quorlen
