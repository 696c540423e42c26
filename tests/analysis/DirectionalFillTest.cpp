// The line fill, the column fill and the 3 x 3 smoothing on hand-made lines, columns and
// layers whose outcome can be worked out on paper.
#include "analysis/DirectionalFill.h"

#include "analysis/TukeyFilter.h"

#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace quorlen {
namespace {

// Empty marker for every case. It lies below the -999.0 threshold handed to TukeyFilter, so the
// filter treats it as no value, and the line and column cases expect it to stay where nothing
// reaches.
constexpr float E = -999.9f;

// One lineFill case: Ri and Re count cells, as the gaps in the cases show. The vector in is filled
// in place and must then equal out.
struct LineCase {
    const char* what;
    int Ri, Re;
    std::vector<float> in, out;
};

TEST(LineFill, PlateausLinesAndExtrapolation) {
    // In the plateaus-of-1 case the ends 0 (index 0) and 8 (index 6) are each held for one cell,
    // to indices 1 and 5. The 4 cells left between them fit Ri 4, so the line climbs 8 over 4
    // steps, 2 a cell.
    const std::vector<LineCase> cases = {
        {"no known cell leaves the run alone", 5, 5, {E, E, E}, {E, E, E}},
        {"3 apart with Ri 5: a straight line", 5, 0, {1, E, E, 4}, {1, 2, 3, 4}},
        {"3 apart with Ri 0, Re 2: both take the second value", 0, 2, {1, E, E, 4}, {1, 4, 4, 4}},
        {"10 apart with Ri 1, Re 2: plateaus of 2, the middle stays empty",
         1,
         2,
         {1, E, E, E, E, E, E, E, E, E, 9},
         {1, 1, 1, E, E, E, E, E, 9, 9, 9}},
        {"plateaus of 1 joined by a line when the rest fits Ri",
         4,
         1,
         {0, E, E, E, E, E, 8},
         {0, 0, 2, 4, 6, 8, 8}},
        {"adjacent known cells are never overwritten (Ri 0)", 0, 3, {E, 1, 2, E}, {1, 1, 2, 2}},
        {"extrapolation reaches Re cells each way",
         0,
         2,
         {E, E, E, 5, E, E, E},
         {E, 5, 5, 5, 5, 5, E}},
        {"negative distances count as 0", -3, -3, {E, 1, E, E, 2, E}, {E, 1, E, E, 2, E}},
    };
    // One workspace serves all cases, so each lineFill call runs with whatever the previous case
    // left in it.
    std::vector<int> scratch;
    for (const LineCase& c : cases) {
        std::vector<float> v = c.in;
        lineFill(v, c.Ri, c.Re, scratch);
        EXPECT_EQ(v, c.out) << c.what;
    }
}

// VI and VE are depth distances compared with differences between the mid-depths in d.
struct ColumnCase {
    const char* what;
    double VI, VE;
    std::vector<double> d;      // mid-depths of layers 1..n (index 0 unused)
    std::vector<float> in, out; // layers 1..n (index 0 unused)
};

TEST(ColumnFill, HeldEndsAndLinesByLayerIndex) {
    // Mid-depths 5, 15, ..., 105 for layers 1..11. Layer 2 at 15 lies 10 below layer 1 and layer
    // 10 at 95 lies 10 above layer 11, so VE 10 holds each end exactly one layer.
    const std::vector<double> tenApart = {0, 5, 15, 25, 35, 45, 55, 65, 75, 85, 95, 105};
    // In the upward case, layer 3 at 25 reaches layer 2 at 15, which is 10 away, but not layer 1
    // at 5, which is 20 away. Layer 4 at 35 is held below it.
    const std::vector<ColumnCase> cases = {
        {"only the bottom layer known: unchanged",
         50,
         10,
         {0, 5, 15, 25},
         {0, E, E, 7},
         {0, E, E, 7}},
        {"40 m apart with VI 50: joined by layer index, held 10 m below",
         50,
         10,
         {0, 5, 15, 25, 35, 45, 55},
         {0, 10, E, E, E, 2, E},
         {0, 10, 8, 6, 4, 2, 2}},
        {"100 m apart with VE 10: each end held for 10 m, the rest empty",
         50,
         10,
         tenApart,
         {0, 1, E, E, E, E, E, E, E, E, E, 11},
         {0, 1, 1, E, E, E, E, E, E, E, 11, 11}},
        {"upward extrapolation stops beyond VE",
         50,
         10,
         {0, 5, 15, 25, 35},
         {0, E, E, 3, E},
         {0, E, 3, 3, 3}},
        {"unequal spacing: interpolation follows the index, not the depth",
         100,
         0,
         {0, 10, 20, 80},
         {0, 0, E, 3},
         {0, 0, 1.5f, 3}},
    };
    for (const ColumnCase& c : cases) {
        std::vector<float> v = c.in;
        // The layer count is the vector size minus the unused slot 0. columnFill reads d and
        // writes v from index 1.
        columnFill(v.data(), int(v.size()) - 1, c.d.data(), c.VI, c.VE);
        EXPECT_EQ(v, c.out) << c.what;
    }
}

// Fills indices 0..ni and 0..nj inclusive, so the border row and column are set too.
Field2D layer(int ni, int nj, float fill) {
    Field2D g;
    g.allocate(ni, nj);
    for (int i = 0; i <= ni; ++i)
        for (int j = 0; j <= nj; ++j)
            g(i, j) = fill;
    return g;
}

TEST(TukeyFilter, WeightsOfPresentNeighbours) {
    // Centre (2,2) = 1, a side neighbour (1,2) = 2, a diagonal one (3,3) = 3.
    Field2D g = layer(4, 4, E);
    g(2, 2) = 1;
    g(1, 2) = 2;
    g(3, 3) = 3;
    TukeyFilter(g, 1, 3, 1, 3, -999.0);
    // The centre keeps 0.28 plus 0.13 for each absent side neighbour and 0.05 for each absent
    // diagonal. With one of each present that gives 0.28 + 3*0.13 + 3*0.05 = 0.82.
    EXPECT_FLOAT_EQ(g(2, 2), float(0.82 * 1 + 0.13 * 2 + 0.05 * 3));
    EXPECT_FLOAT_EQ(g(1, 2), float(0.87 * 2 + 0.13 * 1)); // sees the centre unfiltered
    // The only present neighbour of (3,3) is (2,2), a diagonal, so it takes 0.05 and 0.95 stays on
    // the cell.
    EXPECT_FLOAT_EQ(g(3, 3), float(0.95 * 3 + 0.05 * 1));
    EXPECT_EQ(g(2, 1), E); // empty cells are neither changed nor used
}

TEST(TukeyFilter, LoneCellsAndTheRectangleEdge) {
    Field2D g = layer(5, 5, E);
    g(3, 3) = 7.25f; // all neighbours empty: weight 0.52 + 0.20 + 0.28 = 1
    g(1, 1) = 4;     // its neighbour (2, 1) lies outside the rectangle below
    g(2, 1) = 100;
    // Each call filters only its own rectangle, first row 1 alone and then rows 3..5. So (2,1) is
    // never filtered and never counts as a neighbour of (1,1), which keeps weight 1.
    TukeyFilter(g, 1, 1, 1, 5, -999.0);
    TukeyFilter(g, 3, 5, 1, 5, -999.0);
    EXPECT_FLOAT_EQ(g(3, 3), 7.25f);
    EXPECT_FLOAT_EQ(g(1, 1), 4);
    EXPECT_FLOAT_EQ(g(2, 1), 100); // outside both rectangles
}

TEST(TukeyFilter, KeepsAConstantLayer) {
    Field2D g = layer(6, 6, 12.5f);
    // The weights sum to 1 in every cell, edges included, so a constant layer comes back apart
    // from rounding in the double sums.
    TukeyFilter(g, 1, 6, 1, 6, -999.0);
    for (int i = 1; i <= 6; ++i)
        for (int j = 1; j <= 6; ++j)
            EXPECT_NEAR(g(i, j), 12.5f, 1e-5);
}

// The smoothing written out cell by cell with every bounds check, for comparing bits.
Field2D plainTukey(Field2D G, int i1, int i2, int j1, int j2, double e) {
    // G is taken by value, so every neighbour read sees the unfiltered values while results go to
    // out. Cells outside the rectangle keep their old values.
    Field2D out = G;
    auto usable = [&](int i, int j) {
        // The rectangle is tested before G is read, and && stops early, so neighbours off the
        // array are never read.
        return i >= i1 && i <= i2 && j >= j1 && j <= j2 && double(G(i, j)) > e;
    };
    for (int i = i1; i <= i2; ++i)
        for (int j = j1; j <= j2; ++j) {
            if (double(G(i, j)) <= e) continue;
            int nS = 0, nD = 0;
            double sumS = 0, sumD = 0;
            for (auto [di, dj] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}})
                if (usable(i + di, j + dj)) ++nS, sumS += double(G(i + di, j + dj));
            for (auto [di, dj] : {std::pair{-1, -1}, {-1, 1}, {1, -1}, {1, 1}})
                if (usable(i + di, j + dj)) ++nD, sumD += double(G(i + di, j + dj));
            // The sum is worked in double and rounded to float once, since the test compares bits.
            out(i, j) = float(((4 - nS) * 0.13 + (4 - nD) * 0.05 + 0.28) * double(G(i, j)) +
                              0.13 * sumS + 0.05 * sumD);
        }
    return out;
}

