// The engine run on small grids: what the cell-data file loads, how passes repeat their
// sweeps, what ends up outside the request area, the empty-cell questions, and that the
// passes give the same bits on one thread and on several.
#include "analysis/FillEngine.h"

#include "analysis/DirectionalFill.h"
#include "analysis/TukeyFilter.h"
#include "core/FileError.h"
#include "core/Format.h"
#include "core/Model.h"
#include "tests/analysis/GridFixture.h"
#include "tests/support/TestSupport.h"

#include <cstring>
#include <gtest/gtest.h>
#include <random>

namespace quorlen {
namespace {

using test::ScriptedMessages;
using test::TempDir;

struct Entry {
    int i, j, k;
    double v;
};

std::string cellData(RequestArea a, const std::vector<Entry>& es, int n = 1) {
    std::string s =
        fmtW(a.iB, 6) + fmtW(a.iE, 6) + fmtW(a.jB, 6) + fmtW(a.jE, 6) + fmtW(n, 6) + "\r\n";
    for (const Entry& e : es)
        s += fmtW(e.i, 6) + fmtW(e.j, 6) + fmtW(e.k, 6) + fmtWD(e.v, 15, 3) + "\r\n";
    return s;
}

const FillDistances Far{1e5, 1e5, 1e4, 1e4};

TEST(ReadCellData, EmptiesTheRegionAndSkipsLinesOffTheGrid) {
    Model m;
    test::makeGrid(m, 4, 3, 1000, {10}, [](int i, int) { return i == 4 ? 0.0 : 15.0; });
    Field3D F;
    F.allocate(m.layout);
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 3; ++j)
            for (int k = 1; k <= m.LayerCount(i, j) + 1; ++k)
                F(i, j, k) = 3;
    CellData d = {{2, 3, 1, 2},
                  {{2, 2, 2, 8.5f}, {2, 2, 3, 1}, {4, 1, 1, 1}, {9, 1, 1, 1}, {1, 1, 0, 1}}};
    EXPECT_EQ(ReadCellData(m, F, d), (RequestArea{2, 3, 1, 2}));
    EXPECT_EQ(F(2, 2, 2), 8.5f);
    EXPECT_EQ(F(2, 2, 3), MissingValue); // below the cell's layers
    EXPECT_EQ(F(1, 3, 1), MissingValue); // outside the area: emptied too
    EXPECT_EQ(F(4, 1, 1), MissingValue); // land keeps only its empty slot
    EXPECT_EQ(F.presence(), 0.0f);
}

TEST(ReadCellData, BadFilesStopWithTheirLine) {
    TempDir dir;
    struct Case {
        const char* content;
        int line; // 0: the file is missing
    } cases[] = {
        {nullptr, 0}, {"", 1}, {"  \r\n", 2}, {"1 2 3 4 1\r\n1 1 1 2.5\r\n1 x 1 2\r\n", 3}};
    for (const Case& c : cases) {
        std::string path = dir.file("ruvodata.txt");
        std::filesystem::remove(path);
        if (c.content) test::writeFile(path, c.content);
        try {
            readCellDataFile(path);
            ADD_FAILURE() << "no error for line " << c.line;
        } catch (const FileError& e) {
            EXPECT_EQ(e.line(), c.line);
        }
    }
    test::writeFile(dir.file("ok.txt"), "  1  2  3  4  5 extra\n 1 1 1 2.5 tail\r 2 2 1 -3\n");
    CellData d = readCellDataFile(dir.file("ok.txt"));
    EXPECT_EQ(d.area, (RequestArea{1, 2, 3, 4}));
    ASSERT_EQ(d.entries.size(), 2u);
    EXPECT_EQ(d.entries[1].value, -3.0f);
}

// Water in a U: along row 1, up column 3, back along row 3. Filling from (1,1) needs a
// second sweep whatever the direction order, and a third that finds nothing more.
TEST(FillPass, SweepsUntilNothingMoreFills) {
    Model m;
    test::makeGrid(m, 3, 3, 1000, {}, [](int i, int j) { return j == 2 && i < 3 ? 0.0 : 5.0; });
    CellData d{{1, 3, 1, 3}, {{1, 1, 1, 4.0f}}};
    for (int p = 1; p <= 6; ++p) {
        Field3D F;
        EXPECT_EQ(FillPass(m, F, d, Far, p), 3) << "pass " << p;
        for (auto [i, j] : {std::pair{3, 3}, {1, 3}, {3, 2}})
            EXPECT_EQ(F(i, j, 1), 4.0f) << "pass " << p << " cell " << i << "," << j;
    }
}

TEST(FillField, OnlyTheRequestAreaHoldsValues) {
    Model m;
    test::makeGrid(m, 6, 5, 1000, {10, 20}, [](int, int) { return 25.0; });
    for (int i = 1; i <= 6; ++i)
        for (int j = 1; j <= 5; ++j)
            for (int k = 1; k <= 4; ++k)
                m.Salinity(i, j, k) = 7;
    TempDir dir;
    // A block mean stored on a cell outside the area stays there, as reading left it.
    test::writeFile(dir.file("ruvodata.txt"),
                    cellData({2, 4, 2, 4}, {{3, 3, 1, 5.0}, {6, 1, 2, 8.0}}));
    ScriptedMessages msg;
    NoProgress progress;
    FillResult r = FillField(m, m.Salinity, dir.file("ruvodata.txt"), Far, msg, progress);
    EXPECT_EQ(r.emptyCells, 0);
    EXPECT_TRUE(msg.log.empty());
    for (int i = 1; i <= 6; ++i)
        for (int j = 1; j <= 5; ++j) {
            bool inside = i >= 2 && i <= 4 && j >= 2 && j <= 4;
            for (int k = 1; k <= 3; ++k)
                if (inside)
                    EXPECT_NEAR(m.Salinity(i, j, k), 5.0, 1e-5) << i << "," << j << "," << k;
                else if (i == 6 && j == 1 && k == 2)
                    EXPECT_EQ(m.Salinity(i, j, k), 8.0f);
                else
                    EXPECT_EQ(m.Salinity(i, j, k), MissingValue) << i << "," << j << "," << k;
            EXPECT_EQ(m.Salinity(i, j, 4), MissingValue);
        }
    EXPECT_TRUE(m.Salinity.holdsData());
}

// Areas that leave nothing of the region to fill: a request over another grid whose rows
// lie beyond this one's, an inverted rectangle, one wholly west of the grid. Nothing is
// filled or asked about, nothing outside the grid is touched, and the field is the cell
// data as read.
TEST(FillField, AnAreaOffTheGridIsNothingToFill) {
    Model m;
    test::makeGrid(m, 12, 10, 1852, {10, 20}, [](int i, int) { return i > 4 ? 30.0 : 0.0; });
    for (RequestArea a : {RequestArea{1, 12, 21, 36}, RequestArea{8, 3, 2, 9},
                          RequestArea{-9, -2, 1, 10}, RequestArea{5, 9, 6, 6}}) {
        const CellData d{a, {{6, 6, 1, 4.0f}, {7, 7, 2, 5.0f}, {40, 30, 1, 1.0f}}};
        Field3D F;
        ScriptedMessages msg;
        NoProgress progress;
        FillResult r = FillField(m, F, d, Far, msg, progress);
        const bool fills = a.iB <= a.iE && a.jB == 6; // only the last one holds (6, 6)
        EXPECT_EQ(r.area, a);
        EXPECT_EQ(r.emptyCells, 0);
        EXPECT_TRUE(msg.log.empty());
        EXPECT_NEAR(F(9, 6, 2), fills ? 4.0 : MissingValue, 1e-5);
        EXPECT_NEAR(F(6, 6, 1), 4.0, 1e-5); // smoothed among equals, or as read
        EXPECT_EQ(F(7, 7, 2), 5.0f);
        EXPECT_EQ(F(7, 7, 1), MissingValue);
        EXPECT_TRUE(F.holdsData());
        for (int p = 1; p <= 6; ++p) {
            Field3D G;
            EXPECT_GE(FillPass(m, G, d, Far, p), 1);
            EXPECT_EQ(G(7, 7, 2), 5.0f);
        }
    }
}

// Row 1: known water (1), land, a lone water cell (3), land, a two-cell run (5, 6) known
// at 5. The lone cell is never reached; cell 6 is. One layer, no columns to fill.
TEST(FillField, EmptyCellsAreAskedAboutUntilNoThenCounted) {
    Model m;
    test::makeGrid(m, 6, 1, 1000, {}, [](int i, int) { return i == 2 || i == 4 ? 0.0 : 5.0; });
    const CellData d{{1, 6, 1, 1}, {{1, 1, 1, 2.0f}, {5, 1, 1, 6.0f}}};
    ScriptedMessages msg;
    NoProgress progress;
    FillResult r = FillField(m, m.Temperature, d, Far, msg, progress);
    EXPECT_EQ(r.emptyCells, 1);
    EXPECT_EQ(m.Temperature(3, 1, 1), MissingValue);
    EXPECT_NEAR(m.Temperature(6, 1, 1), 6.0, 1e-5);
    ASSERT_EQ(msg.log.size(), 2u);
    EXPECT_EQ(msg.log[0].kind, "confirm");
    EXPECT_EQ(msg.log[0].text,
              "Cell (3,1,1) is empty. Would you like to receive such info for next empty cell?");
    EXPECT_EQ(msg.log[1].kind, "warning");
    EXPECT_EQ(msg.log[1].text, "There are 1 empty cells.");

    // Three layers, data only in layer 1 and no vertical reach: layers 2 and 3 of the five
    // water cells stay empty. Yes, then No: two questions; batch mode drops the warning.
    test::makeGrid(m, 6, 1, 1000, {10, 20}, [](int i, int) { return i == 2 ? 0.0 : 25.0; });
    ScriptedMessages asked;
    asked.answers = {Answer::Yes, Answer::No};
    r = FillField(m, m.Temperature, d, {1e5, 1e5, 0, 0}, asked, progress, {.BatchMode = true});
    EXPECT_EQ(r.emptyCells, 10);
    ASSERT_EQ(asked.log.size(), 2u);
    EXPECT_EQ(asked.log[0].text.substr(0, 14), "Cell (1,1,2) i");
    EXPECT_EQ(asked.log[1].text.substr(0, 14), "Cell (3,1,2) i");
}

// An irregular coast, uneven depths and scattered data: the six passes on one thread and
// on several must give the same field bit for bit.
// Columns of every depth with land scattered between them, and block means strewn over it
// (some off the area, some below the bottom).
void raggedGrid(Model& m, CellData& d) {
    test::makeGrid(m, 48, 40, 2000, {5, 10, 20, 30, 50, 75}, [](int i, int j) {
        double d = 3 + (i * 37 % 23) * 4.0 + (j * 11 % 7) * 6.0;
        bool land = (i * i + 2 * j) % 17 == 0 || (i > 20 && i < 24 && j < 30) || j == 40;
        return land ? 0.0 : d;
    });
    std::mt19937 rng(20261213);
    d = {{3, 45, 2, 38}, {}};
    for (int n = 0; n < 120; ++n)
        d.entries.push_back(
            {static_cast<long long>(rng() % 48 + 1), static_cast<long long>(rng() % 40 + 1),
             static_cast<long long>(rng() % 7 + 1), float(rng() % 100000) / 1000.0f});
}

// One pass done the plain way, on the field itself: every run and column in every sweep.
int plainPass(const Model& m, Field3D& F, const CellData& d, const FillDistances& dist, int p) {
    ReadCellData(m, F, d);
    const RequestArea a = d.area;
    const int Ri = int(roundHalfEven(dist.InterpolDistance / m.CellSize));
    const int Re = int(roundHalfEven(dist.ExtrapolDistance / m.CellSize));
    std::vector<double> mid(std::size_t(m.nLayers) + 1);
    for (int k = 1; k <= m.nLayers; ++k)
        mid[std::size_t(k)] = k < m.nLayers ? (double(m.LayerDepth[std::size_t(k) - 1]) +
                                               double(m.LayerDepth[std::size_t(k)])) /
                                                  2
                                            : double(m.LayerDepth[std::size_t(k) - 1]);
    std::vector<int> known;
    // Runs of water at layer k along a line: cell(t) for t in from..to.
    auto lines = [&](int k, int from, int to, auto cell) {
        std::vector<float*> run;
        auto close = [&] {
            if (run.size() >= 2) {
                std::vector<float> v;
                for (float* c : run)
                    v.push_back(*c);
                lineFill(v, Ri, Re, known);
                for (std::size_t x = 0; x < run.size(); ++x)
                    *run[x] = v[x];
            }
            run.clear();
        };
        for (int t = from; t <= to; ++t) {
            auto [i, j] = cell(t);
            if (m.LayerCount(i, j) >= k)
                run.push_back(&F(i, j, k));
            else
                close();
        }
        close();
    };
    const char* orders[] = {"IJK", "KIJ", "JKI", "JIK", "KJI", "IKJ"};
    long previous = 0;
    for (int sweeps = 1;; ++sweeps) {
        for (const char* o = orders[p - 1]; *o; ++o)
            for (int k = 1; k <= m.nLayers; ++k) {
                if (*o == 'I')
                    for (int j = a.jB; j <= a.jE; ++j)
                        lines(k, a.iB, a.iE, [j](int t) { return std::pair{t, j}; });
                if (*o == 'J')
                    for (int i = a.iB; i <= a.iE; ++i)
                        lines(k, a.jB, a.jE, [i](int t) { return std::pair{i, t}; });
                if (*o == 'K' && k == 1)
                    for (int i = a.iB; i <= a.iE; ++i)
                        for (int j = a.jB; j <= a.jE; ++j)
                            if (m.LayerCount(i, j) > 0)
                                columnFill(F.column(i, j), m.LayerCount(i, j), mid.data(),
                                           dist.VertInterpolDistance, dist.VertExtrapolDistance);
            }
        long count = 0;
        for (int i = a.iB; i <= a.iE; ++i)
            for (int j = a.jB; j <= a.jE; ++j)
                for (int k = 1; k <= m.LayerCount(i, j); ++k)
                    count += F(i, j, k) < -999.0f;
        if (count == previous || sweeps >= 501) return sweeps;
        previous = count;
    }
}

TEST(FillPass, EveryPassEqualsThePlainSweepsBitForBit) {
    Model m;
    CellData dense;
    raggedGrid(m, dense);
    // Few block means leave most lines and columns without one, which the first steps of a
    // pass skip.
    CellData sparse{dense.area, {dense.entries.begin(), dense.entries.begin() + 8}};
    for (const auto& [d, dist] : {std::pair{dense, FillDistances{15000, 9000, 30, 12}},
                                  std::pair{dense, FillDistances{4000, 2000, 8, 3}},
                                  std::pair{sparse, FillDistances{15000, 9000, 30, 12}}}) {
        for (int p = 1; p <= 6; ++p) {
            Field3D fast, plain;
            const int sweeps = FillPass(m, fast, d, dist, p);
            EXPECT_EQ(sweeps, plainPass(m, plain, d, dist, p)) << "pass " << p;
            EXPECT_GT(sweeps, 1) << "pass " << p;
            ASSERT_EQ(fast.size(), plain.size());
            EXPECT_EQ(
                std::memcmp(fast.column(0, 0), plain.column(0, 0), fast.size() * sizeof(float)), 0)
                << "pass " << p << ", Ri " << dist.InterpolDistance;
        }
    }
}

TEST(FillField, ParallelPassesEqualTheSerialRun) {
    Model m;
    CellData d;
    raggedGrid(m, d);
    const FillDistances dist{15000, 9000, 30, 12};
    NoProgress progress;
    auto run = [&](unsigned threads) {
        Field3D F;
        ScriptedMessages msg;
        FillField(m, F, d, dist, msg, progress, {.BatchMode = true, .threads = threads});
        return F;
    };
    Field3D serial = run(1);
    long filled = 0;
    for (int i = 3; i <= 45; ++i)
        for (int j = 2; j <= 38; ++j)
            for (int k = 1; k <= m.LayerCount(i, j); ++k)
                filled += serial(i, j, k) > -999.0f;
    EXPECT_GT(filled, 1000); // the test means something only when the passes did work
    for (unsigned threads : {2u, 6u}) {
        Field3D parallel = run(threads);
        ASSERT_EQ(parallel.size(), serial.size());
        EXPECT_EQ(std::memcmp(&parallel(3, 2, 0), &serial(3, 2, 0),
                              (serial.size() - m.layout->offset(3, 2)) * sizeof(float)),
                  0)
            << threads << " threads";
    }
}

// The field the engine must give, made the plain way on whole fields: the six passes, the
// mean of what they put in each cell that is not thin, and each layer smoothed over the area.
Field3D plainField(const Model& m, const CellData& d, const FillDistances& dist) {
    std::vector<Field3D> passes(6);
    for (int p = 1; p <= 6; ++p)
        FillPass(m, passes[std::size_t(p) - 1], d, dist, p);
    Field3D F;
    ReadCellData(m, F, d);
    const RequestArea a = clipToRegion(m, d.area);
    for (int k = 1; k <= m.nLayers; ++k) {
        Field2D g;
        g.allocate(m.iEnd, m.jEnd);
        for (int i = 0; i <= m.iEnd; ++i)
            for (int j = 0; j <= m.jEnd; ++j)
                g(i, j) = MissingValue;
        for (int i = a.iB; i <= a.iE; ++i)
            for (int j = a.jB; j <= a.jE; ++j) {
                if (m.LayerCount(i, j) < k || !(double(m.Thickness(i, j, k)) > 1e-6)) continue;
                float sum = 0;
                int n = 0;
                for (const Field3D& P : passes)
                    if (isKnown(P(i, j, k))) {
                        sum = float(double(sum) + double(P(i, j, k)));
                        ++n;
                    }
                if (n > 0) g(i, j) = float(double(sum) / double(n));
            }
        TukeyFilter(g, a.iB, a.iE, a.jB, a.jE, KnownThreshold);
        for (int i = a.iB; i <= a.iE; ++i)
            for (int j = a.jB; j <= a.jE; ++j)
                if (m.LayerCount(i, j) >= k) F(i, j, k) = g(i, j);
    }
    return F;
}

TEST(FillField, EqualsThePassesAveragedAndSmoothedThePlainWay) {
    Model m;
    CellData d;
    raggedGrid(m, d);
    NoProgress progress;
    for (const FillDistances& dist :
         {FillDistances{15000, 9000, 30, 12}, FillDistances{4000, 2000, 8, 3}}) {
        const Field3D plain = plainField(m, d, dist);
        for (unsigned threads : {1u, 2u}) {
            Field3D F;
            ScriptedMessages msg;
            FillField(m, F, d, dist, msg, progress, {.BatchMode = true, .threads = threads});
            int differ = 0, smoothed = 0;
            for (int i = 1; i <= m.iEnd; ++i)
                for (int j = 1; j <= m.jEnd; ++j)
                    for (int k = 1; k <= m.LayerCount(i, j); ++k) {
                        differ += std::memcmp(&F(i, j, k), &plain(i, j, k), sizeof(float)) != 0;
                        smoothed += isKnown(plain(i, j, k));
                    }
            EXPECT_EQ(differ, 0) << threads << " threads, Ri " << dist.InterpolDistance;
            EXPECT_GT(smoothed, 1000); // the comparison means something only over filled cells
        }
    }
}

TEST(FillField, AMissingFileLeavesTheFieldAlone) {
    Model m;
    test::makeGrid(m, 2, 2, 1000, {}, [](int, int) { return 5.0; });
    m.Salinity(1, 1, 1) = 9;
    ScriptedMessages msg;
    NoProgress progress;
    TempDir dir;
    EXPECT_THROW(FillField(m, m.Salinity, dir.file("ruvodata.txt"), Far, msg, progress), FileError);
    EXPECT_EQ(m.Salinity(1, 1, 1), 9.0f);
}

} // namespace
} // namespace quorlen
