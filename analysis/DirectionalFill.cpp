// Line fill and column fill: plateaus of held values next to every known value, joined by
// straight lines where what lies between them is short enough.
#include "analysis/DirectionalFill.h"

#include <algorithm>
#include <cmath>

namespace quorlen {

namespace {

// Linear interpolation in double from the stored singles, so every pass and every thread
// computes the same bits.
float between(float va, float vb, int x, int a, int b) {
    return float(double(va) + (double(vb) - double(va)) * double(x - a) / double(b - a));
}

} // namespace

void lineFill(std::span<float> v, int Ri, int Re, std::vector<int>& known) {
    Ri = std::max(Ri, 0);
    Re = std::max(Re, 0);
    const int n = int(v.size());
    known.clear();
    for (int x = 0; x < n; ++x)
        if (isKnown(v[std::size_t(x)])) known.push_back(x);
    if (known.empty()) return;

    auto at = [&](int x) -> float& { return v[std::size_t(x)]; };
    const int f = known.front();
    for (int x = std::max(0, f - Re); x < f; ++x)
        at(x) = at(f);

    for (std::size_t q = 1; q < known.size(); ++q) {
        const int l = known[q - 1], m = known[q];
        const int g = m - l;
        if (g < 2) continue; // nothing lies between adjacent known cells
        // Ceil((g - Ri) / 2) in integers: floor division rounded up.
        const int diff = g - Ri;
        int half = diff >= 0 ? (diff + 1) / 2 : -((-diff) / 2);
        half = std::min(std::max(half, 0), Re);
        const float vl = at(l), vm = at(m);
        // Plateaus never reach the known cells themselves; the second one is written last.
        for (int x = l + 1; x <= std::min(l + half, m - 1); ++x)
            at(x) = vl;
        for (int x = std::max(m - half, l + 1); x < m; ++x)
            at(x) = vm;
        const int a = l + half, b = m - half;
        if (b - a <= Ri)
            for (int x = a + 1; x < b; ++x)
                at(x) = between(vl, vm, x, a, b);
    }

    const int L = known.back();
    const int last = int(std::min<long long>(n - 1, (long long)L + Re));
    for (int x = L + 1; x <= last; ++x)
        at(x) = at(L);
}

void columnFill(float* c, int n, const double* d, double VI, double VE) {
    VI = std::max(VI, 0.0);
    VE = std::max(VE, 0.0);
    int m = 1;
    while (m <= n && !isKnown(c[m]))
        ++m;
    if (m >= n) return; // no known layer, or only the bottom one

    for (int k = m - 1; k >= 1 && d[m] - d[k] <= VE; --k)
        c[k] = c[m];
    int L = n;
    while (!isKnown(c[L]))
        --L;
    for (int k = L + 1; k <= n && d[k] - d[L] <= VE; ++k)
        c[k] = c[L];

    while (m < L) {
        int u = m + 1;
        if (isKnown(c[u])) { // nothing lies between adjacent known layers
            m = u;
            continue;
        }
        while (!isKnown(c[u]))
            ++u;
        const double D = d[u] - d[m];
        const double v = std::min(std::max((D - VI) / 2, 0.0), VE);
        int G = m;
        for (int k = m + 1; k < u && d[k] - d[m] <= v; ++k) {
            c[k] = c[m];
            G = k;
        }
        int E = u;
        for (int k = u - 1; k > m && d[u] - d[k] <= v; --k) {
            c[k] = c[u];
            E = k;
        }
        if (d[E] - d[G] <= VI)
            for (int x = G + 1; x < E; ++x)
                c[x] = between(c[G], c[E], x, G, E);
        m = u;
    }
}

} // namespace quorlen
