// Volumes and amounts: the water of each column is cut at the layer centres; between two
// centres the fields vary linearly, so an isosurface cuts a step where a field crosses
// its range bound.
#include "analysis/Calculate.h"

#include "core/Format.h"

#include <algorithm>
#include <cmath>

namespace quorlen {

namespace {

// Used as b when horizontal surfaces are off; the min with b then leaves any layer bound above
// 99999.9 m unchanged.
constexpr double NoHorizontalBottom = 99999.9;

// Both bounds are inclusive; a NaN value is never in range.
bool inRange(double v, double lo, double hi) {
    return v >= lo && v <= hi;
}

// The geometry and values of one column, with the range tests of the run.
struct Column {
    // LayerDepth is shared by all columns and indexed from 0, so layer k's top is LD[k - 1]; the
    // other three arrays are indexed by layer number from 1.
    const float* LD; // LayerDepth
    const float* th; // Thickness, index k = layer k
    const float* f1; // Salinity (first slot)
    const float* f2; // Temperature (second slot)
    int n;

    double top(int k) const { return LD[k - 1]; }
    double bottom(int k) const { return double(LD[k - 1]) + double(th[k]); }
    double centre(int k) const { return double(LD[k - 1]) + double(th[k]) / 2; }
    // A layer counts as empty when either field is -499 or lower, or is NaN; both fields must hold
    // values for the layer to enter the sums.
    bool empty(int k) const { return !(f1[k] > -499 && f2[k] > -499); }

