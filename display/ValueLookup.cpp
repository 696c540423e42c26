// Value lookup and cell colour of a page.
#include "display/ValueLookup.h"

#include "core/Format.h"
#include "core/Palette.h"

#include <algorithm>
#include <cmath>

namespace quorlen {

std::optional<double> FastGetValue(const Model& m, const TFieldPage& page, int i, int j) {
    if (!page.containsCell(i, j)) return std::nullopt;
    return m.cellValue(page.Field, i, j, page.Layer);
}

PositionValue GetValue(const Model& m, const TFieldPage& page, double X, double Y) {
    if (X <= page.xB - 0.5 || X >= page.xE + 0.5 || Y <= page.yB - 0.5 || Y >= page.yE + 0.5)
        return {};
    int i0 = std::max(int(std::trunc(X)), page.iFirst());
    int j0 = std::max(int(std::trunc(Y)), page.jFirst());
    int i1 = std::min(i0 + 1, page.iLast());
    int j1 = std::min(j0 + 1, page.jLast());
    auto p = FastGetValue(m, page, i0, j0), q = FastGetValue(m, page, i1, j0);
    auto r = FastGetValue(m, page, i0, j1), t = FastGetValue(m, page, i1, j1);
    if (p && q && r && t) {
        double fx = X - i0, fy = Y - j0;
        double lower = *p + fx * (*q - *p), upper = *r + fx * (*t - *r);
        return {lower + fy * (upper - lower), 0};
    }
    if (auto v = FastGetValue(m, page, int(roundHalfEven(X)), int(roundHalfEven(Y))))
        return {*v, 1};
    return {};
}

std::optional<MeanValue> MeanGetValue(const Model& m, const TFieldPage& page, double X, double Y) {
    int i = int(std::trunc(X)), j = int(std::trunc(Y));
    MeanValue r;
    double sum = 0;
    for (int a = i; a <= i + 1; ++a)
        for (int b = j; b <= j + 1; ++b)
            if (auto v = FastGetValue(m, page, a, b)) {
                sum += *v;
                ++r.n;
            }
    if (r.n == 0) return std::nullopt;
    r.mean = sum / r.n;
    return r;
}

bool shallowerThanLayer(const Model& m, const TFieldPage& page, int i, int j) {
    if (page.Field >= fLevel || !m.usedCell(i, j) || !m.LayerCount.allocated()) return false;
    int c = m.LayerCount(i, j);
    int k = page.Layer == 0 ? c : page.Layer;
    return c > 0 && c < k;
}

double bandMiddle(double v, double s) {
    if (!(s > 0)) return v; // no bands without a positive step
    return v > 0 ? (std::trunc(v / s) + 0.5) * s : (std::trunc(v / s) - 0.5) * s;
}

Colour FieldColor(const Model& m, const DisplaySettings& d, const TFieldPage& page, int i, int j) {
    const int f = page.Field;
    if (f < FirstField || f > LastField || !m.usedCell(i, j)) return 0;
    int c = m.LayerCount(i, j);
    int k = page.Layer == 0 ? c : page.Layer;
    if (f < fLevel && c < k) return Silver;
    double v = NoValue;
    auto read3 = [&](const Field3D& a) {
        return a.allocated() && k >= 1 ? double(a(i, j, k)) : NoValue;
    };
    auto read2 = [&](const Field2D& a) { return a.allocated() ? double(a(i, j)) : NoValue; };
    switch (f) {
    case fSalinity:
        v = read3(m.Salinity);
        break;
    case fTemperature:
        v = read3(m.Temperature);
        break;
    case fSubstance:
        v = read3(m.Substance);
        break;
    case fVelocity:
        v = m.isModelResult ? read3(m.Velocity) : NoValue;
        break;
    case fLevel:
        v = read2(m.Level);
        break;
    case fDepth:
        v = read2(m.Depth);
        break;
    case fAirPressure:
        v = m.isModelResult ? read2(m.AirPressure) : NoValue;
        break;
    case fAirTemperature:
        v = m.isModelResult ? read2(m.AirTemperature) : NoValue;
        break;
    default:
        break;
    }
    const Palette& p = d.palette(f);
    if (!p.twoColors) v = bandMiddle(v, p.zFillStep);
    return colourOf(p, v);
}

} // namespace quorlen
