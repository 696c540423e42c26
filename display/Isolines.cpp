// Cutting, chaining, smoothing and drawing isolines.
#include "display/Isolines.h"

#include "display/FieldView.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace quorlen {

namespace {

// More levels than this in one drawing cannot be told apart; a tiny step (a script may
// give 1e-9) is cut off there instead of running for hours.
constexpr std::size_t MaxLevels = 4096;

// Endpoints of the segments of one level in square cells of 1/1024, sorted by cell: a
// query looks at the one to four cells that points within 1e-5 of it can lie in.
class EndpointIndex {
  public:
    explicit EndpointIndex(const std::vector<Segment>& segs) : segs_(segs) {
        entries_.reserve(2 * segs.size());
        for (std::uint32_t s = 0; s < segs.size(); ++s) {
            entries_.push_back({cellOf(segs[s].P.x), cellOf(segs[s].P.y), 2 * s});
            entries_.push_back({cellOf(segs[s].Q.x), cellOf(segs[s].Q.y), 2 * s + 1});
        }
        std::sort(entries_.begin(), entries_.end(), byCell);
        removed_.assign(segs.size(), false);
    }

    void remove(std::uint32_t s) { removed_[s] = true; }
    bool removed(std::uint32_t s) const { return removed_[s]; }

    // The most recently cut segment left with an endpoint equal to p, or -1.
    std::int64_t latestAt(const Point3& p) const {
        std::int64_t best = -1;
        const std::int64_t x0 = cellOf(p.x - 1e-5), x1 = cellOf(p.x + 1e-5);
        const std::int64_t y0 = cellOf(p.y - 1e-5), y1 = cellOf(p.y + 1e-5);
        for (std::int64_t cx = x0; cx <= x1; ++cx) {
            auto it = std::lower_bound(entries_.begin(), entries_.end(), Entry{cx, y0, 0}, byCell);
            for (; it != entries_.end() && it->cx == cx && it->cy <= y1; ++it) {
                const std::uint32_t s = it->ref / 2;
                if (std::int64_t(s) <= best || removed_[s]) continue;
                if (samePoint(it->ref % 2 ? segs_[s].Q : segs_[s].P, p)) best = s;
            }
        }
        return best;
    }

  private:
    struct Entry {
        std::int64_t cx, cy;
        std::uint32_t ref; // 2 * segment + (0 for P, 1 for Q)
    };
    static bool byCell(const Entry& a, const Entry& b) {
        return a.cx != b.cx ? a.cx < b.cx : a.cy < b.cy;
    }
    static std::int64_t cellOf(double v) {
        return std::int64_t(std::floor(std::clamp(v * 1024, -1e15, 1e15)));
    }

    const std::vector<Segment>& segs_;
    std::vector<Entry> entries_;
    std::vector<bool> removed_;
};

struct Level {
    double value;
    Colour colour;
};

// The segments of every level, each level's in the order its facets are drawn (farthest
// first; of equal depth keys the later made first), as one pass over the facets per level
// would cut them. One pass serves all levels instead: each facet is cut only at the levels
// within its own value range, widened a hair so that the cut rule still decides the
// borderline cases; and only the facets that gave a segment are put in drawing order.
std::vector<std::vector<Segment>> cutFacets(FieldView& v, const FacetSet& s,
                                            const std::vector<Level>& levels) {
    std::vector<std::uint32_t> byValue(levels.size());
    for (std::uint32_t k = 0; k < byValue.size(); ++k)
        byValue[k] = k;
    std::stable_sort(byValue.begin(), byValue.end(), [&](std::uint32_t a, std::uint32_t b) {
        return levels[a].value < levels[b].value;
    });
    std::vector<double> sorted(levels.size());
    for (std::size_t k = 0; k < byValue.size(); ++k)
        sorted[k] = levels[byValue[k]].value;

    struct Cut {
        std::uint32_t facet;
        Segment segment;
    };
    std::vector<std::vector<Cut>> cuts(levels.size());
    constexpr std::uint32_t eventStride = 4096;
    for (std::uint32_t f = 0; f < s.size(); ++f) {
        if (f % eventStride == 0 && !v.keepGoing()) break;
        const Facet& facet = s.facet(f);
        const Point3 &a = s.vertex(facet.Angle[0]), &b = s.vertex(facet.Angle[1]),
                     &c = s.vertex(facet.Angle[2]);
        const double lo = std::min({a.z, b.z, c.z}), hi = std::max({a.z, b.z, c.z});
        const double slack = 1e-9 * (1 + std::fabs(lo) + std::fabs(hi));
        auto it = std::lower_bound(sorted.begin(), sorted.end(), lo - slack);
        for (; it != sorted.end() && *it <= hi + slack; ++it) {
            const std::uint32_t level = byValue[std::size_t(it - sorted.begin())];
            if (auto cut = cutTriangle(a, b, c, 0, 0, 1, -*it)) cuts[level].push_back({f, *cut});
        }
    }
    std::vector<std::vector<Segment>> segments(levels.size());
    for (std::size_t k = 0; k < levels.size(); ++k) {
        std::sort(cuts[k].begin(), cuts[k].end(), [&](const Cut& p, const Cut& q) {
            const double kp = s.facet(p.facet).Key, kq = s.facet(q.facet).Key;
            return kp != kq ? kp > kq : p.facet > q.facet;
        });
        segments[k].reserve(cuts[k].size());
        for (const Cut& c : cuts[k])
            segments[k].push_back(c.segment);
        cuts[k] = {};
    }
    return segments;
}

void smoothPass(std::vector<Point3>& c) {
    if (c.size() < 3) return;
    std::vector<Point3> out;
    out.reserve(2 * c.size());
    Point3 q = c[0];
    out.push_back(q);
    for (std::size_t k = 1; k + 1 < c.size(); ++k) {
        const Point3 r = c[k], s = c[k + 1];
        const Point3 n = {(0.33 * q.x + 0.34 * r.x) / 0.67, (0.33 * q.y + 0.34 * r.y) / 0.67,
                          (0.33 * q.z + 0.34 * r.z) / 0.67};
        q = {0.67 * r.x + 0.33 * s.x, 0.67 * r.y + 0.33 * s.y, 0.67 * r.z + 0.33 * s.z};
        out.push_back(n);
        out.push_back(q);
    }
    out.push_back(c.back());
    c.swap(out);
}

void drawChain(FieldView& v, const std::vector<Point3>& chain, Colour colour) {
    // A level through a vertex leaves segments of no length there, which become lines of
    // one point repeated: nothing to see, so nothing to write.
    if (std::all_of(chain.begin(), chain.end(),
                    [&](const Point3& p) { return samePoint(p, chain.front()); }))
        return;
    std::vector<double> X(chain.size()), Z(chain.size());
    QPoint from;
    for (std::size_t k = 0; k < chain.size(); ++k) {
        const Point3 p = v.projection().project(chain[k]);
        X[k] = p.x;
        Z[k] = p.z;
        const QPoint to = v.canvas.pixel(p);
        if (k > 0) v.GraphicPage.line(from.x(), from.y(), to.x(), to.y(), colour);
        from = to;
    }
    v.eps.polyline(X.data(), Z.data(), int(chain.size()));
}

} // namespace

