// FillPass and FillField. The passes share nothing but the read-only model, cell data and
// sweep plan, so they run on worker threads with private copies of the water; their
// results are summed in pass order, which keeps the outcome independent of the thread
// count.
#include "analysis/FillEngine.h"

#include "analysis/DirectionalFill.h"
#include "analysis/TukeyFilter.h"
#include "core/Format.h"
#include "core/LargeBuffer.h"
#include "core/Model.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <thread>
#include <vector>

namespace quorlen {

namespace {

// Runs job(t) on `threads` threads side by side, t = 0 being the calling thread, and
// rethrows the first failure after all have ended.
template <class Job> void sideBySide(unsigned threads, const Job& job) {
    std::vector<std::exception_ptr> failures(std::max(threads, 1u));
    auto run = [&](unsigned t) {
        try {
            job(t);
        } catch (...) {
            failures[t] = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> workers;
        for (unsigned t = 1; t < threads; ++t)
            workers.emplace_back(run, t);
        run(0);
    }
    for (auto& f : failures)
        if (f) std::rethrow_exception(f);
}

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

// Where the fills work, worked out once per run of the engine. The passes work on a
// compact copy of the area's water stored layer by layer: plane k holds the cells with a
// layer k, i outer and j inner. A run along j is then a stretch of one plane filled in
// place, a run along i stays inside one plane (a few hundred kilobytes even on a fine
// grid), and the columns read the planes front to back side by side. Order within a step
// does not matter: runs of one step never share a cell.
struct SweepPlan {
    struct Column {
        std::size_t offset;  // in the field's flat block
        std::uint32_t first; // of its layers in `at`
        int n;
        int i, j;
    };
    std::uint32_t wet = 0;
    LargeVector<Column> columns;         // i outer, j inner
    std::vector<std::size_t> rowEnd;     // end of each i row in `columns`
    LargeVector<std::uint32_t> at;       // cell of layer k of a column: at[first + k - 1]
    LargeVector<std::uint8_t> thick;     // per cell: Thickness > 1e-6
    LargeVector<std::uint32_t> columnOf; // per cell: its column
    // Plane k holds the cells [planeStart[k], planeStart[k + 1]), k = 1..deepest.
    std::vector<std::uint32_t> planeStart;
    // Step I: cells gathered run after run; runEnd ends each run in `cells`, lineEnd each
    // grid line's runs (all its layers) in `runEnd`.
    LargeVector<std::uint32_t> cells, runEndI, lineEndI;
    // Step J: runs as stretches [runJ[2r], runJ[2r + 1]) of the planes.
    LargeVector<std::uint32_t> runJ, lineEndJ;

    SweepPlan(const Model& m, const RequestArea& a, unsigned threads) : area(a) {
        if (m.layout->size() > std::numeric_limits<std::uint32_t>::max())
            throw std::runtime_error("The region is too large to interpolate");
        colOf.assign(std::size_t(a.iE - a.iB + 1) * std::size_t(nj()), -1);
        int deepest = 0;
        std::size_t layers = 0;
        columns.reserve(std::size_t(a.iE - a.iB + 1) * std::size_t(nj()));
        for (int i = a.iB; i <= a.iE; ++i) {
            for (int j = a.jB; j <= a.jE; ++j)
                if (int n = m.LayerCount(i, j); n > 0) {
                    colOf[index(i, j)] = std::int32_t(columns.size());
                    columns.push_back({m.layout->offset(i, j), std::uint32_t(layers), n, i, j});
                    layers += std::size_t(n);
                    deepest = std::max(deepest, n);
                }
            rowEnd.push_back(columns.size());
        }
        wet = std::uint32_t(layers);
        // Plane k starts after the cells of the planes above it.
        std::vector<std::uint32_t> next(std::size_t(deepest) + 1, 0);
        for (const Column& c : columns)
            ++next[std::size_t(c.n)];
        for (int k = deepest - 1; k >= 0; --k)
            next[std::size_t(k)] += next[std::size_t(k) + 1]; // columns with k or more layers
        std::uint32_t start = 0;
        for (int k = 1; k <= deepest; ++k) {
            const std::uint32_t size = next[std::size_t(k)];
            next[std::size_t(k)] = start;
            start += size;
        }
        planeStart.assign(next.begin(), next.end());
        planeStart.push_back(wet);
        at.resize(wet);
        thick.resize(wet);
        columnOf.resize(wet);
        const float* th = m.Thickness.column(0, 0);
        for (std::uint32_t ci = 0; ci < columns.size(); ++ci) {
            const Column& c = columns[ci];
            for (int k = 1; k <= c.n; ++k) {
                const std::uint32_t w = next[std::size_t(k)]++;
                at[c.first + std::uint32_t(k - 1)] = w;
                thick[w] = double(th[c.offset + std::size_t(k)]) > 1e-6;
                columnOf[w] = ci;
            }
        }

        // Runs of two or more water cells: all layers of a grid line together.
        struct Wet {
            int pos, n;
            std::uint32_t first;
        };
        auto runs = [&](int lineFrom, int lineTo, int from, int to, auto colAt, auto emit,
                        auto& lineEnd, auto& lineAt, auto count) {
            lineAt.assign(std::size_t(lineTo - lineFrom + 1), -1);
            std::vector<Wet> wetCols;
            for (int L = lineFrom; L <= lineTo; ++L) {
                wetCols.clear();
                int most = 0;
                for (int t = from; t <= to; ++t)
                    if (std::int32_t c = colAt(L, t); c >= 0) {
                        const Column& col = columns[std::size_t(c)];
                        wetCols.push_back({t, col.n, col.first});
                        most = std::max(most, col.n);
                    }
                const std::size_t before = count();
                for (int k = 1; k <= most; ++k) {
                    std::size_t s = 0, len = 0; // current run: wetCols[s .. s + len)
                    auto close = [&] {
                        if (len >= 2) emit(wetCols, s, len, k);
                        len = 0;
                    };
                    for (std::size_t w = 0; w < wetCols.size(); ++w) {
                        if (wetCols[w].n < k) {
                            close();
                            continue;
                        }
                        if (len > 0 && wetCols[w].pos != wetCols[w - 1].pos + 1) close();
                        if (len == 0) s = w;
                        ++len;
                    }
                    close();
                }
                if (count() > before) {
                    lineAt[std::size_t(L - lineFrom)] = std::int32_t(lineEnd.size());
                    lineEnd.push_back(std::uint32_t(count()));
                }
            }
        };
        auto cellOf = [&](const std::vector<Wet>& wc, std::size_t w, int k) {
            return at[wc[w].first + std::uint32_t(k - 1)];
        };
        auto listI = [&] {
            cells.reserve(wet);
            runs(
                a.jB, a.jE, a.iB, a.iE, [&](int line, int t) { return colOf[index(t, line)]; },
                [&](const std::vector<Wet>& wc, std::size_t s, std::size_t len, int k) {
                    for (std::size_t w = s; w < s + len; ++w)
                        cells.push_back(cellOf(wc, w, k));
                    runEndI.push_back(std::uint32_t(cells.size()));
                },
                lineEndI, lineAtJ, [&] { return runEndI.size(); });
        };
        auto listJ = [&] {
            runs(
                a.iB, a.iE, a.jB, a.jE, [&](int line, int t) { return colOf[index(line, t)]; },
                [&](const std::vector<Wet>& wc, std::size_t s, std::size_t len, int k) {
                    runJ.push_back(cellOf(wc, s, k));
                    runJ.push_back(cellOf(wc, s + len - 1, k) + 1);
                },
                lineEndJ, lineAtI, [&] { return runJ.size() / 2; });
        };
        // The runs along i and those along j are listed side by side when there are threads.
        sideBySide(std::min(threads, 2u), [&](unsigned t) {
            if (t == 1) return listJ();
            listI();
            if (threads < 2) listJ();
        });
    }

    int deepest() const { return int(planeStart.size()) - 2; }
    // The cell of layer k of (i, j) in the area; the column must have that layer.
    std::uint32_t cellAt(int i, int j, int k) const {
        return at[columns[std::size_t(colOf[index(i, j)])].first + std::uint32_t(k - 1)];
    }
    bool inArea(long long i, long long j) const {
        return i >= area.iB && i <= area.iE && j >= area.jB && j <= area.jE;
    }
    // The entry of lineEndI for grid row j, and of lineEndJ for grid column i, of the area;
    // -1 for a line without runs.
    std::int32_t lineOfRow(int j) const { return lineAtJ[std::size_t(j - area.jB)]; }
    std::int32_t lineOfColumn(int i) const { return lineAtI[std::size_t(i - area.iB)]; }
    const RequestArea& bounds() const { return area; }

  private:
    RequestArea area;
    LargeVector<std::int32_t> colOf;            // column of each cell of the area, -1 for land
    std::vector<std::int32_t> lineAtJ, lineAtI; // see lineOfRow and lineOfColumn
    int nj() const { return area.jE - area.jB + 1; }
    std::size_t index(int i, int j) const {
        return std::size_t(i - area.iB) * std::size_t(nj()) + std::size_t(j - area.jB);
    }
};

// Cells of a run: how many are known, and how many lie below the known threshold (the
// ones a pass counts as empty; not quite all that are not known).
// Four-byte counts: the plan's cells are numbered in four bytes, and the loop vectorises
// better.
struct Tally {
    std::uint32_t known = 0, below = 0;
};
Tally tally(const float* v, std::size_t n) {
    Tally t;
    for (std::size_t x = 0; x < n; ++x) {
        t.known += v[x] > KnownThreshold; // as isKnown, in single precision
        t.below += v[x] < KnownThreshold;
    }
    return t;
}

struct Sweeper {
    const SweepPlan& plan;
    float* V; // the pass's cells, as the plan orders them
    int Ri, Re;
    double VI, VE;
    Progress* progress;
    std::vector<double> mid; // mid-depth of layer k
    // Filling only ever turns empty cells into known ones, so a run or column found full
    // stays full: later sweeps of the pass skip it.
    std::vector<char> fullI, fullJ, fullK;
    // For the same reason a column's cells stay as they are as long as its count of known
    // cells does: settledK holds the count at which its fill last changed nothing, and
    // while the count is still that, filling it again would change nothing either.
    std::vector<std::uint32_t> settledK;
    long below = 0; // cells of the pass below the known threshold, kept up to date
    std::vector<float> line;
    std::vector<int> known;

    void tick() {
        if (progress) progress->step();
    }

    // A step given `only` visits only the lines (the columns, for K) marked in it: in the
    // others no cell is known, and the step would leave them as they are.
    void stepI(const std::vector<char>* only = nullptr) {
        std::size_t run = 0;
        for (std::size_t L = 0; L < plan.lineEndI.size(); ++L) {
            const std::uint32_t lineEnd = plan.lineEndI[L];
            if (only && !(*only)[L]) run = lineEnd;
            for (; run < lineEnd; ++run) {
                if (fullI[run]) continue;
                const std::size_t c0 = run ? plan.runEndI[run - 1] : 0, c1 = plan.runEndI[run];
                const std::uint32_t* cells = plan.cells.data() + c0;
                const std::size_t n = c1 - c0;
                line.resize(n);
                for (std::size_t c = 0; c < n; ++c)
                    line[c] = V[cells[c]];
                const Tally t = tally(line.data(), n);
                if (t.known == n) fullI[run] = 1;
                if (t.known == 0 || t.known == n) continue; // nothing to spread, or nowhere to
                lineFill(line, Ri, Re, known);
                for (std::size_t c = 0; c < n; ++c)
                    V[cells[c]] = line[c];
                below += long(tally(line.data(), n).below) - long(t.below);
            }
            tick();
        }
    }
    void stepJ(const std::vector<char>* only = nullptr) {
        std::size_t run = 0;
        for (std::size_t L = 0; L < plan.lineEndJ.size(); ++L) {
            const std::uint32_t lineEnd = plan.lineEndJ[L];
            if (only && !(*only)[L]) run = lineEnd;
            for (; run < lineEnd; ++run) {
                if (fullJ[run]) continue;
                std::span<float> v(V + plan.runJ[2 * run], V + plan.runJ[2 * run + 1]);
                const Tally t = tally(v.data(), v.size());
                if (t.known == v.size()) fullJ[run] = 1;
                if (t.known == 0 || t.known == v.size()) continue;
                lineFill(v, Ri, Re, known);
                below += long(tally(v.data(), v.size()).below) - long(t.below);
            }
            tick();
        }
    }
    // Also marks the columns it finds full; the sweeps of the other directions leave the
    // rest to the next time round.
    void stepK(const std::vector<char>* only = nullptr) {
        std::size_t c = 0;
        for (std::size_t rowEnd : plan.rowEnd) {
            for (; c < rowEnd; ++c) {
                if (fullK[c] || (only && !(*only)[c])) continue;
                const SweepPlan::Column& col = plan.columns[c];
                const std::uint32_t* at = plan.at.data() + col.first;
                const auto n = std::size_t(col.n);
                // The column fill counts layers from 1.
                line.resize(n + 1);
                for (std::size_t k = 0; k < n; ++k)
                    line[k + 1] = V[at[k]];
                const Tally t = tally(line.data() + 1, n);
                if (t.known == n) fullK[c] = 1;
                if (t.known == 0 || t.known == n || t.known == settledK[c]) continue;
                columnFill(line.data(), col.n, mid.data(), VI, VE);
                const Tally after = tally(line.data() + 1, n);
                if (after.known == t.known) { // every fill turns an empty cell into a known one
                    settledK[c] = t.known;
                    continue;
                }
                for (std::size_t k = 0; k < n; ++k)
                    V[at[k]] = line[k + 1];
                below += long(after.below) - long(t.below);
                if (after.known == n) fullK[c] = 1;
            }
            tick();
        }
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

// One pass over the plan's cells V, loaded from the cell data as ReadCellData loads a
// field. Returns the number of sweeps made.
int runPass(const Model& m, const SweepPlan& plan, LargeVector<float>& V, const CellData& data,
            const FillDistances& dist, int p, Progress* progress) {
    V.assign(plan.wet, MissingValue);
    const RequestArea& a = plan.bounds();
    // The grid rows, grid columns and water columns that hold a block mean.
    std::vector<char> rowHolds(std::size_t(a.jE - a.jB + 1)),
        columnHolds(std::size_t(a.iE - a.iB + 1)), waterHolds(plan.columns.size());
    for (const CellDataEntry& e : data.entries)
        if (plan.inArea(e.i, e.j) && onRegionLayer(m, e)) {
            const std::uint32_t w = plan.cellAt(int(e.i), int(e.j), int(e.k));
            V[w] = e.value;
            rowHolds[std::size_t(e.j - a.jB)] = columnHolds[std::size_t(e.i - a.iB)] = 1;
            waterHolds[plan.columnOf[w]] = 1;
        }
    // Before the first step only the block means can be known, so that step need only visit
    // the lines (or water columns) holding one. After it the known cells all lie on the
    // lines it visited, so the second step need only visit the lines or columns crossing
    // them: where the first step went along i, the water columns of the rows holding a block
    // mean, and so on. (Along j after along i, or the other way round, that is every line.)
    const auto lines = [&](char step, const std::vector<char>& holds) {
        std::vector<char> only(step == 'I' ? plan.lineEndI.size() : plan.lineEndJ.size());
        for (std::size_t x = 0; x < holds.size(); ++x) {
            const std::int32_t L =
                step == 'I' ? plan.lineOfRow(a.jB + int(x)) : plan.lineOfColumn(a.iB + int(x));
            if (holds[x] && L >= 0) only[std::size_t(L)] = 1;
        }
        return only;
    };
    const auto waterColumns = [&](auto holds) {
        std::vector<char> only(plan.columns.size());
        for (std::size_t c = 0; c < only.size(); ++c)
            only[c] = holds(plan.columns[c]);
        return only;
    };
    const auto onlyFor = [&](char step, char before) -> std::optional<std::vector<char>> {
        if (step == 'I' && before != 'J') return lines('I', rowHolds);
        if (step == 'J' && before != 'I') return lines('J', columnHolds);
        if (step != 'K') return std::nullopt;
        if (before == 'I')
            return waterColumns(
                [&](const SweepPlan::Column& c) { return rowHolds[std::size_t(c.j - a.jB)]; });
        if (before == 'J')
            return waterColumns(
                [&](const SweepPlan::Column& c) { return columnHolds[std::size_t(c.i - a.iB)]; });
        return waterHolds;
    };
    const char* const order = PassOrder[std::size_t(p - 1)];
    const std::optional<std::vector<char>> firstOnly = onlyFor(order[0], 0),
                                           secondOnly = onlyFor(order[1], order[0]);
    Sweeper s{plan,
              V.data(),
              cellsOf(dist.InterpolDistance, m.CellSize),
              cellsOf(dist.ExtrapolDistance, m.CellSize),
              dist.VertInterpolDistance,
              dist.VertExtrapolDistance,
              progress,
              midDepths(m),
              std::vector<char>(plan.runEndI.size()),
              std::vector<char>(plan.runJ.size() / 2),
              std::vector<char>(plan.columns.size()),
              std::vector<std::uint32_t>(plan.columns.size(), 0),
              0,
              {},
              {}};
    s.below = long(tally(V.data(), V.size()).below);
    long previous = 0;
    int sweeps = 0;
    for (;;) {
        for (const char* o = order; *o; ++o) {
            const std::optional<std::vector<char>>& restricted =
                o == order ? firstOnly : secondOnly;
            const std::vector<char>* only =
                sweeps == 0 && o - order < 2 && restricted ? &*restricted : nullptr;
            if (*o == 'I') s.stepI(only);
            if (*o == 'J') s.stepJ(only);
            if (*o == 'K') s.stepK(only);
        }
        ++sweeps;
        const long count = s.below;
        if (count == previous || sweeps >= MaxSweeps) break;
        previous = count;
    }
    return sweeps;
}

// What the engine leaves in a cell it could not fill is below this.
bool isFilled(float v) {
    return double(v) >= double(KnownThreshold);
}

} // namespace

int FillPass(const Model& m, Field3D& F, const CellData& data, const FillDistances& dist, int p,
             Progress* progress) {
    requireRegion(m);
    if (p < 1 || p > nPasses) throw std::invalid_argument("pass number out of 1..6");
    if (F.layout() != m.layout.get()) F.allocate(m.layout);
    ReadCellData(m, F, data);
    const RequestArea a = clipToRegion(m, data.area);
    if (isEmptyArea(a)) return 1; // one sweep over no cells fills nothing
    const SweepPlan plan(m, a, 1);
    LargeVector<float> V;
    const int sweeps = runPass(m, plan, V, data, dist, p, progress);
    float* f = F.column(0, 0);
    for (const SweepPlan::Column& col : plan.columns)
        for (int k = 1; k <= col.n; ++k)
            f[col.offset + std::size_t(k)] = V[plan.at[col.first + std::uint32_t(k - 1)]];
    return sweeps;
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

    // The threads take the six passes one after another as they come free, each pass into
    // a copy of the water of its own. A finished pass is added to the sums once the
    // passes before it are, so the sums are made in pass order whatever the number of
    // threads, and its copy goes back to the pool: two threads seldom need more than three
    // copies, which keeps the memory a run touches small.
    unsigned threads = options.threads;
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    threads = std::min<unsigned>(threads, nPasses);
    const SweepPlan plan(m, a, threads);
    // Per cell of the plan: the sum of the passes' values and how many passes filled it.
    LargeVector<float> sum(plan.wet, 0.0f);
    LargeVector<std::uint8_t> count(plan.wet, 0);
    auto add = [&](const LargeVector<float>& v) {
        for (std::uint32_t w = 0; w < plan.wet; ++w)
            if (plan.thick[w] && isKnown(v[w])) {
                sum[w] = float(double(sum[w]) + double(v[w]));
                ++count[w];
            }
    };
    {
        std::mutex lock;
        int next = 0, nextToAdd = 0;
        bool adding = false;
        std::vector<std::unique_ptr<LargeVector<float>>> pool, done(nPasses);
        // A pass that fails ends its thread; the passes after it are not added.
        sideBySide(threads, [&](unsigned t) {
            std::unique_lock<std::mutex> held(lock);
            while (next < nPasses) {
                const int p = next++;
                std::unique_ptr<LargeVector<float>> V;
                if (pool.empty()) {
                    V = std::make_unique<LargeVector<float>>();
                } else {
                    V = std::move(pool.back());
                    pool.pop_back();
                }
                held.unlock();
                // Only the calling thread may let events run.
                runPass(m, plan, *V, data, dist, p + 1, t == 0 ? &progress : nullptr);
                held.lock();
                done[std::size_t(p)] = std::move(V);
                if (adding) continue; // the thread adding will come to it
                adding = true;
                while (nextToAdd < nPasses && done[std::size_t(nextToAdd)]) {
                    std::unique_ptr<LargeVector<float>> d = std::move(done[std::size_t(nextToAdd)]);
                    held.unlock();
                    add(*d);
                    held.lock();
                    pool.push_back(std::move(d));
                    ++nextToAdd;
                }
                adding = false;
            }
        });
    }
    if (!F.allocated() || F.layout() != m.layout.get()) F.allocate(m.layout);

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

    // The threads take the layers as they come free, each averaging and smoothing in a
    // scratch layer of its own; then every empty cell is offered in turn, layer by layer.
    // The scratch layer is the area with a border of missing cells, so that every cell has
    // its eight neighbours; the smoothing visits only the plane's cells, as the cells
    // without a value are left as they are.
    std::atomic<int> nextLayer{1};
    const int layers = plan.deepest();
    std::vector<long> empty(std::size_t(layers) + 1, 0);
    const auto layerThreads = std::min<unsigned>(threads, unsigned(std::max(layers, 1)));
    const long rowLength = long(a.jE - a.jB) + 3;
    const auto scratchCell = [&](const SweepPlan::Column& col) {
        return std::size_t(long(col.i - a.iB + 1) * rowLength + long(col.j - a.jB + 1));
    };
    sideBySide(layerThreads, [&](unsigned) {
        LargeVector<float> scratch(std::size_t(a.iE - a.iB + 3) * std::size_t(rowLength),
                                   MissingValue);
        float* const f = F.column(0, 0);
        for (int k; (k = nextLayer++) <= layers;) {
            const std::uint32_t w0 = plan.planeStart[std::size_t(k)],
                                w1 = plan.planeStart[std::size_t(k) + 1];
            for (std::uint32_t w = w0; w < w1; ++w)
                if (plan.thick[w] && count[w] > 0)
                    scratch[scratchCell(plan.columns[plan.columnOf[w]])] =
                        float(double(sum[w]) / double(count[w]));
            long e = 0;
            for (std::uint32_t w = w0; w < w1; ++w) {
                const SweepPlan::Column& col = plan.columns[plan.columnOf[w]];
                const float* at = scratch.data() + scratchCell(col);
                const float b =
                    double(*at) <= double(KnownThreshold)
                        ? *at
                        : tukeyValue(at - rowLength, at, at + rowLength, 0, KnownThreshold);
                f[col.offset + std::size_t(k)] = b;
                e += !isFilled(b);
            }
            for (std::uint32_t w = w0; w < w1; ++w) // empty again for the next layer
                scratch[scratchCell(plan.columns[plan.columnOf[w]])] = MissingValue;
            empty[std::size_t(k)] = e;
        }
    });

    FillResult result{data.area, 0};
    for (long e : empty)
        result.emptyCells += e;
    bool keepAsking = true;
    for (int k = 1; k <= layers && keepAsking; ++k)
        for (std::uint32_t w = plan.planeStart[std::size_t(k)];
             w < plan.planeStart[std::size_t(k) + 1] && empty[std::size_t(k)] > 0 && keepAsking;
             ++w) {
            const SweepPlan::Column& col = plan.columns[plan.columnOf[w]];
            if (isFilled(F.column(0, 0)[col.offset + std::size_t(k)])) continue;
            keepAsking = msg.confirm("Cell (" + std::to_string(col.i) + "," +
                                         std::to_string(col.j) + "," + std::to_string(k) +
                                         ") is empty. Would you like to receive such "
                                         "info for next empty cell?",
                                     Answer::No) == Answer::Yes;
        }
    F.presence() = 0;
    if (result.emptyCells > 0 && !options.BatchMode)
        msg.warning("There are " + std::to_string(result.emptyCells) + " empty cells.");
    return result;
}

} // namespace quorlen
