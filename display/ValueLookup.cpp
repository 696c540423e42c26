// Value lookup and cell colour of a page.
#include "display/ValueLookup.h"

#include "core/Format.h"
#include "core/Palette.h"

#include <algorithm>
#include <cmath>

namespace quorlen {

namespace {
// Where the values of a field are stored: a 3D array for 201..204 (for 204 the model's
// scalar speed column), a 2D one for 205..208; none when the field has no allocated array
// (207, 208 and 204 exist with model results only).
struct StoredArray {
    const Field3D* layers = nullptr;
    const Field2D* surface = nullptr;
};

StoredArray storedArray(const Model& m, int f) {
    auto layers = [](const Field3D& a) {
        return StoredArray{a.allocated() ? &a : nullptr, nullptr};
    };
    auto surface = [](const Field2D& a) {
        return StoredArray{nullptr, a.allocated() ? &a : nullptr};
    };
    switch (f) {
    case fSalinity:
        return layers(m.Salinity);
    case fTemperature:
        return layers(m.Temperature);
    case fSubstance:
        return layers(m.Substance);
    case fVelocity:
        return m.isModelResult ? layers(m.Velocity) : StoredArray{};
    case fLevel:
        return surface(m.Level);
    case fDepth:
        return surface(m.Depth);
    case fAirPressure:
        return m.isModelResult ? surface(m.AirPressure) : StoredArray{};
    case fAirTemperature:
        return m.isModelResult ? surface(m.AirTemperature) : StoredArray{};
    default:
        return {}; // wind has no scalar value
    }
}
} // namespace

PageValues::PageValues(const Model& m, const TFieldPage& page) : m_(m) {
    const int f = page.Field;
    if (f < FirstField || f > LastField || !m.LayerCount.allocated()) return;
    i0_ = page.iFirst();
    i1_ = page.iLast();
    j0_ = page.jFirst();
    j1_ = page.jLast();
    layer_ = f > fVelocity ? 1 : page.Layer;
    if (f == fVelocity) { // the speed of the two components, not the stored column
        if (m.UVel.allocated() && m.VVel.allocated()) {
            a3_ = &m.UVel;
            b3_ = &m.VVel;
            kind_ = Kind::Speed;
        }
        return;
    }
    StoredArray a = storedArray(m, f);
    a3_ = a.layers;
    a2_ = a.surface;
    kind_ = a3_ ? Kind::Layers : a2_ ? Kind::Surface : Kind::None;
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
    StoredArray a = storedArray(m, f);
    a3_ = a.layers;
    a2_ = a.surface;
    // Bands beyond the palette range all take its end colours; a band table pays off for
    // the usual few hundred bands, not for a step far finer than the range.
    const Palette& p = *palette_;
    const double s = p.zFillStep;
    if (!p.twoColors && s > 0) {
        double lo = std::floor(p.min / s) - 1, hi = std::ceil(p.max / s) + 1;
        if (hi - lo < 1 << 16) {
            firstBand_ = lo;
            inverseStep_ = 1 / s;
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
    // v times 1/s is within a few units in the last place of v / s, so it truncates the
    // same except right next to a whole number; there, and for large quotients, divide.
    const double q = v * inverseStep_;
    double t = std::trunc(q);
    const double f = std::fabs(q - t);
    if (!(std::fabs(q) < 1e6 && f > 1e-9 && f < 1 - 1e-9)) t = std::trunc(v / s);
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
