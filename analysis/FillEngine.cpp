// FillPass and FillField. The passes share nothing but the read-only model, cell data and
// sweep plan, so they run on worker threads with private fields; their results are summed
// in pass order, which keeps the outcome independent of the thread count.
#include "analysis/FillEngine.h"

#include "analysis/DirectionalFill.h"
#include "analysis/TukeyFilter.h"
#include "core/Format.h"
#include "core/Model.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <limits>
#include <stdexcept>
#include <thread>
#include <vector>

namespace quorlen {

namespace {

constexpr int MaxSweeps = 501;
constexpr int nPasses = 6;
// Direction orders of the passes: 'I' along i, 'J' along j, 'K' down the columns.
constexpr std::array<const char*, nPasses> PassOrder = {"IJK", "KIJ", "JKI", "JIK", "KJI", "IKJ"};

// Distances in cells; far beyond any grid, yet safe to add to an index.
int cellsOf(double metres, double cellSize) {
    double c = roundHalfEven(metres / cellSize);
    if (!(c > 0)) return 0; // negative or not a number
    return int(std::min(c, 1e7));
}

// Where the fills work, worked out once per run of the engine: the flat indices of the
// cells of every run of two or more water cells for steps I and J, run after run in sweep
// order, and the wet columns for step K. A sweep then touches only water.
struct SweepPlan {
    struct Runs {
        std::vector<std::uint32_t> cells; // flat indices, run after run
        std::vector<std::size_t> runEnd;  // end of each run in `cells`
        std::vector<std::size_t> lineEnd; // end of each grid line's runs (all layers) in `runEnd`
    };
    struct Column {
        std::size_t offset;
        int n;
        int i, j;
    };
    Runs I, J;
    std::vector<Column> columns;     // i outer, j inner
    std::vector<std::size_t> rowEnd; // end of each i row in `columns`

    SweepPlan(const Model& m, const RequestArea& a) {
        // Four-byte indices halve the plan's memory traffic; a region this large would not
        // fit the six pass fields into memory anyway.
        if (m.layout->size() > std::numeric_limits<std::uint32_t>::max())
            throw std::runtime_error("The region is too large to interpolate");
        for (int i = a.iB; i <= a.iE; ++i) {
            for (int j = a.jB; j <= a.jE; ++j)
                if (int n = m.LayerCount(i, j); n > 0)
                    columns.push_back({m.layout->offset(i, j), n, i, j});
            rowEnd.push_back(columns.size());
        }
        std::size_t wet = 0;
        for (const Column& c : columns)
            wet += std::size_t(c.n);
        I.cells.reserve(wet);
        J.cells.reserve(wet);
        addRuns(m, I, a.jB, a.jE, a.iB, a.iE, [](int line, int t) { return std::pair{t, line}; });
        addRuns(m, J, a.iB, a.iE, a.jB, a.jE, [](int line, int t) { return std::pair{line, t}; });
    }