    // Where field f runs through v between the centres of layers k and k+1.
    double crossing(const float* f, int k, double v) const {
        // Linear inverse interpolation between the two centres: with fk = 10 at centre 5, fk1 = 20
        // at centre 15 and v = 12, the crossing lies at 5 + 2 * 10 / 10 = 7. Near-equal values
        // would divide by almost zero, so the midpoint of the centres is taken instead.
        double fk = f[k], fk1 = f[k + 1];
        double ck = centre(k), ck1 = centre(k + 1);
        if (std::fabs(fk1 - fk) > 1e-6) return ck + (v - fk) * (ck1 - ck) / (fk1 - fk);
        return (ck + ck1) / 2;
    }
    // Field f at depth x, linear between the centres around layer k.
    double valueAt(const float* f, int k, double x) const {
        // k2 is the layer whose centre lies just above x. k3 and k4 clamp the pair to 1..n, so
        // above the first centre or below the last one both name the same layer, and its own value
        // comes back through the equal-centre branch.
        int k2 = x < centre(k) ? k - 1 : k;
        int k3 = std::max(k2, 1);
        int k4 = std::min(k2 + 1, n);
        double c3 = centre(k3), c4 = centre(k4);
        if (c4 - c3 > 1e-6) return f[k3] + (x - c3) * (double(f[k4]) - f[k3]) / (c4 - c3);
        return f[k3];
    }
};

// One layer's share of one column: t is the selected thickness in metres, bottom is 1 when the
// selection reaches the sea floor, and q1 and q2 are each field weighted by thickness. All of them
// are multiplied by the cell area afterwards.
struct Contribution {
    double t = 0, bottom = 0, q1 = 0, q2 = 0;
    void add(double w, double v1, double v2) {
        t += w;
        q1 += w * v1;
        q2 += w * v2;
    }
};

} // namespace

// The first refusal found is returned: the depth range first, then the first field's range, then
// the second's. The negated comparisons also refuse NaN bounds.
std::optional<std::string> calculateParamsRefusal(const Model& m, const CalculateParams& p) {
    if (p.horizontal && !(p.a < p.b))
        return "The upper horizontal surface (" + fmtGeneral(p.a, 7) +
               " m) must lie above the lower one (" + fmtGeneral(p.b, 7) + " m)";
    const struct {
        bool on;
        double lo, hi;
        int field;
    } ranges[] = {{p.iso1, p.lo1, p.hi1, fSalinity}, {p.iso2, p.lo2, p.hi2, fTemperature}};
    for (const auto& r : ranges)
        if (r.on && !(r.lo <= r.hi))
            return "The range of " + m.fieldName(r.field) + " is inverted: " + fmtGeneral(r.lo, 7) +
                   " lies above " + fmtGeneral(r.hi, 7);
    return std::nullopt;
}

// With offsets, the cell area is the squared cell size everywhere. Otherwise it scales with the
// cosine of the cell's latitude, so a cell whose cosine is 0.5 gets exactly s and one whose cosine
// is 1 gets 2s.
double cellArea(const Model& m, const Projection& p, int i, int j) {
    const double s = m.CellSize * m.CellSize;
    if (m.HasOffsets) return s;
    // The grid's fixed cos 60 deg scale of a degree of longitude is undone by 1/0.5.
    return s * std::cos(latitudeOf(m, p, i, j) * ShortDegree) / 0.5;
}

CalculateResult calculateVolumes(Model& m, const Projection& p, const CalculateArea& area,
                                 const CalculateParams& P) {
    CalculateResult r;
    // The level slot is overwritten with the selected thickness whenever its name is not "Level",
    // including after an earlier run has named it "Thickness".
    const bool writeThickness = m.fieldName(fLevel) != "Level";
    const bool anyBox = P.horizontal || P.iso1 || P.iso2;
    // The sea level is added to the surface layer only when the level slot holds it and no box
    // restricts the selection.
    const bool addLevel = !writeThickness && !anyBox;
    const double a = P.horizontal ? P.a : 0;
    const double b = P.horizontal ? P.b : NoHorizontalBottom;
    // The requested columns are clamped to the region; an area wholly outside it gives empty loops
    // and zero results.
    const int i1 = std::max(area.i1, m.iBegin), i2 = std::min(area.i2, m.iEnd);
    const int j1 = std::max(area.j1, m.jBegin), j2 = std::min(area.j2, m.jEnd);
    const bool levelThere = m.Level.allocated();

    for (int i = i1; i <= i2; ++i) {
        for (int j = j1; j <= j2; ++j) {
            const double cell = cellArea(m, p, i, j);
            float* level = levelThere ? &m.Level(i, j) : nullptr;
            // Reset before the column's layers are summed, so a column with nothing selected keeps
            // -500.
            if (writeThickness && level) *level = -500;
            Column col{m.LayerDepth.data(), m.Thickness.column(i, j), m.Salinity.column(i, j),
                       m.Temperature.column(i, j), m.LayerCount(i, j)};
            const int n = col.n;
            for (int k = 1; k <= n; ++k) {
                // Empty layers add nothing; they are only reported through emptyCells.
                if (col.empty(k)) {
                    r.emptyCells = true;
                    continue;
                }
                // An empty neighbour layer ends the water of this layer there: its half
                // next to that neighbour carries its own value, as at the surface and the
                // bottom, so an empty value never enters the sums.
                const bool first = k == 1 || col.empty(k - 1);
                const bool last = k == n || col.empty(k + 1);
                // For the last water layer kn = k, so Q equals P and the B tests repeat the A
                // tests.
                const int kn = last ? k : k + 1;
                const double P1 = col.f1[k], Q1 = col.f1[kn], P2 = col.f2[k], Q2 = col.f2[kn];
                // A tests the values at this layer's centre and B those at the next one's; an
                // unchecked box makes both pass.
                const bool A1 = !P.iso1 || inRange(P1, P.lo1, P.hi1);
                const bool B1 = !P.iso1 || inRange(Q1, P.lo1, P.hi1);
                const bool A2 = !P.iso2 || inRange(P2, P.lo2, P.hi2);
                const bool B2 = !P.iso2 || inRange(Q2, P.lo2, P.hi2);
                Contribution c;

                // The upper half of a layer is summed only when no step from a layer above has
                // covered it: at the surface or below an empty layer. Each part is clipped to a..b
                // and dropped when that leaves no thickness.
                if (first && A1 && A2) {
                    double w = std::min(col.centre(k), b) - std::max(col.top(k), a);
                    if (k == 1) {
                        // levelIncluded is set only here, when the surface half is evaluated and
                        // passes the tests.
                        r.levelIncluded = addLevel;
                        // A missing sea level adds nothing rather than -500 m of water.
                        if (addLevel && level && isValue(*level)) w += *level;
                    }
                    if (w > 0) c.add(w, P1, P2);
                }
                if (last && B1 && B2) {
                    double w = std::min(col.bottom(k), b) - std::max(col.centre(k), a);
                    if (w > 0) {
                        c.add(w, Q1, Q2);
                        // Bottom area is counted only for the column's deepest layer, and only
                        // when the lower surface reaches that layer's bottom.
                        if (k == n && b >= col.bottom(k)) c.bottom = 1;
                    }
                }
                // Between the centres of k and k+1, when both ends are in range, the lower half of
                // k carries k's values and the upper half of k+1 carries k+1's values.
                if (!last) {
                    if (A1 && B1 && A2 && B2) {
                        double l = std::min(col.bottom(k), b) - std::max(col.centre(k), a);
                        if (l > 0) c.add(l, P1, P2);
                        double o = std::min(col.centre(k + 1), b) - std::max(col.top(k + 1), a);
                        if (o > 0) c.add(o, Q1, Q2);
                    } else if ((A1 || B1) && (A2 || B2)) {
                        double upper1 = col.centre(k), upper2 = upper1;
                        double lower1 = col.centre(k + 1), lower2 = lower1;
                        if (A1 && !B1) lower1 = col.crossing(col.f1, k, P1 < Q1 ? P.hi1 : P.lo1);
                        if (B1 && !A1) upper1 = col.crossing(col.f1, k, P1 < Q1 ? P.lo1 : P.hi1);
                        if (A2 && !B2) lower2 = col.crossing(col.f2, k, P2 < Q2 ? P.hi2 : P.lo2);
                        if (B2 && !A2) upper2 = col.crossing(col.f2, k, P2 < Q2 ? P.lo2 : P.hi2);
                        double top = std::max({upper1, upper2, a});
                        double bot = std::min({lower1, lower2, b});
                        double w = bot - top;
                        if (w > 0) {
                            double x = top + w / 2;
                            c.add(w, col.valueAt(col.f1, k, x), col.valueAt(col.f2, k, x));
                        }
                    }
                }

                // Each layer's sums are scaled by the area of its cell. A gains at most one cell
                // area per column, because only layer n can set bottom.
                r.V += c.t * cell;
                r.A += c.bottom * cell;
                r.M1 += c.q1 * cell;
                r.M2 += c.q2 * cell;
                if (writeThickness && level) {
                    // The first positive contribution replaces the -500 reset value; later ones
                    // add to it.
                    if (c.t > 0 && *level < -499)
                        *level = float(c.t);
                    else
                        *level = float(*level + c.t);
                }
            }
        }
    }
    // The slot is renamed only after the whole area has been summed, so the name test at the start
    // sees the old name throughout the run.
    if (writeThickness) {
        m.fieldName(fLevel) = "Thickness";
        r.wroteThickness = true;
    }
    return r;
}

std::string levelSuffixAfter(const CalculateResult& r, const std::string& previous) {
    // levelIncluded is true only when addLevel held. When no surface half was evaluated, the
    // caller's previous suffix is kept.
    if (!r.levelIncluded) return previous;
    return *r.levelIncluded ? " (Level included)" : " ";
}

CalculateTexts calculateTexts(const CalculateResult& r, const CalculateParams& params,
                              const std::string& levelSuffix) {
    CalculateTexts t;
    // Unit conversions: m^3 * 1e-9 gives km^3 and m^2 * 1e-6 gives km^2. For V = 2e9 m^3 and M1 =
    // 7e10, the volume is 2 km^3, the amount is 70 and the mean is 7e10 / 2e9 = 35.
    const double km3 = r.V * 1e-9;
    t.volume = fmtExponent(km3, 14, 2) + levelSuffix;
    t.bottomArea = fmtExponent(r.A * 1e-6, 14, 2);
    const double M[2] = {r.M1, r.M2};
    const double coef[2] = {params.c1, params.c2};
    for (int f = 0; f < 2; ++f) {
        t.amount[f] = fmtFixedSig(M[f] * 1e-9, 8, 2);
        t.amountCoef[f] = fmtFixedSig(M[f] * 1e-9 * coef[f], 8, 2);
        // The mean divides by V in m^3, so it comes out in the field's own unit.
        if (km3 > 1e-6) t.mean[f] = fmtFixedSig(M[f] / r.V, 8, 2);
    }
    return t;
}

std::vector<std::string> calculateReport(const Model& m, const CalculateTexts& t,
                                         const CalculateParams& p) {
    std::vector<std::string> lines{"Volume (km^3): " + t.volume,
                                   "Bottom area (km^2): " + t.bottomArea};
    const double coef[2] = {p.c1, p.c2};
    for (int f = 0; f < 2; ++f) {
        const std::string& name = m.fieldName(fSalinity + f);
        lines.push_back(name + " Amount (unit*km^3): " + t.amount[f] + " * " +
                        fmtGeneral(coef[f], 7) + " = " + t.amountCoef[f]);
        lines.push_back(name + " Mean value: " + t.mean[f]);
    }
    return lines;
}

} // namespace quorlen
