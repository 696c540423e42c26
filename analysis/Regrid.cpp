// Finding each region cell in the source's quadrilaterals and interpolating there.
#include "analysis/Regrid.h"

#include "core/Coordinates.h"
#include "core/FileError.h"
#include "core/Palette.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fmt/format.h>

namespace quorlen {

namespace {

// Where a point lies in the source: the quad with corners (x, y)..(x + 1, y + 1) and the
// position (s along x, t along y) within it.
struct Place {
    std::size_t x = 0, y = 0;
    double s = 0, t = 0;
};

// Quads of a curvilinear (or rectilinear) source sorted into buckets of latitude and
// longitude, so that a point is tested only against the quads near it.
class QuadIndex {
  public:
    explicit QuadIndex(const GriddedSource& src) : s_(src) {
        if (s_.nx < 2 || s_.ny < 2) return;
        lat0_ = *std::min_element(s_.lat.begin(), s_.lat.end());
        lon0_ = *std::min_element(s_.lon.begin(), s_.lon.end());
        lat1_ = *std::max_element(s_.lat.begin(), s_.lat.end());
        lon1_ = *std::max_element(s_.lon.begin(), s_.lon.end());
        // About as many buckets as quads, so that a bucket holds a few of them.
        nLat_ = std::max<std::size_t>(1, s_.ny);
        nLon_ = std::max<std::size_t>(1, s_.nx);
        dLat_ = std::max((lat1_ - lat0_) / double(nLat_), 1e-9);
        dLon_ = std::max((lon1_ - lon0_) / double(nLon_), 1e-9);
        buckets_.resize(nLat_ * nLon_);
        for (std::size_t y = 0; y + 1 < s_.ny; ++y)
            for (std::size_t x = 0; x + 1 < s_.nx; ++x) {
                double la0 = 1e9, la1 = -1e9, lo0 = 1e9, lo1 = -1e9;
                for (const auto& [px, py] : corners(x, y)) {
                    la0 = std::min(la0, lat(px, py)), la1 = std::max(la1, lat(px, py));
                    lo0 = std::min(lo0, lon(px, py)), lo1 = std::max(lo1, lon(px, py));
                }
                if (lo1 - lo0 > 180) continue; // the seam of a global grid
                const std::size_t a1 = std::min(bucket(la1, lat0_, dLat_), nLat_ - 1);
                const std::size_t b1 = std::min(bucket(lo1, lon0_, dLon_), nLon_ - 1);
                for (std::size_t a = bucket(la0, lat0_, dLat_); a <= a1; ++a)
                    for (std::size_t b = bucket(lo0, lon0_, dLon_); b <= b1; ++b)
                        buckets_[a * nLon_ + b].push_back(std::uint32_t(y * s_.nx + x));
            }
    }

    std::optional<Place> find(double la, double lo) const {
        if (buckets_.empty() || la < lat0_ || lo < lon0_ || la > lat1_ || lo > lon1_)
            return std::nullopt;
        const std::size_t a = std::min(bucket(la, lat0_, dLat_), nLat_ - 1);
        const std::size_t b = std::min(bucket(lo, lon0_, dLon_), nLon_ - 1);
        std::optional<Place> best;
        for (std::uint32_t q : buckets_[a * nLon_ + b]) {
            const std::size_t x = q % s_.nx, y = q / s_.nx;
            if (auto p = inside(x, y, la, lo)) {
                // A point on an edge shared by two quads: either gives the same value; take
                // the one it lies most inside of.
                if (!best || depthInside(*p) > depthInside(*best)) best = p;
            }
        }
        return best;
    }

  private:
    static std::size_t bucket(double v, double origin, double d) {
        return std::size_t(std::max(0.0, std::floor((v - origin) / d)));
    }
    static double depthInside(const Place& p) { return std::min({p.s, 1 - p.s, p.t, 1 - p.t}); }
    static std::array<std::pair<std::size_t, std::size_t>, 4> corners(std::size_t x,
                                                                      std::size_t y) {
        return {{{x, y}, {x + 1, y}, {x, y + 1}, {x + 1, y + 1}}};
    }
    double lat(std::size_t x, std::size_t y) const { return s_.lat[y * s_.nx + x]; }
    double lon(std::size_t x, std::size_t y) const { return s_.lon[y * s_.nx + x]; }

