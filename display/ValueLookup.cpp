// Value lookup and cell colour of a page.
#include "display/ValueLookup.h"

#include "core/Format.h"
#include "core/Palette.h"

#include <algorithm>
#include <cmath>

namespace quorlen {

PageValues::PageValues(const Model& m, const TFieldPage& page) : m_(m) {
    const int f = page.Field;
    if (f < FirstField || f > LastField || !m.LayerCount.allocated()) return;
    i0_ = page.iFirst();
    i1_ = page.iLast();
    j0_ = page.jFirst();
    j1_ = page.jLast();
    layer_ = f > fVelocity ? 1 : page.Layer;
    auto layers = [&](const Field3D& a) {
        if (a.allocated()) {
            a3_ = &a;
            kind_ = Kind::Layers;
        }
    };
    auto surface = [&](const Field2D& a) {
        if (a.allocated()) {
            a2_ = &a;
            kind_ = Kind::Surface;
        }
    };
    switch (f) {
    case fSalinity:
        layers(m.Salinity);
        break;
    case fTemperature:
        layers(m.Temperature);
        break;
    case fSubstance:
        layers(m.Substance);
        break;
    case fVelocity: // the speed of the two components
        if (m.UVel.allocated() && m.VVel.allocated()) {
            a3_ = &m.UVel;
            b3_ = &m.VVel;
            kind_ = Kind::Speed;
        }
        break;
    case fLevel:
        surface(m.Level);
        break;
    case fDepth:
        surface(m.Depth);
        break;
    case fAirPressure:
        surface(m.AirPressure);
        break;
    case fAirTemperature:
        surface(m.AirTemperature);
        break;
    default:
        break; // wind has no scalar value
    }
}

std::optional<double> FastGetValue(const Model& m, const TFieldPage& page, int i, int j) {
    double v;
    if (PageValues(m, page).get(i, j, v)) return v;
    return std::nullopt;
}

PositionValue GetValue(const Model& m, const TFieldPage& page, double X, double Y) {
    if (X <= page.xB - 0.5 || X >= page.xE + 0.5 || Y <= page.yB - 0.5 || Y >= page.yE + 0.5)
        return {};
    int i0 = std::max(int(std::trunc(X)), page.iFirst());
    int j0 = std::max(int(std::trunc(Y)), page.jFirst());
    int i1 = std::min(i0 + 1, page.iLast());
    int j1 = std::min(j0 + 1, page.jLast());
    const PageValues values(m, page);
    double p, q, r, t;
    if (values.get(i0, j0, p) && values.get(i1, j0, q) && values.get(i0, j1, r) &&
        values.get(i1, j1, t)) {
        double fx = X - i0, fy = Y - j0;
        double lower = p + fx * (q - p), upper = r + fx * (t - r);
        return {lower + fy * (upper - lower), 0};
    }
    if (values.get(int(roundHalfEven(X)), int(roundHalfEven(Y)), p)) return {p, 1};
    return {};
}

std::optional<MeanValue> MeanGetValue(const Model& m, const TFieldPage& page, double X, double Y) {
    return MeanGetValue(PageValues(m, page), X, Y);
}

std::optional<MeanValue> MeanGetValue(const PageValues& values, double X, double Y) {
    int i = int(std::trunc(X)), j = int(std::trunc(Y));
    MeanValue r;
    double sum = 0, v;
    for (int a = i; a <= i + 1; ++a)
        for (int b = j; b <= j + 1; ++b)
            if (values.get(a, b, v)) {
                sum += v;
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

Colour FieldColor(const Model& m, const DisplaySettings& d, const TFieldPage& page, int i, int j) {
    return CellColours(m, d, page)(i, j);
}

CellColours::CellColours(const Model& m, const DisplaySettings& d, const TFieldPage& page)
    : m_(m), layer_(page.Layer) {
    const int f = page.Field;
    if (f < FirstField || f > LastField) return;
    palette_ = &d.palette(f);
    threeD_ = f < fLevel;
    auto use3 = [&](const Field3D& a) { a3_ = a.allocated() ? &a : nullptr; };
    auto use2 = [&](const Field2D& a) { a2_ = a.allocated() ? &a : nullptr; };
    switch (f) {
    case fSalinity:
        use3(m.Salinity);
        break;
    case fTemperature:
        use3(m.Temperature);
        break;
    case fSubstance:
        use3(m.Substance);
        break;
    case fVelocity:
        if (m.isModelResult) use3(m.Velocity);
        break;
    case fLevel:
        use2(m.Level);
        break;
    case fDepth:
        use2(m.Depth);
        break;
    case fAirPressure:
        if (m.isModelResult) use2(m.AirPressure);
        break;
    case fAirTemperature:
        if (m.isModelResult) use2(m.AirTemperature);
        break;
    default:
        break;
    }
    // Bands beyond the palette range all take its end colours; a band table pays off for
    // the usual few hundred bands, not for a step far finer than the range.
    const Palette& p = *palette_;
    const double s = p.zFillStep;
    if (!p.twoColors && s > 0) {
        double lo = std::floor(p.min / s) - 1, hi = std::ceil(p.max / s) + 1;
        if (hi - lo < 1 << 16) {
            firstBand_ = lo;
            bands_.assign(std::size_t(hi - lo + 1), NotYet);
        }
    }
}

Colour CellColours::colourOfValue(double v) {
    const Palette& p = *palette_;
    if (p.twoColors || bands_.empty())
        return colourOf(p, p.twoColors ? v : bandMiddle(v, p.zFillStep));
    // The band of v as bandMiddle finds it: trunc(v / s) above 0, one lower at 0 and below;
    // its middle (b + 0.5) * s is the same number bandMiddle gives.
    const double s = p.zFillStep;
    const double t = std::trunc(v / s);
    const double b = v > 0 ? t : t - 1;
    const double k = b - firstBand_;
    if (!(k >= 0 && k < double(bands_.size()))) return colourOf(p, (b + 0.5) * s);
    Colour& c = bands_[std::size_t(k)];
    if (c == NotYet) c = colourOf(p, (b + 0.5) * s);
    return c;
}

Colour CellColours::operator()(int i, int j) {
    if (!palette_ || !m_.usedCell(i, j)) return 0;
    const int c = m_.LayerCount(i, j);
    const int k = layer_ == 0 ? c : layer_;
    if (threeD_ && c < k) return Silver;
    double v = NoValue;
    if (a3_ && k >= 1)
        v = (*a3_)(i, j, k);
    else if (a2_)
        v = (*a2_)(i, j);
    return colourOfValue(v);
}

} // namespace quorlen
