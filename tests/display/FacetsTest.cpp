/*
 * Tests for building and ordering facets. In the grid tests, a workspace is made with the test
 * helpers, a FieldView page is opened, and a FacetSet is filled by SetSurface or SetColumns from
 * the view's projection. The tests then check facet counts, vertex positions, Visible flags, depth
 * order and keys. Other tests check cutTriangle on its own, how a stop request cuts both building
 * and forEachFacet short, and the pixel colours the "surface" and "columns" draw commands leave on
 * the page.
 */
#include "display/Facets.h"

#include "core/Palette.h"
#include "display/DrawCommands.h"
#include "display/FacetDrawing.h"
#include "display/FieldView.h"
#include "tests/display/DisplayTestSupport.h"

#include <gtest/gtest.h>

using namespace quorlen;

namespace {
// Visits facets by index from 0 to size() - 1 and adds 1 for each one the predicate accepts.
int countWith(const FacetSet& s, const std::function<bool(const Facet&)>& pred) {
    int n = 0;
    for (std::uint32_t f = 0; f < s.size(); ++f)
        n += pred(s.facet(f));
    return n;
}
// Angle holds vertex indices, and only the first n are used. x and y are compared exactly, with z
// ignored.
bool hasVertexAt(const FacetSet& s, const Facet& f, double x, double y) {
    for (int k = 0; k < f.n; ++k) {
        const Point3& p = s.vertex(f.Angle[std::size_t(k)]);
        if (p.x == x && p.y == y) return true;
    }
    return false;
}
// True when every vertex has whole-number x and y. In these grids those are the cell positions, so
// this picks the facets lying between four cells rather than aprons.
bool allCentres(const FacetSet& s, const Facet& f) {
    for (int k = 0; k < f.n; ++k) {
        const Point3& p = s.vertex(f.Angle[std::size_t(k)]);
        if (p.x != std::floor(p.x) || p.y != std::floor(p.y)) return false;
    }
    return true;
}
} // namespace

// The value function gives 20 only to cell (2,2) and 0 to its eight neighbours. Four facets are
// expected, and every one of them has a vertex at (2,2).
TEST(Facets, IsolatedCellGetsFourApronsAroundItsCentre) {
    auto ws =
        test::makeWorkspace(3, 3, 1, [](int i, int j) { return i == 2 && j == 2 ? 20.0 : 0.0; });
    test::fillField(*ws, fTemperature, [](int, int, int) { return 7; });
    NoProgress np;
    FieldView v(*ws, np);
    test::openPage(v, 100, 100);
    FacetSet s(v.projection());
    SetSurface(v, s);
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(countWith(s, [&](const Facet& f) { return hasVertexAt(s, f, 2, 2); }), 4);
}

// The diagonal BD joins (1,2) and (2,1). Case 1 has a+c = 3 and b+d = 3, a tie that goes to BD.
// Case 2 has a+c = 4 against b+d = 3, so the split is along AC and bd is 0. Case 3 has b+d = 5
// against a+c = 2, so the split is along BD.
TEST(Facets, SquareSplitsAlongTheDiagonalWithTheLargerSum) {
    struct Case {
        double a, b, c, d; // (1,1), (1,2), (2,2), (2,1)
        bool alongBD;
    };
    for (Case c : {Case{1, 2, 2, 1, true}, Case{1, 2, 3, 1, false}, Case{1, 3, 1, 2, true}}) {
        auto ws = test::makeWorkspace(2, 2, 1, [](int, int) { return 20.0; });
        test::fillField(*ws, fTemperature, [&](int i, int j, int) {
            // Row i == 1 gives a at j == 1, else b. Row i == 2 gives c at j == 2, else d.
            return i == 1 ? (j == 1 ? c.a : c.b) : (j == 2 ? c.c : c.d);
        });
        NoProgress np;
        FieldView v(*ws, np);
        test::openPage(v, 100, 100);
        FacetSet s(v.projection());
        SetSurface(v, s);
        // The square makes two triangles, and when it is split along BD both of them hold (1,2)
        // and (2,1).
        int squares = countWith(s, [&](const Facet& f) { return allCentres(s, f); });
        int bd = countWith(s, [&](const Facet& f) {
            return allCentres(s, f) && hasVertexAt(s, f, 1, 2) && hasVertexAt(s, f, 2, 1);
        });
        EXPECT_EQ(squares, 2);
        EXPECT_EQ(bd, c.alongBD ? 2 : 0) << c.a << c.b << c.c << c.d;
    }
}

