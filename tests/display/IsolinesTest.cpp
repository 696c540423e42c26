#include "display/Isolines.h"

#include "display/DrawWorks.h"
#include "display/FieldView.h"
#include "display/PostscriptSaving.h"
#include "tests/display/DisplayTestSupport.h"
#include "tests/display/EpsReading.h"
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <gtest/gtest.h>
#include <list>

using namespace quorlen;

namespace {

// A square region of n x n water cells (land where `land` says) with a temperature field.
std::unique_ptr<Workspace> region(int n, const std::function<double(int, int)>& value,
                                  const std::function<bool(int, int)>& land = nullptr) {
    auto ws =
        test::makeWorkspace(n, n, 1, [&](int i, int j) { return land && land(i, j) ? 0 : 10; });
    test::fillField(*ws, fTemperature, [&](int i, int j, int) { return value(i, j); });
    test::resetPalettes(*ws);
    return ws;
}

// Runs the isolines work alone with a PostScript output and returns the drawn paths.
std::vector<test::EpsPath> drawIsolines(FieldView& v, const test::TempDir& dir) {
    v.setPaintBoxSize(400, 400);
    v.InitChild();
    v.InitDrawWork(false);
    v.AddDrawWork(wIsolines);
    const std::string eps = dir.file("isolines.eps");
    SaveAsPostscript(v, eps);
    return test::epsPaths(eps);
}

// The segments of one level as a pass of its own over the facets cuts them.
std::vector<Segment> segmentsOfLevel(FieldView& v, double level) {
    FacetSet s(v.projection());
    SetSurface(v, s);
    std::vector<Segment> out;
    forEachFacet(v, s, [&](const Facet& f) {
        if (auto cut = cutTriangle(s.vertex(f.Angle[0]), s.vertex(f.Angle[1]), s.vertex(f.Angle[2]),
                                   0, 0, 1, -level))
            out.push_back(*cut);
    });
    return out;
}

// Chaining by a search of the whole list from its front for every point added.
std::vector<std::vector<Point3>> chainQuadratic(const std::vector<Segment>& segments) {
    std::list<Segment> list(segments.rbegin(), segments.rend()); // newest first
    std::vector<std::vector<Point3>> lines;
    while (!list.empty()) {
        std::deque<Point3> chain{list.front().P, list.front().Q};
        list.pop_front();
        for (bool atHead : {true, false}) {
            for (;;) {
                const Point3 end = atHead ? chain.front() : chain.back();
                auto it = std::find_if(list.begin(), list.end(), [&](const Segment& s) {
                    return samePoint(s.P, end) || samePoint(s.Q, end);
                });
                if (it == list.end()) break;
                const Point3 next = samePoint(it->P, end) ? it->Q : it->P;
                atHead ? chain.push_front(next) : chain.push_back(next);
                list.erase(it);
            }
        }
        lines.emplace_back(chain.begin(), chain.end());
    }
    return lines;
}

bool closed(const test::EpsPath& p) {
    return p.points.size() > 2 && p.points.front() == p.points.back();
}

} // namespace

TEST(Isolines, LevelsOfAGroupInsideThePageRange) {
    struct Case {
        LineGroup g;
        double zB, zE;
        std::vector<double> levels;
    };
    for (const Case& c : {
             Case{{0, 35, 0.5, 0}, 7.2, 8.9, {7.5, 8, 8.5}},
             Case{{0, 35, 0.5, 0}, 7.5, 8.5, {8}},       // range ends are not drawn
             Case{{-2, 1, 1, 0}, -5, 5, {-2, -1, 0, 1}}, // last level included
             Case{{3, 1, 1, 0}, -5, 5, {}},              // first above last
             Case{{2, 9, -1, 0}, -5, 5, {2}},            // a step that does not advance
             Case{{0, 1e9, 1e-6, 0}, 5, 5.0000035, {5.000001, 5.000002, 5.000003}},
         }) {
        std::vector<double> got = isolineLevels(c.g, c.zB, c.zE);
        ASSERT_EQ(got.size(), c.levels.size()) << c.zB << ".." << c.zE;
        for (std::size_t k = 0; k < got.size(); ++k)
            EXPECT_NEAR(got[k], c.levels[k], 1e-9);
    }
}