std::vector<double> isolineLevels(const LineGroup& g, double zB, double zE) {
    std::vector<double> levels;
    auto take = [&](double level) {
        if (zB < level && level < zE) levels.push_back(level);
    };
    if (!(g.Step > 0)) {
        if (g.First <= g.Last) take(g.First);
        return levels;
    }
    // Levels are first + k step rather than a running sum, which drifts over long ranges;
    // only the k whose level can fall inside the page range are visited.
    // The visits are bounded too: a step below the resolution of the levels' magnitude
    // would leave the level standing still.
    const double kFrom = std::max(0.0, std::floor((zB - g.First) / g.Step) - 1);
    for (double k = kFrom; k < kFrom + double(MaxLevels) + 16; ++k) {
        const double level = g.First + k * g.Step;
        if (!(level <= g.Last) || level >= zE || levels.size() >= MaxLevels) break;
        take(level);
    }
    return levels;
}

std::vector<std::vector<Point3>> chainSegments(const std::vector<Segment>& segments) {
    std::vector<std::vector<Point3>> lines;
    EndpointIndex index(segments);
    std::vector<Point3> head, tail; // head holds the points before the first, nearest last
    for (std::int64_t front = std::int64_t(segments.size()) - 1; front >= 0; --front) {
        const auto first = std::uint32_t(front);
        if (index.removed(first)) continue;
        index.remove(first);
        head.clear();
        tail.assign({segments[first].P, segments[first].Q});
        // Grow at the head, then at the tail, by the other endpoint of the latest match.
        auto grow = [&](std::vector<Point3>& end, const Point3& start) {
            Point3 at = start;
            for (std::int64_t s; (s = index.latestAt(at)) >= 0;) {
                const Segment& g = segments[std::size_t(s)];
                index.remove(std::uint32_t(s));
                at = samePoint(g.P, at) ? g.Q : g.P;
                end.push_back(at);
            }
        };
        grow(head, tail.front());
        grow(tail, tail.back());
        std::vector<Point3> line(head.rbegin(), head.rend());
        line.insert(line.end(), tail.begin(), tail.end());
        lines.push_back(std::move(line));
    }
    return lines;
}

void smoothChain(std::vector<Point3>& chain) {
    smoothPass(chain);
    smoothPass(chain);
}

void Isolines(FieldView& v) {
    const TFieldPage& pg = v.CurPage;
    if (pg.Field < FirstField || pg.Field > LastField) return;
    std::vector<Level> levels;
    for (const LineGroup& g : v.ws.display.lines(pg.Field))
        for (double level : isolineLevels(g, pg.zB, pg.zE))
            if (levels.size() < MaxLevels) levels.push_back({level, g.colour});
    if (levels.empty()) return;

    FacetSet& s = v.freshFacets();
    SetSurface(v, s);
    std::vector<std::vector<Segment>> segments = cutFacets(v, s, levels);
    for (std::size_t k = 0; k < levels.size(); ++k) {
        for (std::vector<Point3>& line : chainSegments(segments[k])) {
            smoothChain(line);
            drawChain(v, line, levels[k].colour);
        }
        segments[k] = {};
    }
}

} // namespace quorlen
