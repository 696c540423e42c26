// Benchmark of the ICES conversion. "make" writes an ICES export of N sample lines with the
// provider's column titles in a shuffled order and empty fields; "convert" converts it into a
// station file (rows, then the five indexes) and reports the best time of R runs.
#include "stations/IcesImport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <random>
#include <string>
#include <vector>

using namespace quorlen;

namespace {

// Exit status 2 signals arguments that match neither form; main returns it directly.
int usage() {
    std::fputs("usage: bench_stations_ices make TXT ROWS\n"
               "       bench_stations_ices convert TXT DB [REPEATS]\n",
               stderr);
    return 2;
}

// Twenty-four titles. Positions 0 to 11 are the station, time, position and depth columns filled
// in make, and 12 to 23 are the measured values. Position 15 is the sulphide column, which gets
// its own missing-value rule.
const std::vector<std::string> Titles = {"Cruise",
                                         "Station",
                                         "Type",
                                         "Year",
                                         "Month",
                                         "Day",
                                         "Hour",
                                         "Minute",
                                         "Latitude [degrees_north]",
                                         "Longitude [degrees_east]",
                                         "Bot. Depth [m]",
                                         "Depth [m]",
                                         "Temperature [degC]",
                                         "Practical Salinity [dmnless]",
                                         "Dissolved Oxygen [ml/l]",
                                         "Hydrogen Sulphide (H2S-S) [umol/l]",
                                         "Phosphate Phosphorus (PO4-P) [umol/l]",
                                         "Total Phosphorus (P) [umol/l]",
                                         "Silicate Silicon (SiO4-Si) [umol/l]",
                                         "Nitrate Nitrogen (NO3-N) [umol/l]",
                                         "Nitrite Nitrogen (NO2-N) [umol/l]",
                                         "Ammonium Nitrogen (NH4-N) [umol/l]",
                                         "Total Nitrogen (N) [umol/l]",
                                         "Chlorophyll a [ug/l]"};

int make(const std::string& path, long rows) {
    // Fixed seed, so the column order and the values are the same on every run.
    std::mt19937 rng(4242);
    std::vector<std::size_t> order(Titles.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // The header and every data line are both written through order, so a value always stays under
    // its own title despite the shuffle.
    std::shuffle(order.begin(), order.end(), rng);
    std::uniform_real_distribution<double> u(0, 1);

    std::ofstream out(path, std::ios::binary);
    std::string line;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i) line += '\t';
        line += Titles[order[i]];
    }
    out << line << "\n";
    // v persists across lines. The station fields (0 to 10) are set only at level 0 and repeated
    // on the next 19 lines of that station.
    std::vector<std::string> v(Titles.size());
    const long depthsPerStation = 20;
    for (long r = 0; r < rows; ++r) {
        const long station = r / depthsPerStation, level = r % depthsPerStation;
        if (level == 0) {
            // For example, station 1234 gives cruise "60AB0002" (26 + 1234 % 50 = 60, and 1234 /
            // 500 % 10000 = 2) and station "S234".
            v[0] = fmt::format("{:02}{}{:04}", 26 + station % 50, "AB", station / 500 % 10000);
            v[1] = fmt::format("S{}", station % 500);
            v[2].assign(1, 'B');
            v[3] = std::to_string(1960 + station % 60);
            v[4] = std::to_string(1 + station % 12);
            v[5] = std::to_string(1 + station % 28);
            // The hour is left empty for every eleventh station and the minute for every
            // thirteenth, to exercise empty fields.
            v[6] = station % 11 == 0 ? "" : std::to_string(station % 24);
            v[7] = station % 13 == 0 ? "" : std::to_string(station % 60);
            v[8] = fmt::format("{:.4f}", 54 + 11 * u(rng));
            v[9] = fmt::format("{:.4f}", 10 + 20 * u(rng));
            // The bottom depth is always 400 m, while the deepest sample (level 19) is at 190 m.
            v[10] = std::to_string(20 * depthsPerStation);
        }
        v[11] = std::to_string(level * 10);
        for (std::size_t c = 12; c < Titles.size(); ++c) {
            const bool sulphide = c == 15;
            // A draw is taken for every value column, sulphide included, so the random sequence
            // does not depend on which rule applies.
            const double p = u(rng);
            // A quarter of the values are missing; sulphide only deep down.
            if (sulphide ? level < 15 : p < 0.25)
                v[c].clear();
            else
                v[c] = fmt::format("{:.3f}", 20 * u(rng));
        }
        line.clear();
        for (std::size_t i = 0; i < order.size(); ++i) {
            if (i) line += '\t';
            line += v[order[i]];
        }
        out << line << "\n";
    }
    // Returns 1 if any write to the stream failed.
    return out ? 0 : 1;
}

// Each repeat removes the station file first, then times the conversion both by the wall clock and
// by std::clock. The two minima are kept separately, so they may come from different repeats.
int convert(const std::string& txt, const std::string& db, int repeats) {
    double best = 1e30, bestCpu = 1e30;
    long rows = 0;
    for (int r = 0; r < repeats; ++r) {
        std::filesystem::remove(db);
        const std::clock_t c0 = std::clock();
        auto t0 = std::chrono::steady_clock::now();
        rows = convertIcesFile(txt, db, 1);
        auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
        bestCpu = std::min(bestCpu, double(std::clock() - c0) / CLOCKS_PER_SEC);
    }
    // Processor time as well: on a shared machine the wall clock also counts waiting.
    std::printf("rows=%ld\nconvert_seconds=%.4f\nconvert_cpu_seconds=%.4f\n", rows, best, bestCpu);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> a(argv + 1, argv + argc);
    // A row count or repeat count that is not a number makes std::stol or std::stoi throw.
    if (a.size() == 3 && a[0] == "make") return make(a[1], std::stol(a[2]));
    if ((a.size() == 3 || a.size() == 4) && a[0] == "convert")
        return convert(a[1], a[2], a.size() == 4 ? std::stoi(a[3]) : 1);
    return usage();
}
