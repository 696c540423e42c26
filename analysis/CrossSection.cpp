// Section values and the columns of a section picture.
#include "analysis/CrossSection.h"

#include "core/Palette.h"

#include <algorithm>
#include <cmath>

namespace quorlen {

// Positions are clamped only at the region's start, while the upper neighbours are clamped to its
// end, so on the last row or column two corners coincide. For X = 3.25 and Y = 7.5, the corners
// are cells 3 and 4 by 7 and 8, weighted 0.25 along i and 0.5 along j.
double bilinearValue(const Model& m, int f, double X, double Y, int k) {
    X = std::max(X, double(m.iBegin));
    Y = std::max(Y, double(m.jBegin));
    const int i0 = int(std::trunc(X)), j0 = int(std::trunc(Y));
    const int i1 = std::min(i0 + 1, m.iEnd), j1 = std::min(j0 + 1, m.jEnd);
    const int ci[4] = {i0, i1, i0, i1}, cj[4] = {j0, j0, j1, j1};
    std::optional<double> v[4];
    bool all = true;
    for (int c = 0; c < 4; ++c) {
        v[c] = m.cellValue(f, ci[c], cj[c], k);
        all = all && v[c].has_value();
    }
    if (all) {
        const double lower = *v[0] + (X - i0) * (*v[1] - *v[0]);
        const double upper = *v[2] + (X - i0) * (*v[3] - *v[2]);
        return lower + (Y - j0) * (upper - lower);
    }
    // The depth field falls back to the cell nearest by rounding, in layer 1, with -500 when that
    // cell has no value.
    if (f == fDepth) {
        auto d = m.cellValue(fDepth, int(roundHalfEven(X)), int(roundHalfEven(Y)), 1);
        return d ? *d : -500;
    }
    // Otherwise the valued corner at the smallest distance wins, with the earlier corner winning
    // ties; when no corner has a value, SectionNoValue is returned.
    double best = SectionNoValue, bestDistance = 0;
    bool found = false;
    for (int c = 0; c < 4; ++c) {
        if (!v[c]) continue;
        const double d = std::hypot(X - ci[c], Y - cj[c]);
        if (!found || d < bestDistance) {
            found = true;
            best = *v[c];
            bestDistance = d;
        }
    }
    return best;
}

namespace {

// The water column under one grid position, walked from the surface down: the layer whose
// centre is passed is remembered, so a walk to increasing depths never searches the layers
// from the top again, and each layer's value is looked up once.
class ColumnProbe {
  public:
    ColumnProbe(const Model& m, int field, double X, double Y) : m_(m), f_(field), X_(X), Y_(Y) {
        // The layers come from the cell nearest by rounding. Without a used cell, layer counts or
        // thicknesses, count_ stays 0 and only layer 1 is ever looked up. values_ holds slots
        // 0..max(count_, 1).
        const int a = int(roundHalfEven(X)), b = int(roundHalfEven(Y));
        if (m.usedCell(a, b) && m.LayerCount.allocated()) {
            count_ = std::max(0, int(m.LayerCount(a, b)));
            if (count_ > 0 && m.Thickness.allocated()) thickness_ = m.Thickness.column(a, b);
            if (!thickness_) count_ = 0;
        }
        values_.assign(std::size_t(std::max(count_, 1)) + 1, NotLookedUp);
    }

    // The value at depth z; z must not be smaller than at the previous call.
    double at(double z) {
        // i_ moves to the first layer whose centre is not above z, or stops at the last layer. It
        // never moves back, which is why z must not decrease between calls.
        while (i_ < count_ && centre(i_) < z)
            ++i_;
        const double e = value(i_);
        // Above the centre of i_, the value is interpolated from the centre of the layer above:
        // for centres 5 and 15 with values 10 and 20, z = 12 gives 17. Above the first centre,
        // below the last one, or next to a missing value (1e35 or more), the layer's own value is
        // returned.
        if (i_ > 1 && z < centre(i_)) {
            const double h = value(i_ - 1);
            if (e < 1e35 && h < 1e35) {
                const double c0 = centre(i_ - 1), c1 = centre(i_);
                return h + (e - h) * (z - c0) / (c1 - c0);
            }
        }
        return e;
    }
    long long lookups() const { return lookups_; }

  private:
    // Marks a slot that has not yet been looked up.
    static constexpr double NotLookedUp = -1e300;
    double centre(int k) const {
        return double(m_.LayerDepth[std::size_t(k - 1)]) + double(thickness_[k]) / 2;
    }
    double value(int k) {
        double& v = values_[std::size_t(k)];
        if (v == NotLookedUp) {
            v = bilinearValue(m_, f_, X_, Y_, k);
            // Each bilinear lookup is counted as four cell reads.
            lookups_ += 4;
        }
        return v;
    }

