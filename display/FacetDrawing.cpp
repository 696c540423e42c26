// Facet colour, surface and columns.
#include "display/FacetDrawing.h"

#include "core/Format.h"
#include "core/Palette.h"
#include "display/Facets.h"
#include "display/FieldView.h"
#include "display/ValueLookup.h"

#include <cmath>
#include <utility>

namespace quorlen {

// Each channel is scaled by 0.93 and rounded with halves to even, so 255 becomes 237.15 and then
// 237, and 0 stays 0.
Colour shade(Colour c) {
    auto s = [](int v) { return int(roundHalfEven(v * 0.93)); };
    return rgb(s(redOf(c)), s(greenOf(c)), s(blueOf(c)));
}

namespace {

constexpr Colour Black = 0, White = rgb(255, 255, 255);
// More bands than this in one triangle cannot be told apart on any screen; such a step
// (a script may give 1e-9) is drawn as one band instead of looping for hours.
constexpr double MaxBandsPerTriangle = 4096;

// Puts the points of a band polygon into convex order, judged in the grid x-y plane.
void convexOrder(Point3* p, int n) {
    // For each position k, the loop looks for a later point q with every other point on one side
    // of the line from k to q, and moves that point to k + 1. Consecutive points then run along
    // the hull edges. Collinear points count as on neither side. This is cubic in n, which is at
    // most five here.
    for (int k = 0; k + 2 < n; ++k) {
        for (int q = k + 1; q < n; ++q) {
            bool pos = false, neg = false;
            for (int r = 0; r < n; ++r) {
                if (r == k || r == q) continue;
                double cross =
                    (p[q].x - p[k].x) * (p[r].y - p[k].y) - (p[q].y - p[k].y) * (p[r].x - p[k].x);
                pos = pos || cross > 0;
                neg = neg || cross < 0;
            }
            if (!(pos && neg)) {
                std::swap(p[k + 1], p[q]);
                break;
            }
        }
    }
}

// Compacts the array in place and keeps the first of any points that samePoint treats as equal. It
// returns the new count, so a cut that ends on the bottom vertex turns a would-be quadrilateral
// into a triangle.
int removeRepeated(Point3* p, int n) {
    int m = 0;
    for (int k = 0; k < n; ++k) {
        bool seen = false;
        for (int r = 0; r < m && !seen; ++r)
            seen = samePoint(p[r], p[k]);
        if (!seen) p[m++] = p[k];
    }
    return m;
}

// Cuts the triangle with horizontal planes z = L, one step apart. Each band, from the previous cut
// up to the current one, is filled with the palette colour half a step below its upper level.
void drawBands(FieldView& v, const FacetSet& s, const Facet& f, const Palette& pal) {
    const Point3 V[3] = {s.vertex(f.Angle[0]), s.vertex(f.Angle[1]), s.vertex(f.Angle[2])};
    auto fill = [&](Point3* pts, int n, Colour c) {
        v.canvas.Gr3DPaintRgn(pts, n, f.Visible ? c : shade(c));
    };
    // Strict comparisons let ties keep the earlier vertex. The middle vertex is the last one that
    // matches neither top nor bottom.
    Point3 top = V[0], bottom = V[0];
    for (const Point3& p : V) {
        if (p.z > top.z) top = p;
        if (p.z < bottom.z) bottom = p;
    }
    Point3 mid = V[0];
    for (const Point3& p : V)
        if (!samePoint(p, bottom) && !samePoint(p, top)) mid = p;

    // In two-colour mode one step spans the whole triangle and the first level is the palette
    // bound, so the triangle is split at most at that bound.
    const bool two = pal.twoColors;
    double st, L;
    if (two) {
        st = top.z - bottom.z;
        L = pal.twoColorsBound;
    } else {
        st = pal.zFillStep;
        // This is the first multiple of the step at or above the bottom. With st = 0.5, bottom 1.2
        // gives trunc(2.4) + 1 = 3, so L = 1.5. Bottom -1.2 gives trunc(-2.4) = -2, so L = -1.0.
        L = bottom.z <= 0 ? std::trunc(bottom.z / st) * st : (std::trunc(bottom.z / st) + 1) * st;
    }
    Point3 whole[3] = {V[0], V[1], V[2]};
    // A zero, negative or NaN step fails the first test. A span of 10 with a step of 1e-9 would
    // give 1e10 bands, which is over the limit. Either way one flat fill is drawn.
    if (!(st > 0) || (top.z - bottom.z) / st > MaxBandsPerTriangle) {
        fill(whole, 3, colourOf(pal, two ? mid.z : bandMiddle(mid.z, st)));
        return;
    }
    // If the first level lies outside the triangle's z range, the whole triangle falls in one
    // band.
    if (L < bottom.z || L > top.z) {
        fill(whole, 3, colourOf(pal, two ? mid.z : L - st / 2));
        return;
    }
    // The cut of the previous level becomes the lower edge of the next band.
    std::optional<Segment> prev;
    for (;;) {
        auto cut = cutTriangle(V[0], V[1], V[2], 0, 0, 1, -L);
        Point3 poly[5];
        int n = 0;
        if (!prev) {
            poly[n++] = bottom;
        } else {
            poly[n++] = prev->P;
            poly[n++] = prev->Q;
        }
        if (!cut) {
            poly[n++] = top;
            // With no cut, this band is the last one: it runs from the previous cut to the top
            // vertex. It takes in mid only if mid lies no lower than the band's lower level.
            if (mid.z >= L - st) poly[n++] = mid;
        } else {
            poly[n++] = cut->Q;
            poly[n++] = cut->P;
            if (two ? mid.z <= L : (L - st <= mid.z && mid.z <= L)) poly[n++] = mid;
            prev = cut;
        }
        n = removeRepeated(poly, n);
        if (n > 3) convexOrder(poly, n);
        fill(poly, n, colourOf(pal, L - st / 2));
        double next = L + st;
        // A step too small to change L at its size leaves next equal to L. Stopping there prevents
        // an endless loop.
        if (!cut || next == L) break;
        L = next;
    }
}

bool drawableField(const FieldView& v) {
    return v.CurPage.Field >= FirstField && v.CurPage.Field <= LastField;
}

} // namespace

// In the flat view, cells shallower than the layer are painted silver first. The rebuilt surface
// facets are then drawn over them, banded.
void Color3D(FieldView& v) {
    if (!drawableField(v)) return;
    const TFieldPage& pg = v.CurPage;
    // Water that does not reach the layer drawn shows silver, as in fast colour.
    if (!v.Case3D) {
        for (int i = pg.iFirst(); i <= pg.iLast(); ++i)
            for (int j = pg.jFirst(); j <= pg.jLast(); ++j)
                if (shallowerThanLayer(v.ws.model, pg, i, j))
                    v.canvas.Gr3DFillRectangle(i - 0.5, j - 0.5, i + 0.5, j + 0.5, pg.zB, Silver);
    }
    FacetSet& s = v.freshFacets();
    SetSurface(v, s);
    const Palette& pal = v.ws.display.palette(pg.Field);
    forEachFacet(v, s, [&](const Facet& f) { drawBands(v, s, f, pal); });
}

void Surface3D(FieldView& v) {
    if (!drawableField(v)) return;
    FacetSet& s = v.freshFacets();
    SetSurface(v, s);
    forEachFacet(v, s, [&](const Facet& f) {
        Point3 p[3] = {s.vertex(f.Angle[0]), s.vertex(f.Angle[1]), s.vertex(f.Angle[2])};
        // Triangles that face away are drawn in the shaded white and outlined in black.
        v.canvas.Gr3DPaintRgn(p, 3, f.Visible ? White : shade(White));
        for (int k = 0; k < 3; ++k) {
            const Point3 &a = p[k], &b = p[(k + 1) % 3];
            v.canvas.Gr3DDraw(a.x, a.y, a.z, b.x, b.y, b.z, Black);
        }
    });
}

void Columns3D(FieldView& v) {
    if (!drawableField(v)) return;
    FacetSet& s = v.freshFacets();
    SetColumns(v, s);
    forEachFacet(v, s, [&](const Facet& f) {
        if (!f.Visible) return; // faces turned away are hidden behind the column
        Point3 p[4];
        for (int k = 0; k < 4; ++k)
            p[k] = s.vertex(f.Angle[std::size_t(k)]);
        // The face colour is the one SetColumns took from the cell value.
        v.canvas.Gr3DPaintRgn(p, 4, f.Color);
        for (int k = 0; k < 4; ++k) {
            const Point3 &a = p[k], &b = p[(k + 1) % 4];
            v.canvas.Gr3DDraw(a.x, a.y, a.z, b.x, b.y, b.z, Black);
        }
    });
}

} // namespace quorlen