  private:
    // Runs of lines `lineFrom..lineTo` (outer) and their layers, positions `from..to`
    // along each line; cellAt(line, position) is the cell. Each line's water cells are
    // listed once, so the layers scan water only. Runs of one step never share a cell, so
    // their order does not change the result; taking all layers of a line together keeps
    // its columns in the cache.
    template <class CellAt>
    static void addRuns(const Model& m, Runs& r, int lineFrom, int lineTo, int from, int to,
                        CellAt cellAt) {
        struct Wet {
            int pos, n;
            std::size_t offset;
        };
        std::vector<Wet> wet;
        std::vector<std::size_t> lineStart{0};
        std::vector<int> deepest;
        for (int line = lineFrom; line <= lineTo; ++line) {
            int most = 0;
            for (int t = from; t <= to; ++t) {
                auto [i, j] = cellAt(line, t);
                if (int n = m.LayerCount(i, j); n > 0) {
                    wet.push_back({t, n, m.layout->offset(i, j)});
                    most = std::max(most, n);
                }
            }
            lineStart.push_back(wet.size());
            deepest.push_back(most);
        }
        for (std::size_t L = 0; L + 1 < lineStart.size(); ++L) {
            const std::size_t before = r.runEnd.size();
            for (int k = 1; k <= deepest[L]; ++k) {
                std::size_t s = 0, len = 0; // current run: wet[s .. s + len)
                auto close = [&] {
                    if (len >= 2) {
                        for (std::size_t w = s; w < s + len; ++w)
                            r.cells.push_back(std::uint32_t(wet[w].offset + std::size_t(k)));
                        r.runEnd.push_back(r.cells.size());
                    }
                    len = 0;
                };
                for (std::size_t w = lineStart[L]; w < lineStart[L + 1]; ++w) {
                    if (wet[w].n < k) {
                        close();
                        continue;
                    }
                    if (len > 0 && wet[w].pos != wet[w - 1].pos + 1) close();
                    if (len == 0) s = w;
                    ++len;
                }
                close();
            }
            if (r.runEnd.size() > before) r.lineEnd.push_back(r.runEnd.size());
        }
    }
};

struct Sweeper {
    const SweepPlan& plan;
    float* F; // the field's flat block
    int Ri, Re;
    double VI, VE;
    Progress* progress;
    std::vector<double> mid; // mid-depth of layer k
    std::vector<float> line;
    std::vector<int> known;

    void tick() {
        if (progress) progress->step();
    }

    // Filling only ever turns empty cells into known ones, so a run or column found full
    // stays full: later sweeps of the pass skip it.
    std::vector<char> fullI, fullJ, fullK;