    const Model& m_;
    int f_;
    double X_, Y_;
    int count_ = 0;
    const float* thickness_ = nullptr;
    int i_ = 1;
    std::vector<double> values_;
    long long lookups_ = 0;
};

} // namespace

CrossSection::CrossSection(const Model& m, int field, const std::vector<CSVertex>& vertices)
    : m_(m), field_(field), vertices_(vertices) {
    // cumulative_ has one entry per vertex: the distance along the polyline to that vertex,
    // starting from 0.
    cumulative_.push_back(0);
    for (std::size_t v = 1; v < vertices_.size(); ++v) {
        length_ +=
            std::hypot(vertices_[v].x - vertices_[v - 1].x, vertices_[v].y - vertices_[v - 1].y);
        cumulative_.push_back(length_);
    }
}

double CrossSection::maxDepth() const {
    double Dmax = 0;
    for (std::size_t v = 1; v < vertices_.size(); ++v) {
        const CSVertex &p0 = vertices_[v - 1], &p1 = vertices_[v];
        const double s = std::hypot(p1.x - p0.x, p1.y - p0.y);
        // Each segment is sampled at the middles of n equal pieces no longer than 0.5 grid units:
        // a segment of 1.2 gives n = 3 and t = 1/6, 1/2, 5/6. Samples without a value are skipped,
        // and land's -500 never beats the starting value 0.
        const long long n = (long long)std::trunc(s / 0.5) + 1;
        for (long long k = 0; k < n; ++k) {
            const double t = (double(k) + 0.5) / double(n);
            const double d =
                bilinearValue(m_, fDepth, p0.x + t * (p1.x - p0.x), p0.y + t * (p1.y - p0.y), 1);
            if (d < 1e35) Dmax = std::max(Dmax, d);
        }
    }
    return Dmax;
}

double CrossSection::Get3DValue(double X, double Y, double z) const {
    // A fresh probe is built for each call, so nothing is cached between calls.
    return ColumnProbe(m_, field_, X, Y).at(z);
}

double CrossSection::GetF(double l, double z) const {
    // Negative or NaN distances give no value.
    if (!(l >= 0)) return SectionNoValue;
    for (std::size_t v = 1; v < vertices_.size(); ++v) {
        const double s = cumulative_[v] - cumulative_[v - 1];
        // The first segment whose end reaches l is used. Zero-length segments are skipped, so t
        // never divides by zero.
        if (l > cumulative_[v] || s <= 0) continue;
        const double t = (l - cumulative_[v - 1]) / s;
        const CSVertex &p0 = vertices_[v - 1], &p1 = vertices_[v];
        const double X = p0.x + t * (p1.x - p0.x), Y = p0.y + t * (p1.y - p0.y);
        // Points deeper than the bilinear depth at that position lie below the sea floor.
        if (z > bilinearValue(m_, fDepth, X, Y, 1)) return SectionNoValue;
        return Get3DValue(X, Y, z);
    }
    return SectionNoValue;
}

long long CrossSection::columns(const AxisPage& page, int quality, const Palette& palette,
                                const std::function<void(const SectionRun&)>& sink) const {
    if (!drawable() || !page.usable()) return 0;
    constexpr Colour None = 0xffffffffu;
    const double q = std::clamp(quality, 1, 5);
    // gs and hs are the column width and run height in section units: quality pixels divided by
    // the page scales.
    const double gs = q / page.sx, hs = q / page.sy, s = palette.zFillStep;
    long long lookups = 0;
    double D = 0;
    for (std::size_t v = 1; v < vertices_.size(); ++v) {
        const CSVertex &p0 = vertices_[v - 1], &p1 = vertices_[v];
        const double len = std::hypot(p1.x - p0.x, p1.y - p0.y);
        if (len <= 0) continue;
        // A segment gets N + 1 equal columns, each slightly narrower than gs: len = 10 and gs = 3
        // give N = 3 and four columns 2.5 wide. D carries the distance across segments and is not
        // advanced for zero-length ones.
        const long long N = (long long)std::trunc(len / gs);
        const double w = len / double(N + 1);
        for (long long c = 0; c <= N; ++c, D += w) {
            const double t = (double(c) + 0.5) / double(N + 1);
            const double X = p0.x + t * (p1.x - p0.x), Y = p0.y + t * (p1.y - p0.y);
            const double u = bilinearValue(m_, fDepth, X, Y, 1);
            lookups += 4;
            // Runs stop two run heights above the floor. A column with no room for that, or
            // without a depth value, produces no runs.
            const double limit = u - 2 * hs;
            if (!(limit > 1e-6 && limit < 1e35)) continue;
            ColumnProbe probe(m_, field_, X, Y);
            Colour current = None;
            double y1 = 0, z = 0;
            for (;;) {
                // Each step is valued at its middle depth; because z only increases, the probe's
                // ordering rule holds.
                double value = probe.at(z + hs / 2);
                Colour C = None;
                if (value < 1e35) {
                    if (!palette.twoColors) value = bandMiddle(value, s);
                    C = colourOf(palette, value);
                }
                const bool done = z > limit;
                // A run is closed when the colour changes or the walk ends, and it spans from the
                // depth where its colour began to the current z. Stretches without a value (None)
                // are never handed to the sink.
                if (done || C != current) {
                    if (current != None) sink({D, y1, D + w, z, current});
                    current = C;
                    y1 = z;
                }
                if (done) break;
                z += hs;
            }
            lookups += probe.lookups();
        }
    }
    return lookups;
}

} // namespace quorlen
