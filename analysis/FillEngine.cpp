// FillPass and FillField. The passes share nothing but the read-only model and cell data,
// so they run on worker threads with private fields; their results are summed in pass
// order afterwards, which keeps the outcome independent of the thread count.
#include "analysis/FillEngine.h"

#include "analysis/DirectionalFill.h"
#include "analysis/TukeyFilter.h"
#include "core/Format.h"
#include "core/Model.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <exception>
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

struct Sweeper {
    const Model& m;
    Field3D& F;
    RequestArea a;
    int Ri, Re;
    double VI, VE;
    Progress* progress;
    std::vector<double> mid; // mid-depth of layer k
    std::vector<float> line;
    std::vector<int> known;

    void tick() {
        if (progress) progress->step();
    }

    // The runs of water at layer k along one grid line; cellAt(t) maps the position along
    // the line to the cell.
    template <class CellAt> void fillLine(int k, int from, int to, CellAt cellAt) {
        int t = from;
        while (t <= to) {
            while (t <= to && m.LayerCount(cellAt(t).first, cellAt(t).second) < k)
                ++t;
            int s = t;
            line.clear();
            while (t <= to) {
                auto [i, j] = cellAt(t);
                if (m.LayerCount(i, j) < k) break;
                line.push_back(F(i, j, k));
                ++t;
            }
            if (t - s < 2) continue;
            lineFill(line, Ri, Re, known);
            for (int x = s; x < t; ++x) {
                auto [i, j] = cellAt(x);
                F(i, j, k) = line[std::size_t(x - s)];
            }
        }
    }

    void stepI() {
        for (int k = 1; k <= m.nLayers; ++k)
            for (int j = a.jB; j <= a.jE; ++j) {
                fillLine(k, a.iB, a.iE, [j](int i) { return std::pair{i, j}; });
                tick();
            }
    }
    void stepJ() {
        for (int k = 1; k <= m.nLayers; ++k)
            for (int i = a.iB; i <= a.iE; ++i) {
                fillLine(k, a.jB, a.jE, [i](int j) { return std::pair{i, j}; });
                tick();
            }
    }
    void stepK() {
        for (int i = a.iB; i <= a.iE; ++i) {
            for (int j = a.jB; j <= a.jE; ++j) {
                int n = m.LayerCount(i, j);
                if (n > 0) columnFill(F.column(i, j), n, mid.data(), VI, VE);
            }
            tick();
        }
    }
    long emptyCount() const {
        long c = 0;
        for (int i = a.iB; i <= a.iE; ++i)
            for (int j = a.jB; j <= a.jE; ++j) {
                const float* col = F.column(i, j);
                for (int k = 1, n = m.LayerCount(i, j); k <= n; ++k)
                    if (double(col[k]) < double(KnownThreshold)) ++c;
            }
        return c;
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

int FillPass(const Model& m, Field3D& F, const CellData& data, const FillDistances& dist, int p,
             Progress* progress) {
    requireRegion(m);
    if (p < 1 || p > nPasses) throw std::invalid_argument("pass number out of 1..6");
    ReadCellData(m, F, data);
    Sweeper s{m,
              F,
              clipToRegion(m, data.area),
              cellsOf(dist.InterpolDistance, m.CellSize),
              cellsOf(dist.ExtrapolDistance, m.CellSize),
              dist.VertInterpolDistance,
              dist.VertExtrapolDistance,
              progress,
              midDepths(m),
              {},
              {}};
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

FillResult FillField(const Model& m, Field3D& F, const std::string& cellDataPath,
                     const FillDistances& dist, Messages& msg, Progress& progress,
                     const FillOptions& options) {
    return FillField(m, F, readCellDataFile(cellDataPath), dist, msg, progress, options);
}

FillResult FillField(const Model& m, Field3D& F, const CellData& data, const FillDistances& dist,
                     Messages& msg, Progress& progress, const FillOptions& options) {
    requireRegion(m);
    const RequestArea a = clipToRegion(m, data.area);

    // The six passes, each into its own field.
    std::array<Field3D, nPasses> pass;
    unsigned threads = options.threads;
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    threads = std::min<unsigned>(threads, nPasses);
    std::atomic<int> next{0};
    std::vector<std::exception_ptr> failures(threads);
    auto work = [&](unsigned t, Progress* pr) {
        try {
            for (int p; (p = next.fetch_add(1)) < nPasses;)
                FillPass(m, pass[std::size_t(p)], data, dist, p + 1, pr);
        } catch (...) {
            failures[t] = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> workers;
        for (unsigned t = 1; t < threads; ++t)
            workers.emplace_back(work, t, nullptr);
        work(0, &progress); // only the calling thread may let events run
    }
    for (auto& f : failures)
        if (f) std::rethrow_exception(f);

    // Sums in single precision, in pass order.
    Field3D sum;
    iField3D count;
    sum.allocate(m.layout);
    count.allocate(m.layout);
    for (const Field3D& r : pass)
        for (int i = a.iB; i <= a.iE; ++i)
            for (int j = a.jB; j <= a.jE; ++j) {
                const float* v = r.column(i, j);
                const float* th = m.Thickness.column(i, j);
                float* s = sum.column(i, j);
                std::int32_t* c = count.column(i, j);
                for (int k = 1, n = m.LayerCount(i, j); k <= n; ++k)
                    if (double(th[k]) > 1e-6 && isKnown(v[k])) {
                        s[k] = float(double(s[k]) + double(v[k]));
                        ++c[k];
                    }
            }
    for (Field3D& r : pass)
        r.release();

    // The whole region empty first, so nothing outside the area survives.
    if (!F.allocated()) F.allocate(m.layout);
    for (int i = m.iBegin; i <= m.iEnd; ++i)
        for (int j = m.jBegin; j <= m.jEnd; ++j) {
            float* c = F.column(i, j);
            std::fill(c + 1, c + m.LayerCount(i, j) + 2, MissingValue);
        }

    FillResult result{data.area, 0};
    bool keepAsking = true;
    Field2D buffer;
    buffer.allocate(m.iEnd, m.jEnd);
    for (int k = 1; k <= m.nLayers; ++k) {
        for (int i = a.iB; i <= a.iE; ++i)
            for (int j = a.jB; j <= a.jE; ++j) {
                float b = MissingValue;
                if (m.LayerCount(i, j) >= k && double(m.Thickness(i, j, k)) > 1e-6 &&
                    count(i, j, k) > 0)
                    b = float(double(sum(i, j, k)) / double(count(i, j, k)));
                buffer(i, j) = b;
            }
        TukeyFilter(buffer, a.iB, a.iE, a.jB, a.jE, KnownThreshold);
        for (int i = a.iB; i <= a.iE; ++i)
            for (int j = a.jB; j <= a.jE; ++j) {
                if (m.LayerCount(i, j) < k) continue;
                F(i, j, k) = buffer(i, j);
                if (double(buffer(i, j)) >= double(KnownThreshold)) continue;
                ++result.emptyCells;
                if (keepAsking)
                    keepAsking = msg.confirm("Cell (" + std::to_string(i) + "," +
                                                 std::to_string(j) + "," + std::to_string(k) +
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
