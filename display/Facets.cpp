// Building, ordering and cutting facets.
#include "display/Facets.h"

#include "core/Palette.h"
#include "display/FieldView.h"
#include "display/ValueLookup.h"

#include <algorithm>
#include <cmath>

namespace quorlen {

// Vertices are numbered from 0 in the order they are added. Facets refer to them by these numbers.
std::uint32_t FacetSet::addVertex(double x, double y, double z) {
    vertices_.push_back({x, y, z});
    return std::uint32_t(vertices_.size() - 1);
}

// Only the first three vertices decide visibility, even for four-sided faces.
void FacetSet::addFacet(std::initializer_list<std::uint32_t> vertices, Colour colour) {
    Facet f;
    f.n = std::uint8_t(vertices.size());
    std::copy(vertices.begin(), vertices.end(), f.Angle.begin());
    f.Color = colour;
    double sum = 0;
    for (std::uint32_t v : vertices)
        sum += projection_.depth(vertices_[v]);
    // A triangle's key is 0.33 of the sum, not a third: the order of facets with close
    // keys follows from it.
    f.Key = f.n == 4 ? sum * 0.25 : sum * 0.33;
    Point3 a = projection_.project(vertices_[f.Angle[0]]);
    Point3 b = projection_.project(vertices_[f.Angle[1]]);
    Point3 c = projection_.project(vertices_[f.Angle[2]]);
    // s is the negated doubled signed area of a, b and c in the projected x-z plane, which is the
    // picture plane. A zero-area facet therefore counts as visible.
    double s = a.z * b.x - a.z * c.x + a.x * c.z - a.x * b.z + b.z * c.x - b.x * c.z;
    f.Visible = s <= 0;
    facets_.push_back(f);
}

// Indices are stable-sorted by ascending key and then reversed, which puts the largest keys first.
std::vector<std::uint32_t> FacetSet::drawingOrder() const {
    std::vector<std::uint32_t> order(facets_.size());
    for (std::uint32_t k = 0; k < order.size(); ++k)
        order[k] = k;
    // Increasing keys with equal keys in the order they came is the in-order sequence of
    // a search tree that sends equal keys right; drawing runs it backwards.
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return facets_[a].Key < facets_[b].Key;
    });
    std::reverse(order.begin(), order.end());
    return order;
}

void forEachFacet(FieldView& v, const FacetSet& s, const std::function<void(const Facet&)>& draw) {
    // Events run every few facets: a whole region has millions of them, and a Stop is
    // noticed within a blink either way.
    constexpr std::size_t eventStride = 64;
    std::vector<std::uint32_t> order = s.drawingOrder();
    std::size_t count = 0;
    for (std::uint32_t f : order) {
        bool last = v.StopDrawing; // Stop seen: this facet is the final one
        // keepGoing runs at facets 0, 64, 128 and so on, and may set StopDrawing. Because last was
        // read before that call, the facet after the one where Stop appeared is still drawn before
        // the loop breaks.
        if (count++ % eventStride == 0) v.keepGoing();
        draw(s.facet(f));
        if (last) break;
    }
}

namespace {
// The remainder is non-negative for negative a as well: floorMod(-1, 3) is 2. This lets rows such
// as j0 - 2 map to valid ring slots.
int floorMod(int a, int m) {
    return ((a % m) + m) % m;
}
// A 64-bit sentinel sits beside every possible uint32 vertex number.
constexpr std::int64_t Absent = -1;
} // namespace