TEST(TukeyFilter, SameBitsAsThePlainCellByCellSmoothing) {
    // The fixed seed makes the layer, and any failure, the same on every run.
    std::mt19937 rng(7);
    Field2D g = layer(30, 22, E);
    for (int i = 0; i <= 30; ++i)
        for (int j = 0; j <= 22; ++j)
            if (rng() % 4 != 0) g(i, j) = float(int(rng() % 40000) - 20000) / 997.0f;
    // -0.0f differs in bits from 0.0f, so memcmp also demands the same sign of zero.
    g(5, 5) = -0.0f;
    struct Box {
        int i1, i2, j1, j2;
    };
    // The whole array, an inner rectangle, one row, one column, a single cell.
    for (Box b : {Box{0, 30, 0, 22}, Box{3, 17, 4, 20}, Box{8, 8, 0, 22}, Box{0, 30, 9, 9},
                  Box{12, 12, 12, 12}}) {
        Field2D got = g;
        TukeyFilter(got, b.i1, b.i2, b.j1, b.j2, -999.0);
        Field2D want = plainTukey(g, b.i1, b.i2, b.j1, b.j2, -999.0);
        // 31 * 23 floats span indices 0..30 by 0..22, the whole layer, so cells outside the box
        // must come out unchanged too.
        EXPECT_EQ(std::memcmp(got.data(), want.data(), 31 * 23 * sizeof(float)), 0)
            << b.i1 << ".." << b.i2 << " x " << b.j1 << ".." << b.j2;
    }
}

} // namespace
} // namespace quorlen