    void lines(const SweepPlan::Runs& r, std::vector<char>& full) {
        std::size_t run = 0;
        for (std::size_t lineEnd : r.lineEnd) {
            for (; run < lineEnd; ++run) {
                if (full[run]) continue;
                const std::size_t c0 = run ? r.runEnd[run - 1] : 0, c1 = r.runEnd[run];
                line.clear();
                bool anyKnown = false, anyEmpty = false;
                for (std::size_t c = c0; c < c1; ++c) {
                    float v = F[r.cells[c]];
                    (isKnown(v) ? anyKnown : anyEmpty) = true;
                    line.push_back(v);
                }
                if (!anyEmpty) full[run] = 1;
                if (!anyKnown || !anyEmpty) continue; // nothing to spread, or nowhere to
                lineFill(line, Ri, Re, known);
                for (std::size_t c = c0; c < c1; ++c)
                    F[r.cells[c]] = line[c - c0];
            }
            tick();
        }
    }
    void stepI() { lines(plan.I, fullI); }
    void stepJ() { lines(plan.J, fullJ); }
    void stepK() {
        std::size_t c = 0;
        for (std::size_t rowEnd : plan.rowEnd) {
            for (; c < rowEnd; ++c)
                if (!fullK[c])
                    columnFill(F + plan.columns[c].offset, plan.columns[c].n, mid.data(), VI, VE);
            tick();
        }
    }
    long emptyCount() {
        long n = 0;
        for (std::size_t c = 0; c < plan.columns.size(); ++c) {
            if (fullK[c]) continue;
            const SweepPlan::Column& col = plan.columns[c];
            long e = 0;
            for (int k = 1; k <= col.n; ++k)
                if (double(F[col.offset + std::size_t(k)]) < double(KnownThreshold)) ++e;
            if (e == 0) fullK[c] = 1;
            n += e;
        }
        return n;
    }
};

std::vector<double> midDepths(const Model& m) {
    std::vector<double> d(std::size_t(m.nLayers) + 1, 0.0);
    auto LD = [&](int k) { return double(m.LayerDepth[std::size_t(k)]); };
    for (int k = 1; k <= m.nLayers; ++k)
        d[std::size_t(k)] = k < m.nLayers ? (LD(k - 1) + LD(k)) / 2 : LD(k - 1);
    return d;
}

void requireRegion(const Model& m) {
    if (!m.layout || !m.LayerCount.allocated() || m.CellSize <= 0)
        throw std::runtime_error("Region is not defined!");
}

} // namespace

RequestArea clipToRegion(const Model& m, RequestArea a) {
    a.iB = std::max(a.iB, m.iBegin);
    a.iE = std::min(a.iE, m.iEnd);
    a.jB = std::max(a.jB, m.jBegin);
    a.jE = std::min(a.jE, m.jEnd);
    return a;
}

namespace {

int runPass(const Model& m, const SweepPlan& plan, Field3D& F, const CellData& data,
            const FillDistances& dist, int p, Progress* progress) {
    // The plan's flat indices belong to the model's layout.
    if (F.layout() != m.layout.get()) F.allocate(m.layout);
    ReadCellData(m, F, data);
    // Offset (0, 0) is 0 in every layout: the column of cell (0, 0) is the block's start.
    Sweeper s{plan,
              F.column(0, 0),
              cellsOf(dist.InterpolDistance, m.CellSize),
              cellsOf(dist.ExtrapolDistance, m.CellSize),
              dist.VertInterpolDistance,
              dist.VertExtrapolDistance,
              progress,
              midDepths(m),
              {},
              {},
              std::vector<char>(plan.I.runEnd.size()),
              std::vector<char>(plan.J.runEnd.size()),
              std::vector<char>(plan.columns.size())};
    long previous = 0;
    int sweeps = 0;
    for (;;) {
        for (const char* o = PassOrder[std::size_t(p - 1)]; *o; ++o) {
            if (*o == 'I') s.stepI();
            if (*o == 'J') s.stepJ();
            if (*o == 'K') s.stepK();
        }
        ++sweeps;
        long count = s.emptyCount();
        if (count == previous || sweeps >= MaxSweeps) break;
        previous = count;
    }
    return sweeps;
}

} // namespace

int FillPass(const Model& m, Field3D& F, const CellData& data, const FillDistances& dist, int p,
             Progress* progress) {
    requireRegion(m);
    if (p < 1 || p > nPasses) throw std::invalid_argument("pass number out of 1..6");
    return runPass(m, SweepPlan(m, clipToRegion(m, data.area)), F, data, dist, p, progress);
}

FillResult FillField(const Model& m, Field3D& F, const std::string& cellDataPath,
                     const FillDistances& dist, Messages& msg, Progress& progress,
                     const FillOptions& options) {
    return FillField(m, F, readCellDataFile(cellDataPath), dist, msg, progress, options);
}

FillResult FillField(const Model& m, Field3D& F, const CellData& data, const FillDistances& dist,
                     Messages& msg, Progress& progress, const FillOptions& options) {
    requireRegion(m);
    const RequestArea a = clipToRegion(m, data.area);
    // An area that misses the region (a request made over another grid, say) has nothing
    // to fill: the field is the cell data as read.
    if (isEmptyArea(a)) {
        ReadCellData(m, F, data);
        return {data.area, 0};
    }

    // The six passes in rounds of one per thread, each thread keeping its field from round
    // to round; after every round the results are summed in single precision in pass order,
    // so the sums do not depend on how many threads ran.
    const SweepPlan plan(m, a);
    unsigned threads = options.threads;
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    threads = std::min<unsigned>(threads, nPasses);
    std::vector<Field3D> pass(threads);
    std::vector<std::exception_ptr> failures(threads);
    // F itself gathers the sums of the water cells of the area (its memory is usually in
    // use already), with a byte per cell counting the passes that filled it.
    if (!F.allocated() || F.layout() != m.layout.get()) F.allocate(m.layout);
    float* const sum = F.column(0, 0);
    for (const SweepPlan::Column& col : plan.columns)
        std::fill(sum + col.offset + 1, sum + col.offset + std::size_t(col.n) + 1, 0.0f);
    std::vector<std::uint8_t> count(m.layout->size(), 0);
    for (int first = 0; first < nPasses; first += int(threads)) {
        const unsigned inRound = std::min<unsigned>(threads, unsigned(nPasses - first));
        auto work = [&](unsigned t, Progress* pr) {
            try {
                runPass(m, plan, pass[t], data, dist, first + int(t) + 1, pr);
            } catch (...) {
                failures[t] = std::current_exception();
            }
        };
        {
            std::vector<std::jthread> workers;
            for (unsigned t = 1; t < inRound; ++t)
                workers.emplace_back(work, t, nullptr);
            work(0, &progress); // only the calling thread may let events run
        }
        for (auto& f : failures)
            if (f) std::rethrow_exception(f);
        for (unsigned t = 0; t < inRound; ++t) {
            const Field3D& r = pass[t];
            for (const SweepPlan::Column& col : plan.columns) {
                const float* v = r.column(0, 0) + col.offset;
                const float* th = m.Thickness.column(0, 0) + col.offset;
                float* sm = sum + col.offset;
                std::uint8_t* c = count.data() + col.offset;
                for (int k = 1; k <= col.n; ++k)
                    if (double(th[k]) > 1e-6 && isKnown(v[k])) {
                        sm[k] = float(double(sm[k]) + double(v[k]));
                        ++c[k];
                    }
            }
        }
    }
    pass.clear();

    // Outside the area the field is what reading the cell data leaves there: empty, but
    // for block means stored on cells outside the area. Inside it the layers below
    // overwrite the water; the slot below each cell's layers is empty.
    const auto inArea = [&](long long i, long long j) {
        return i >= a.iB && i <= a.iE && j >= a.jB && j <= a.jE;
    };
    for (int i = m.iBegin; i <= m.iEnd; ++i)
        for (int j = m.jBegin; j <= m.jEnd; ++j) {
            float* c = F.column(i, j);
            const int n = m.LayerCount(i, j);
            if (inArea(i, j))
                c[std::max(n, 0) + 1] = MissingValue;
            else
                std::fill(c + 1, c + std::max(n, 0) + 2, MissingValue);
        }
    for (const CellDataEntry& e : data.entries)
        if (!inArea(e.i, e.j) && onRegionLayer(m, e)) F(int(e.i), int(e.j), int(e.k)) = e.value;

    FillResult result{data.area, 0};
    bool keepAsking = true;
    Field2D buffer;
    buffer.allocate(m.iEnd, m.jEnd);
    const float* th = m.Thickness.column(0, 0);
    const float* sm = sum;
    const std::uint8_t* cn = count.data();
    for (int i = a.iB; i <= a.iE; ++i)
        std::fill(&buffer(i, a.jB), &buffer(i, a.jE) + 1, MissingValue);
    for (int k = 1; k <= m.nLayers; ++k) {
        // Only cells with a value take part in the smoothing, so it runs over the box
        // around them: the same result, without sweeping a mostly empty deep layer.
        RequestArea box{a.iE + 1, a.iB - 1, a.jE + 1, a.jB - 1};
        for (const SweepPlan::Column& col : plan.columns) {
            const std::size_t x = col.offset + std::size_t(k);
            if (col.n >= k && double(th[x]) > 1e-6 && cn[x] > 0) {
                buffer(col.i, col.j) = float(double(sm[x]) / double(cn[x]));
                box = {std::min(box.iB, col.i), std::max(box.iE, col.i), std::min(box.jB, col.j),
                       std::max(box.jE, col.j)};
            }
        }
        if (box.iB <= box.iE) TukeyFilter(buffer, box.iB, box.iE, box.jB, box.jE, KnownThreshold);
        for (const SweepPlan::Column& col : plan.columns) {
            if (col.n < k) continue;
            const float b = buffer(col.i, col.j);
            buffer(col.i, col.j) = MissingValue; // empty again for the next layer
            F(col.i, col.j, k) = b;
            if (double(b) >= double(KnownThreshold)) continue;
            ++result.emptyCells;
            if (keepAsking)
                keepAsking = msg.confirm("Cell (" + std::to_string(col.i) + "," +
                                             std::to_string(col.j) + "," + std::to_string(k) +
                                             ") is empty. Would you like to receive such "
                                             "info for next empty cell?",
                                         Answer::No) == Answer::Yes;
        }
    }
    F.presence() = 0;
    if (result.emptyCells > 0 && !options.BatchMode)
        msg.warning("There are " + std::to_string(result.emptyCells) + " empty cells.");
    return result;
}

} // namespace quorlen