    // Inverts the bilinear map of the quad by Newton's method: exact in one step for a
    // parallelogram, a few steps for a curved grid.
    std::optional<Place> inside(std::size_t x, std::size_t y, double la, double lo) const {
        const double x00 = lon(x, y), x10 = lon(x + 1, y), x01 = lon(x, y + 1),
                     x11 = lon(x + 1, y + 1);
        const double y00 = lat(x, y), y10 = lat(x + 1, y), y01 = lat(x, y + 1),
                     y11 = lat(x + 1, y + 1);
        double s = 0.5, t = 0.5;
        for (int it = 0; it < 20; ++it) {
            const double fx =
                (1 - s) * (1 - t) * x00 + s * (1 - t) * x10 + (1 - s) * t * x01 + s * t * x11 - lo;
            const double fy =
                (1 - s) * (1 - t) * y00 + s * (1 - t) * y10 + (1 - s) * t * y01 + s * t * y11 - la;
            const double a = (1 - t) * (x10 - x00) + t * (x11 - x01); // d fx / ds
            const double b = (1 - s) * (x01 - x00) + s * (x11 - x10); // d fx / dt
            const double c = (1 - t) * (y10 - y00) + t * (y11 - y01);
            const double d = (1 - s) * (y01 - y00) + s * (y11 - y10);
            const double det = a * d - b * c;
            if (std::fabs(det) < 1e-300) return std::nullopt;
            const double ds = (d * fx - b * fy) / det, dt = (a * fy - c * fx) / det;
            s -= ds;
            t -= dt;
            if (std::fabs(ds) < 1e-13 && std::fabs(dt) < 1e-13) break;
        }
        constexpr double Slack = 1e-9;
        if (!(s >= -Slack && s <= 1 + Slack && t >= -Slack && t <= 1 + Slack)) return std::nullopt;
        return Place{x, y, std::clamp(s, 0.0, 1.0), std::clamp(t, 0.0, 1.0)};
    }