TEST(Isolines, ChainingKeepsTheLinesAndOrderOfAFullSearch) {
    struct Case {
        const char* name;
        std::function<double(int, int)> value;
        std::function<bool(int, int)> land;
        std::vector<double> levels;
    };
    const Case cases[] = {
        {"waves",
         [](int i, int j) { return 10 + 4 * std::sin(i / 3.0) * std::cos(j / 4.0) + i / 10.0; },
         nullptr,
         {8, 9.5, 10, 11.25, 13}},
        // Whole-number values at whole-number levels: cuts through vertices and facets lying
        // in the level plane.
        {"terraces", [](int i, int j) { return double((i / 4 + j / 5) % 4); }, nullptr, {1, 2}},
        {"islands",
         [](int i, int j) { return std::hypot(i - 12.3, j - 9.8); },
         [](int i, int j) { return (i - 6) * (i - 6) + (j - 15) * (j - 15) < 9 || i == 20; },
         {3, 5, 7, 9.5, 12}},
    };
    for (const Case& c : cases) {
        auto ws = region(24, c.value, c.land);
        ws->display.lines(fTemperature) = {};
        for (double level : c.levels)
            ws->display.lines(fTemperature).push_back({level, level, 1, 0});
        NoProgress np;
        FieldView v(*ws, np);
        test::TempDir dir;
        const std::vector<test::EpsPath> drawn = drawIsolines(v, dir);

        std::size_t next = 0, total = 0;
        for (double level : c.levels) {
            const std::vector<Segment> segments = segmentsOfLevel(v, level);
            const auto lines = chainSegments(segments);
            const auto expected = chainQuadratic(segments);
            ASSERT_EQ(lines.size(), expected.size()) << c.name << " level " << level;
            for (std::size_t k = 0; k < lines.size(); ++k) {
                ASSERT_EQ(lines[k].size(), expected[k].size()) << c.name << " line " << k;
                for (std::size_t p = 0; p < lines[k].size(); ++p) {
                    EXPECT_EQ(lines[k][p].x, expected[k][p].x);
                    EXPECT_EQ(lines[k][p].y, expected[k][p].y);
                }
                // The drawing shows the same line, smoothed, in picture coordinates; lines
                // of one point (levels through a vertex) are not drawn.
                if (std::all_of(expected[k].begin(), expected[k].end(),
                                [&](const Point3& p) { return samePoint(p, expected[k].front()); }))
                    continue;
                std::vector<Point3> smooth = expected[k];
                smoothChain(smooth);
                ASSERT_LT(next, drawn.size());
                const test::EpsPath& path = drawn[next++];
                ASSERT_EQ(path.points.size(), smooth.size()) << c.name << " level " << level;
                for (std::size_t p = 0; p < smooth.size(); ++p) {
                    const Point3 q = v.projection().project(smooth[p]);
                    EXPECT_NEAR(path.points[p].first, q.x, 6e-4);
                    EXPECT_NEAR(path.points[p].second, q.z, 6e-4);
                }
            }
            total += lines.size();
        }
        EXPECT_EQ(next, drawn.size()) << c.name;
        EXPECT_GT(total, c.levels.size()) << c.name; // the fields do have lines to chain
    }
}

TEST(Isolines, RadialFieldGivesOneClosedCirclePerLevel) {
    // Distance from the centre of a 31 x 31 region: 0 at the centre, 21.2 in the corners.
    auto ws = region(31, [](int i, int j) { return std::hypot(i - 16, j - 16); });
    ws->display.lines(fTemperature) = {{0, 40, 2, 0}};
    NoProgress np;
    FieldView v(*ws, np);
    test::TempDir dir;
    const auto paths = drawIsolines(v, dir);
    std::map<int, std::vector<test::EpsPath>> byLevel;
    for (const auto& p : paths) {
        const auto [x, y] = p.points.front();

        byLevel[int(std::lround(std::hypot(x - 16, y - 16) / 2)) * 2].push_back(p);
    }
    EXPECT_EQ(byLevel.count(0), 0u); // the range's low end
    for (int level = 2; level <= 14; level += 2) {
        ASSERT_EQ(byLevel[level].size(), 1u) << level;
        const test::EpsPath& p = byLevel[level][0];
        EXPECT_TRUE(closed(p)) << level;
        for (auto [x, y] : p.points)
            EXPECT_NEAR(std::hypot(x - 16, y - 16), level, 0.4) << level;
    }
    // Circles larger than the region leave it as four arcs ending at the page edge.
    for (int level = 16; level <= 20; level += 2) {
        ASSERT_EQ(byLevel[level].size(), 4u) << level;
        for (const auto& p : byLevel[level]) {
            EXPECT_FALSE(closed(p));
            for (auto [x, y] : {p.points.front(), p.points.back()})
                EXPECT_TRUE(std::fabs(x - 0.5) < 1e-3 || std::fabs(x - 31.5) < 1e-3 ||
                            std::fabs(y - 0.5) < 1e-3 || std::fabs(y - 31.5) < 1e-3)
                    << level << ": " << x << "," << y;
        }
    }
}

TEST(Isolines, LinesEndAtTheCoastAndRangeEndsAreSkipped) {
    // Land west of column 16; the circles around (16, 16) become half circles whose ends
    // lie on the coast, the western edge of column 16.
    auto ws = region(
        31, [](int i, int j) { return std::hypot(i - 16, j - 16); },
        [](int i, int) { return i < 16; });
    ws->display.lines(fTemperature) = {{0, 40, 2, 0}};
    // A fixed page range 4..12: the levels 4 and 12 lie on its ends.
    NoProgress np;
    FieldView v(*ws, np);
    v.setPaintBoxSize(400, 400);
    v.InitChild();
    v.ReqPage.zB = 4;
    v.ReqPage.zE = 12;
    v.InitDrawWork(false);
    v.AddDrawWork(wIsolines);
    test::TempDir dir;
    SaveAsPostscript(v, dir.file("coast.eps"));
    const auto paths = test::epsPaths(dir.file("coast.eps"));
    ASSERT_EQ(paths.size(), 3u); // 6, 8 and 10
    for (std::size_t k = 0; k < paths.size(); ++k) {
        const auto& p = paths[k];
        EXPECT_FALSE(closed(p));
        for (auto [x, y] : {p.points.front(), p.points.back()}) {
            EXPECT_NEAR(x, 15.5, 1e-3);
            EXPECT_NEAR(std::fabs(y - 16), 6 + 2.0 * double(k), 0.4);
        }
    }
}