TEST(Facets, DrawingOrderIsFarthestFirstAndLaterAmongEquals) {
    Projection3D flat; // identity: the depth of a vertex is its y
    FacetSet s(flat);
    auto tri = [&](double y) {
        s.addFacet({s.addVertex(0, y, 0), s.addVertex(1, y, 0), s.addVertex(0, y, 1)});
    };
    // These become facets 0 to 4 at depths 1, 3, 1, 2 and 3. The y = 3 pair comes first, with 4
    // before 1. Then comes 3 at y = 2, then 2 before 0 at y = 1.
    for (double y : {1.0, 3.0, 1.0, 2.0, 3.0})
        tri(y);
    EXPECT_EQ(s.drawingOrder(), (std::vector<std::uint32_t>{4, 1, 3, 2, 0}));
    // Facet 0 has three vertices at depth 1, so its key is 0.33 * 3 = 0.99.
    EXPECT_DOUBLE_EQ(s.facet(0).Key, 3 * 0.33); // a triangle's key is 0.33 of the sum
}

TEST(Facets, ColumnsShowTheirTopAndTwoSidesFromTheDefaultView) {
    auto ws = test::makeWorkspace(3, 3, 1, [](int, int) { return 20.0; });
    test::fillField(*ws, fTemperature, [](int i, int j, int) {
        // Only (2,2) and (1,1) get real values, so two columns of six facets give 12. The column
        // of (1,1) takes facets 0 to 5.
        return i == 2 && j == 2 ? 9 : i == 1 && j == 1 ? 0 : -999.9;
    });
    NoProgress np;
    FieldView v(*ws, np);
    test::openPage(v, 200, 200, true);
    FacetSet s(v.projection());
    SetColumns(v, s);
    ASSERT_EQ(s.size(), 12u);
    // The column of (2, 2): bottom, west, south, east, north, top. The view looks from the
    // south-west and from above; the bottom is wound like the top, so it counts as seen
    // too, but it lies under the others and is drawn first.
    std::vector<bool> visible;
    for (std::uint32_t f = 6; f < 12; ++f)
        visible.push_back(s.facet(f).Visible);
    EXPECT_EQ(visible, (std::vector<bool>{true, true, true, false, false, true}));
}

TEST(Facets, CuttingATriangleWithAPlane) {
    const Point3 V1{0, 0, 0}, V2{1, 0, 1}, V3{0, 1, 2};
    auto at = [](const Point3& p, double x, double y, double z) {
        return std::abs(p.x - x) < 1e-12 && std::abs(p.y - y) < 1e-12 && std::abs(p.z - z) < 1e-12;
    };
    // The coefficients give the plane 0x + 0y + 1z - 1 = 0, that is z = 1. V2 lies on it, and edge
    // V1-V3 crosses it halfway, at (0, 0.5, 1).
    auto s = cutTriangle(V1, V2, V3, 0, 0, 1, -1); // through the vertex V2
    ASSERT_TRUE(s);
    EXPECT_TRUE(at(s->P, 1, 0, 1));
    EXPECT_TRUE(at(s->Q, 0, 0.5, 1));
    // At z = 1.5, edge V1-V3 is cut at 0.75 of its length, giving (0, 0.75, 1.5). Edge V2-V3 is
    // cut at its middle, giving (0.5, 0.5, 1.5).
    s = cutTriangle(V1, V2, V3, 0, 0, 1, -1.5);
    ASSERT_TRUE(s);
    EXPECT_TRUE(at(s->P, 0, 0.75, 1.5));
    EXPECT_TRUE(at(s->Q, 0.5, 0.5, 1.5));
    // z = 3 lies above all three vertices, so there is no cut.
    EXPECT_FALSE(cutTriangle(V1, V2, V3, 0, 0, 1, -3));
    // A triangle lying in the plane gives its first edge.
    s = cutTriangle({0, 0, 4}, {1, 0, 4}, {0, 1, 4}, 0, 0, 1, -4);
    ASSERT_TRUE(s);
    EXPECT_TRUE(at(s->P, 0, 0, 4));
    EXPECT_TRUE(at(s->Q, 1, 0, 4));
}