    const GriddedSource& s_;
    double lat0_ = 0, lon0_ = 0, lat1_ = 0, lon1_ = 0, dLat_ = 1, dLon_ = 1;
    std::size_t nLat_ = 0, nLon_ = 0;
    std::vector<std::vector<std::uint32_t>> buckets_;
};

// The value of one source column at depth zm: linear between the levels around it, nothing
// below the deepest level holding a value.
double columnValue(const GriddedSource& src, std::size_t y, std::size_t x, double zm) {
    std::size_t k = 0;
    while (k < src.nz && src.depthAt(k, y, x) < zm)
        ++k;
    if (k == 0) {
        // Above the first level: its value reaches up to the surface when the surface lies
        // within one level spacing of it, as it does for the top level of a model; a source
        // that starts deeper down says nothing about the water above.
        const double d0 = src.depthAt(0, y, x);
        const bool top = d0 == zm || (src.nz > 1 && d0 <= src.depthAt(1, y, x) - d0);
        return top ? src.value(0, y, x) : NAN;
    }
    if (k == src.nz) return NAN;
    const double v1 = src.value(k, y, x);
    const double d1 = src.depthAt(k, y, x);
    if (d1 == zm) return v1;
    const double v0 = src.value(k - 1, y, x), d0 = src.depthAt(k - 1, y, x);
    return v0 + (zm - d0) / (d1 - d0) * (v1 - v0); // NaN when either is land
}

// The value at depth zm at a place: bilinear over the corner columns holding water there, so
// that a land point never pulls a sea value towards its fill; else the nearest water point
// at most one source cell away from the quad; else nothing.
double valueAt(const GriddedSource& src, const Place& p, double zm) {
    const std::array<double, 4> w{(1 - p.s) * (1 - p.t), p.s * (1 - p.t), (1 - p.s) * p.t,
                                  p.s * p.t};
    const std::array<std::pair<std::size_t, std::size_t>, 4> at{
        {{p.x, p.y}, {p.x + 1, p.y}, {p.x, p.y + 1}, {p.x + 1, p.y + 1}}};
    double sum = 0, weight = 0, la = 0, lo = 0;
    for (std::size_t c = 0; c < 4; ++c) {
        const auto [x, y] = at[c];
        la += w[c] * src.lat[y * src.nx + x];
        lo += w[c] * src.lon[y * src.nx + x];
        if (w[c] <= 0) continue;
        if (const double v = columnValue(src, y, x, zm); !std::isnan(v)) {
            sum += w[c] * v;
            weight += w[c];
        }
    }
    if (weight > 0) return sum / weight;
    // The ring of points one source cell around the quad, nearest on the ground.
    double best = NAN, bestDistance = INFINITY;
    const double shrink = std::cos(la * DegreeInRadians);
    for (std::size_t y = p.y > 0 ? p.y - 1 : 0; y <= std::min(p.y + 2, src.ny - 1); ++y)
        for (std::size_t x = p.x > 0 ? p.x - 1 : 0; x <= std::min(p.x + 2, src.nx - 1); ++x) {
            const double dy = src.lat[y * src.nx + x] - la;
            const double dx = (src.lon[y * src.nx + x] - lo) * shrink;
            const double d = dx * dx + dy * dy;
            if (d >= bestDistance) continue;
            if (const double v = columnValue(src, y, x, zm); !std::isnan(v)) {
                bestDistance = d;
                best = v;
            }
        }
    return best;
}

double middleOf(const Model& m, int i, int j, int k, int count) {
    const double top = k == 1 ? 0.0 : double(m.LayerDepth[std::size_t(k - 1)]);
    const double bottom = k < count ? double(m.LayerDepth[std::size_t(k)]) : double(m.Depth(i, j));
    return (top + bottom) / 2;
}

} // namespace

LatLonBox regionBox(const Model& m, const Projection& p) {
    LatLonBox b{90, -90, 1e9, -1e9};
    auto take = [&](double i, double j) {
        const auto [la, lo] = latLonOf(m, p, i, j);
        b.latMin = std::min(b.latMin, la), b.latMax = std::max(b.latMax, la);
        b.lonMin = std::min(b.lonMin, lo), b.lonMax = std::max(b.lonMax, lo);
    };
    // The edges of the used rectangle (one cell wider): a projected grid's extremes need not
    // lie at its corners.
    const double i0 = m.iBegin - 1, i1 = m.iEnd + 1, j0 = m.jBegin - 1, j1 = m.jEnd + 1;
    for (double i = i0; i <= i1; ++i)
        take(i, j0), take(i, j1);
    for (double j = j0; j <= j1; ++j)
        take(i0, j), take(i1, j);
    return b;
}

RegridResult regrid(const Model& m, const Projection& p, const GriddedSource& s,
                    Progress* progress) {
    RegridResult r;
    r.field.allocate(m.layout);
    const QuadIndex index(s);
    const LatLonBox box = regionBox(m, p);
    const double centre = (box.lonMin + box.lonMax) / 2;
    for (int i = m.iBegin; i <= m.iEnd; ++i) {
        for (int j = m.jBegin; j <= m.jEnd; ++j) {
            const int count = m.LayerCount(i, j);
            if (count <= 0) continue;
            ++r.seaCells;
            float* out = r.field.column(i, j);
            std::fill(out + 1, out + count + 1, MissingValue);
            const auto [la, lo] = latLonOf(m, p, i, j);
            const auto place = index.find(la, longitudeNear(lo, centre));
            if (!place) continue;
            ++r.covered;
            for (int k = 1; k <= count; ++k)
                if (const double v = valueAt(s, *place, middleOf(m, i, j, k, count));
                    !std::isnan(v))
                    out[k] = float(v);
        }
        if (progress) progress->step();
    }
    r.field.presence() = 0;
    return r;
}

bool layGriddedField(Workspace& ws, const RegridRequest& rq, Messages& msg, Progress* progress) {
    Model& m = ws.model;
    if (!m.RegionLoaded) {
        msg.error("Load a region before laying a gridded field onto it");
        return false;
    }
    RegridResult r;
    try {
        const GriddedSource s =
            readGriddedSource(rq.path, rq.variable, rq.step, regionBox(m, ws.projection));
        r = regrid(m, ws.projection, s, progress);
        if (r.covered == 0) {
            msg.error(fmt::format("{}: {} covers none of the region's {} sea cells; the fields "
                                  "stay as they were",
                                  rq.path, rq.variable, r.seaCells));
            return false;
        }
        std::string name = s.longName;
        if (!s.units.empty() && s.units != "1") name += " (" + s.units + ")";
        Field3D* slot = m.field3D(rq.slot);
        *slot = std::move(r.field);
        m.fieldName(rq.slot) = name;
        if (rq.slot == fSubstance) m.SubstancePresent = true;
    } catch (const FileError& e) {
        msg.error(e.what());
        return false;
    }
    SetMinMaxPalette(m, ws.display);
    if (r.covered < r.seaCells)
        msg.warning(fmt::format("{} covers {} of the region's {} sea cells ({:.1f} %); the "
                                "others stay empty",
                                rq.variable, r.covered, r.seaCells,
                                100.0 * double(r.covered) / double(r.seaCells)));
    return true;
}

} // namespace quorlen
