// Interpolation timings: the Baltic region filled from the bundled demo stations, and the
// same block means on a grid four times finer in each direction, serial and with the
// passes side by side. Also writes the fine grid's points and wet cells for scipy.
#include "analysis/FillEngine.h"
#include "analysis/Interpolation.h"
#include "bench/BenchSupport.h"
#include "core/Format.h"
#include "core/MemoryPolicy.h"
#include "core/RegionFile.h"
#include "core/Workspace.h"
#include "stations/StationStore.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

using namespace quorlen;

namespace {

class Quiet final : public Messages {
  public:
    void warning(const std::string&) override {}
    void error(const std::string& t) override { std::fprintf(stderr, "error: %s\n", t.c_str()); }
    void information(const std::string&) override {}
    Answer confirm(const std::string&, Answer a) override { return a; }
};

const FillDistances Dist{100000, 30000, 50, 20};

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Best of `runs` engine runs: wall-clock seconds, and processor seconds of all threads
// (steadier than wall-clock on a shared machine).
std::pair<double, double> timeFill(const Model& m, const CellData& d, unsigned threads, int runs) {
    Quiet q;
    NoProgress p;
    double best = 1e30, bestCpu = 1e30;
    // The target is a field slot of the region, allocated once as in the program.
    Field3D F;
    F.allocate(m.layout);
    for (int r = 0; r < runs; ++r) {
        auto t0 = std::chrono::steady_clock::now();
        double c0 = cpuSeconds();
        FillField(m, F, d, Dist, q, p, {.BatchMode = true, .threads = threads});
        bestCpu = std::min(bestCpu, cpuSeconds() - c0);
        best = std::min(
            best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return {best, bestCpu};
}

long wetCells(const Model& m, const CellData& d) {
    long wet = 0;
    RequestArea a = clipToRegion(m, d.area);
    for (int i = a.iB; i <= a.iE; ++i)
        for (int j = a.jB; j <= a.jE; ++j)
            wet += m.LayerCount(i, j);
    return wet;
}

// Cell visits: sweeps of every pass times three directions times the wet layer-cells.
double visits(const Model& m, const CellData& d) {
    long sweeps = 0;
    for (int p = 1; p <= 6; ++p) {
        Field3D F;
        sweeps += FillPass(m, F, d, Dist, p);
    }
    return double(sweeps) * 3.0 * double(wetCells(m, d));
}

// FNV-1a over the bits of the filled field: two builds of the engine agree when it does.
std::uint64_t fieldHash(const Model& m, const CellData& d) {
    Quiet q;
    NoProgress p;
    Field3D F;
    FillField(m, F, d, Dist, q, p, {.BatchMode = true, .threads = 1});
    std::uint64_t h = 1469598103934665603ULL;
    const float* v = F.column(0, 0);
    for (std::size_t x = 0; x < m.layout->size(); ++x) {
        std::uint32_t b;
        std::memcpy(&b, v + x, 4);
        h = (h ^ b) * 1099511628211ULL;
    }
    return h;
}

// Main-memory bandwidth as one thread sees it: bytes read plus bytes written per second
// copying 256 MB, best of five.
double copyBandwidth() {
    const std::size_t n = std::size_t(256) << 20;
    std::vector<char> a(n, 1), b(n, 2);
    double best = 1e30;
    for (int r = 0; r < 5; ++r) {
        auto t0 = std::chrono::steady_clock::now();
        std::memcpy(b.data(), a.data(), n);
        best = std::min(
            best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        a[std::size_t(r)] = b[n - 1 - std::size_t(r)]; // keep the copies alive
    }
    return 2.0 * double(n) / best / 1e9;
}

} // namespace

int main(int argc, char** argv) {
    keepFreedMemoryForReuse(); // as the program's main() does
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s REGION STATIONS OUTDIR\n", argv[0]);
        return 2;
    }
    Workspace ws;
    Quiet q;
    loadRegion(ws, argv[1], q);
    const Model& m = ws.model;
    std::string out = argv[3];
    {
        SQLite::Database store = openStationFile(argv[2]);
        PrepareCellData(ws, store, {m.iBegin, m.iEnd, m.jBegin, m.jEnd}, "TEMP", 3, false,
                        out + "/ruvodata.txt");
    }
    CellData coarse = readCellDataFile(out + "/ruvodata.txt");
    const int s = 4;
    Model fine;
    bench::finerRegion(m, fine, s);
    CellData fd{{1, fine.iEnd, 1, fine.jEnd}, {}};
    for (CellDataEntry e : coarse.entries) {
        e.i = (e.i - 1) * s + 2;
        e.j = (e.j - 1) * s + 2;
        fd.entries.push_back(e);
    }
    // Points (i j k value) and wet targets (i j k) of the fine grid for griddata.
    {
        std::ofstream pts(out + "/points.txt"), wet(out + "/wet.txt");
        for (const CellDataEntry& e : fd.entries)
            pts << e.i << ' ' << e.j << ' ' << e.k << ' ' << fmtGeneral(e.value, 9) << '\n';
        for (int i = 1; i <= fine.iEnd; ++i)
            for (int j = 1; j <= fine.jEnd; ++j)
                for (int k = 1; k <= fine.LayerCount(i, j); ++k)
                    wet << i << ' ' << j << ' ' << k << '\n';
    }
    // "fine": only the finer grid's times, for rounds that alternate with griddata.
    const bool fineOnly = argc > 4 && std::string(argv[4]) == "fine";
    if (fineOnly) {
        std::printf("fine_seconds=%.4f\n", timeFill(fine, fd, 0, 3).first);
        std::printf("copy_gb_per_second=%.2f\n", copyBandwidth());
        return 0;
    }
    std::printf("block_means=%zu\n", coarse.entries.size());
    std::printf("baltic_seconds=%.4f\n", timeFill(m, coarse, 0, 5).first);
    std::printf("baltic_serial_seconds=%.4f\n", timeFill(m, coarse, 1, 5).first);
    std::printf("fine_seconds=%.4f\n", timeFill(fine, fd, 0, 5).first);
    auto [wall, cpu] = timeFill(fine, fd, 1, 5);
    std::printf("fine_serial_seconds=%.4f\nfine_serial_cpu_seconds=%.4f\n", wall, cpu);
    std::printf("baltic_visits=%.0f\n", visits(m, coarse));
    std::printf("fine_visits=%.0f\n", visits(fine, fd));
    std::printf("fine_wet=%ld\n", wetCells(fine, fd));
    std::printf("fine_field_hash=%016llx\n", (unsigned long long)fieldHash(fine, fd));
    return 0;
}
