// Benchmark of the text field file reader. "make" writes a large field file through the
// program's own writer, plus the same layer numbers as a plain whitespace table for a
// reference reader; "read" loads the field file and reports the time, the speed and the
// peak memory against the raw size of the float arrays the model holds.
#include "core/FieldFile.h"
#include "core/Format.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <string>
#include <sys/resource.h>

using namespace quorlen;

namespace {

// Exit status 2 for wrong arguments, as in the other benches.
int usage() {
    std::fputs("usage: bench_core_fieldread make FIELD TABLE [NI NJ LAYERS]\n"
               "       bench_core_fieldread read FIELD [REPEATS]\n",
               stderr);
    return 2;
}

// Every depth is 5·nl + 20 plus 0–49 m, always 25 m or more below the top of the last layer
// (5·(nl−1)); for nl = 30 and cell (1, 1) it is 170 + 10 = 180 m.
int make(const std::string& fieldPath, const std::string& tablePath, int ni, int nj, int nl) {
    Workspace ws;
    Model& m = ws.model;
    m.iEnd = ni;
    m.jEnd = nj;
    m.nLayers = nl;
    m.CellSize = 1852;
    m.LatOrigin = 54;
    m.LonOrigin = 12;
    for (int k = 1; k < nl; ++k)
        m.LayerDepth[std::size_t(k)] = float(5 * k);
    m.allocateDepth();
    for (int i = 1; i <= ni; ++i)
        for (int j = 1; j <= nj; ++j)
            m.Depth(i, j) = float(5 * nl + 20 + (i * 7 + j * 3) % 50);
    m.setupRegion();
    m.RegionLoaded = true;
    // A fixed-seed linear congruential generator, so "make" writes the same file every time; noise
    // gives 0.000–0.999 in steps of 0.001 from bits above the lowest eight.
    unsigned seed = 12345;
    auto noise = [&] {
        seed = seed * 1103515245u + 12345u;
        return double((seed >> 8) % 1000) / 1000.0;
    };
    std::ofstream table(tablePath, std::ios::binary);
    std::string line;
    for (int i = 1; i <= ni; ++i)
        for (int j = 1; j <= nj; ++j)
            for (int k = 1; k <= m.LayerCount(i, j); ++k) {
                // Rounded half-even to two decimals so the model holds the values the table prints
                // with two decimals; with k = 1 and noise 0.5, t = 18 − 0.4 + 1 = 18.60.
                float t = float(roundHalfEven((18 - 0.4 * k + 2 * noise()) * 100) / 100);
                float s = float(roundHalfEven((7 + 0.3 * k + noise()) * 100) / 100);
                m.Temperature(i, j, k) = t;
                m.Salinity(i, j, k) = s;
                line.clear();
                appendWD(line, t, 7, 2);
                line += ' ';
                appendWD(line, s, 7, 2);
                line += '\n';
                table << line;
            }
    // The writer's result is not part of the exit status; only the table stream's state is.
    writeFields(ws, fieldPath, 0, "Temperature", "Salinity");
    return table.good() ? 0 : 1;
}

// ru_maxrss is the process's high-water mark, in KiB on Linux; it never falls.
long peakKiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Bytes of the values the model holds in its float arrays: every layer of every cell of
// each 3D array, every cell of each 2D array.
double rawFloatBytes(const Model& m) {
    // Doubles, so large grids cannot overflow the counts. For 160,000 cells with 4,800,000
    // layer-cells, three 3D arrays and one 2D array give 4·(14,400,000 + 160,000) = 58.24 MB.
    double cells = 0, layers = 0;
    for (int i = m.iBegin; i <= m.iEnd; ++i)
        for (int j = m.jBegin; j <= m.jEnd; ++j) {
            cells += 1;
            layers += m.LayerCount(i, j);
        }
    int arrays3D = 0, arrays2D = 0;
    for (const Field3D* a :
         {&m.Thickness, &m.Temperature, &m.Salinity, &m.Substance, &m.UVel, &m.VVel, &m.Velocity})
        arrays3D += a->allocated();
    for (const Field2D* a : {&m.Depth, &m.Level, &m.AirPressure, &m.AirTemperature, &m.Wind})
        arrays2D += a->allocated();
    return 4 * (layers * arrays3D + cells * arrays2D);
}

class Quiet final : public Messages {
  public:
    void warning(const std::string& t) override {
        std::fprintf(stderr, "warning: %s\n", t.c_str());
    }
    void error(const std::string& t) override { std::fprintf(stderr, "error: %s\n", t.c_str()); }
    void information(const std::string&) override {}
    Answer confirm(const std::string&, Answer a) override { return a; }
};

int read(const std::string& path, int repeats) {
    double size = double(std::filesystem::file_size(path));
    double best = 1e30, raw = 0;
    // Taken before any read, so peak minus baseline is what reading added.
    long baseline = peakKiB();
    for (int r = 0; r < repeats; ++r) {
        // A fresh workspace each repeat: every read fills an empty model, and the previous one is
        // freed first.
        Workspace ws;
        Quiet msg;
        NoProgress progress;
        auto t0 = std::chrono::steady_clock::now();
        readFields(ws, path, msg, progress);
        auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
        // Every repeat reads the same file, so the last count stands for all.
        raw = rawFloatBytes(ws.model);
    }
    // The high-water mark over all repeats, not over one read.
    double peak = double(peakKiB()) * 1024;
    std::fputs(fmt::format("file_mb={:.1f}\nseconds={:.3f}\nmb_per_s={:.1f}\n"
                           "peak_mb={:.1f}\nbaseline_mb={:.1f}\nraw_float_mb={:.1f}\n",
                           size / 1e6, best, size / 1e6 / best, peak / 1e6,
                           double(baseline) * 1024 / 1e6, raw / 1e6)
                   .c_str(),
               stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::string cmd = argc > 1 ? argv[1] : "";
    // Either no size, giving 400 x 400 cells of 30 layers, or all three sizes.
    if (cmd == "make" && (argc == 4 || argc == 7)) {
        int ni = 400, nj = 400, nl = 30;
        if (argc == 7) {
            ni = std::stoi(argv[4]);
            nj = std::stoi(argv[5]);
            nl = std::stoi(argv[6]);
        }
        return make(argv[2], argv[3], ni, nj, nl);
    }
    if (cmd == "read" && (argc == 3 || argc == 4))
        return read(argv[2], argc == 4 ? std::stoi(argv[3]) : 3);
    return usage();
}