TEST(Facets, StopDrawsOneMoreFacetAndDropsTheRest) {
    auto ws = test::makeWorkspace(20, 20, 1, [](int, int) { return 20.0; });
    test::StopAfter stop(1);
    FieldView v(*ws, stop);
    test::openPage(v, 100, 100);
    FacetSet s(v.projection());
    // The stop is seen while building, so the set is non-empty but smaller than the 400 cells.
    // Drawing it then passes exactly one facet.
    SetSurface(v, s); // Stop is seen while building: only a few rows are made
    EXPECT_TRUE(v.StopDrawing);
    EXPECT_GT(s.size(), 0u);
    EXPECT_LT(s.size(), 20u * 20u);
    int drawn = 0;
    forEachFacet(v, s, [&](const Facet&) { ++drawn; });
    EXPECT_EQ(drawn, 1);

    NoProgress np;
    FieldView full(*ws, np);
    test::openPage(full, 100, 100);
    FacetSet all(full.projection());
    SetSurface(full, all);
    // This set is built in full without a stop, and only the drawing view stops.
    test::StopAfter later(1);
    FieldView w(*ws, later);
    drawn = 0;
    forEachFacet(w, all, [&](const Facet&) { ++drawn; });
    EXPECT_EQ(drawn, 2); // Stop noticed at the first facet: that one and one more
}

TEST(Facets, SurfaceIsLightGreyWithBlackEdgesAndColumnsTakeTheirValueColour) {
    auto ws = test::makeWorkspace(4, 4, 1, [](int, int) { return 20.0; });
    test::fillField(*ws, fTemperature,
                    [](int i, int j, int) { return i == 1 && j == 1 ? 4.9 : 5; });
    Palette& p = ws->display.palette(fTemperature);
    p.min = 0;
    p.max = 10;
    NoProgress np;
    FieldView v(*ws, np);
    test::openView(v, 400, 400);
    runDrawCommand(v, *findDrawCommand("surface"));
    // A model point is projected, and its x and z pick the page pixel through iPixel and jPixel.
    auto pixelAt = [&](double x, double y, double z) {
        Point3 q = v.projection().project(x, y, z);
        return v.GraphicPage.image().pixel(v.CurPage.iPixel(q.x), v.CurPage.jPixel(q.z));
    };
    // (2.3, 2.3) lies inside a facet, away from its edges, while (2.0, 2.0) is a grid vertex.
    EXPECT_EQ(pixelAt(2.3, 2.3, 5), qRgb(237, 237, 237));
    EXPECT_EQ(pixelAt(2.0, 2.0, 5), qRgb(0, 0, 0)); // a vertex: edges meet there

    runDrawCommand(v, *findDrawCommand("columns"));
    // The column of a value-5 cell is drawn over the surface, and its top keeps the palette colour
    // of 5 with the range 0 to 10.
    EXPECT_EQ(pixelAt(2.1, 2.2, 5), test::qrgbOf(colourOf(p, 5))); // a top, unshaded
}