void SetSurface(FieldView& v, FacetSet& s) {
    const TFieldPage& pg = v.CurPage;
    const Model& m = v.ws.model;
    const int i0 = pg.iFirst(), i1 = pg.iLast(), j0 = pg.jFirst(), j1 = pg.jLast();
    // An empty page range adds no facets.
    if (i1 < i0 || j1 < j0) return;
    // Three rows of centre points (columns i0-1..i1+1) and two of corner points (columns
    // i0..i1+1, the corner of column i lying at i - 0.5).
    const int nc = i1 - i0 + 3, nk = i1 - i0 + 2;
    std::vector<std::int64_t> centres(std::size_t(3 * nc), Absent),
        corners(std::size_t(2 * nk), Absent);
    // Reads centre rows from a ring of three rows keyed by j mod 3. It is valid only for the three
    // rows loaded most recently; columns outside i0-1..i1+1 read as Absent.
    auto C = [&](int i, int j) -> std::int64_t {
        if (i < i0 - 1 || i > i1 + 1) return Absent;
        return centres[std::size_t(floorMod(j, 3) * nc + (i - i0 + 1))];
    };
    // Corner rows come from a ring of two rows keyed by j mod 2.
    auto K = [&](int i, int j) -> std::int64_t {
        if (i < i0 || i > i1 + 1) return Absent;
        return corners[std::size_t(floorMod(j, 2) * nk + (i - i0))];
    };
    const PageValues values(m, pg);
    auto loadCentres = [&](int j) {
        std::int64_t* row = &centres[std::size_t(floorMod(j, 3) * nc)];
        for (int i = i0 - 1; i <= i1 + 1; ++i) {
            double val;
            row[i - i0 + 1] = values.get(i, j, val) ? std::int64_t(s.addVertex(i, j, val)) : Absent;
        }
    };
    auto loadCorners = [&](int j) {
        std::int64_t* row = &corners[std::size_t(floorMod(j, 2) * nk)];
        for (int i = i0; i <= i1 + 1; ++i) {
            // A corner vertex is added only when MeanGetValue gives a result whose n is below 4.
            auto mean = MeanGetValue(values, i - 0.5, j - 0.5);
            row[i - i0] = mean && mean->n < 4
                              ? std::int64_t(s.addVertex(i - 0.5, j - 0.5, mean->mean))
                              : Absent;
        }
    };
    // A facet with a missing vertex is not made.
    auto facet = [&](std::int64_t p, std::int64_t q, std::int64_t r) {
        if (p != Absent && q != Absent && r != Absent)
            s.addFacet({std::uint32_t(p), std::uint32_t(q), std::uint32_t(r)});
    };
    auto z = [&](std::int64_t p) { return s.vertex(std::uint32_t(p)).z; };

    // Priming leaves centre rows j-1 and j, and corner row j, in place for the first pass. Each
    // pass then loads row j + 1 over the slot of the row no longer needed.
    loadCentres(j0 - 2);
    loadCentres(j0 - 1);
    loadCorners(j0 - 1);
    for (int j = j0 - 1; j <= j1; ++j) {
        v.keepGoing();
        loadCentres(j + 1);
        loadCorners(j + 1);
        for (int i = i0 - 1; i <= i1; ++i) {
            std::int64_t a = C(i, j), b = C(i, j + 1), c = C(i + 1, j + 1), d = C(i + 1, j);
            if (a != Absent && b != Absent && c != Absent && d != Absent) {
                // Split along the diagonal whose end values have the larger sum.
                if (z(a) + z(c) <= z(b) + z(d)) {
                    facet(a, b, d);
                    facet(d, b, c);
                } else {
                    facet(a, b, c);
                    facet(c, d, a);
                }
            } else if (std::int64_t e = K(i + 1, j + 1); e != Absent) {
                facet(a, b, e);
                facet(b, c, e);
                facet(c, d, e);
                facet(d, a, e);
            }
            // Where a present centre has no neighbour in one direction, a triangle reaches from it
            // to the two cell corners on that side. This carries the surface half a cell out to
            // the coast.
            if (a != Absent) {
                std::int64_t sw = K(i, j), nw = K(i, j + 1), ne = K(i + 1, j + 1), se = K(i + 1, j);
                if (C(i - 1, j) == Absent) facet(sw, nw, a);
                if (C(i, j + 1) == Absent) facet(nw, ne, a);
                if (C(i + 1, j) == Absent) facet(ne, se, a);
                if (C(i, j - 1) == Absent) facet(se, sw, a);
            }
        }
        // Stop ends the row loop only after a row whose j mod 3 equals 1.
        if (v.StopDrawing && floorMod(j, 3) == 1) break;
    }
}

void SetColumns(FieldView& v, FacetSet& s) {
    const TFieldPage& pg = v.CurPage;
    if (pg.Field < FirstField || pg.Field > LastField) return;
    const Palette& pal = v.ws.display.palette(pg.Field);
    const double zb = pg.zB;
    const PageValues values(v.ws.model, pg);
    double val;
    for (int j = pg.jFirst(); j <= pg.jLast(); ++j) {
        v.keepGoing();
        for (int i = pg.iFirst(); i <= pg.iLast(); ++i) {
            if (!values.get(i, j, val)) continue;
            Colour colour = colourOf(pal, val);
            // Each cell gets eight vertices of its own, not shared with its neighbours. If the
            // value is below zB, the box runs downward from zB.
            std::uint32_t B1 = s.addVertex(i - 0.5, j - 0.5, zb),
                          B2 = s.addVertex(i + 0.5, j - 0.5, zb),
                          B3 = s.addVertex(i + 0.5, j + 0.5, zb),
                          B4 = s.addVertex(i - 0.5, j + 0.5, zb);
            std::uint32_t T1 = s.addVertex(i - 0.5, j - 0.5, val),
                          T2 = s.addVertex(i + 0.5, j - 0.5, val),
                          T3 = s.addVertex(i + 0.5, j + 0.5, val),
                          T4 = s.addVertex(i - 0.5, j + 0.5, val);
            // The faces are the bottom, then four sides, then the top. Each lists its corners
            // around its edge, so the first three span the face for the visibility test.
            s.addFacet({B1, B2, B3, B4}, colour);
            s.addFacet({B1, T1, T4, B4}, colour);
            s.addFacet({B2, T2, T1, B1}, colour);
            s.addFacet({B3, T3, T2, B2}, colour);
            s.addFacet({B4, T4, T3, B3}, colour);
            s.addFacet({T1, T2, T3, T4}, colour);
        }
        // Stop is checked only between rows, so every row drawn is complete.
        if (v.StopDrawing) break;
    }
}

// Tolerance is applied per axis, not as a distance.
bool samePoint(const Point3& p, const Point3& q) {
    return std::fabs(p.x - q.x) < 1e-5 && std::fabs(p.y - q.y) < 1e-5 &&
           std::fabs(p.z - q.z) < 1e-5;
}

std::optional<Segment> cutTriangle(const Point3& V1, const Point3& V2, const Point3& V3, double a,
                                   double b, double c, double d) {
    struct Edge {
        bool cut = false, inPlane = false;
        Point3 at;
    };
    auto test = [&](const Point3& P, const Point3& Q) {
        Edge e;
        // den is the plane normal dotted with the edge direction; num is the plane's value at P.
        // For the plane z = 2 with P.z = 1 and Q.z = 3, den is 2, num is -1 and t is 0.5, the edge
        // midpoint.
        double den = a * (Q.x - P.x) + b * (Q.y - P.y) + c * (Q.z - P.z);
        double num = a * P.x + b * P.y + c * P.z + d;
        if (std::fabs(den) > 1e-20) {
            double t = -num / den;
            // The bounds take in both ends, so a plane through a vertex cuts both edges that meet
            // there.
            if (t >= -1e-20 && t <= 1) {
                e.cut = true;
                e.at = {P.x + t * (Q.x - P.x), P.y + t * (Q.y - P.y), P.z + t * (Q.z - P.z)};
            }
        } else {
            // A parallel edge counts as in the plane only when its start point satisfies the
            // equation.
            e.inPlane = std::fabs(num) < 1e-20;
        }
        return e;
    };
    Edge e1 = test(V1, V2), e2 = test(V1, V3), e3 = test(V2, V3);
    const Point3 &K1 = e1.at, &K2 = e2.at, &K3 = e3.at;
    // All three edges report a cut when the plane passes through a vertex, and then two of the
    // points coincide. The segment returned joins the two distinct ones.
    if (e1.cut && e2.cut && e3.cut) {
        if (!samePoint(K1, K2)) {
            if (samePoint(K1, K3)) return Segment{K1, K2};
            if (samePoint(K2, K3)) return Segment{K2, K1};
            return std::nullopt;
        }
        return Segment{K1, K3};
    }
    if (e1.cut && e2.cut) return Segment{K1, K2};
    if (e1.cut && e3.cut) return Segment{K1, K3};
    if (e2.cut && e3.cut) return Segment{K2, K3};
    // An edge lying in the plane is returned only when fewer than two edges reported a cut.
    if (e1.inPlane) return Segment{V1, V2};
    if (e2.inPlane) return Segment{V1, V3};
    if (e3.inPlane) return Segment{V2, V3};
    return std::nullopt;
}

} // namespace quorlen
