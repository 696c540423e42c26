// Benchmark of the CTD cast import. "make" writes CASTS raw Sea-Bird casts of SCANS scans each
// (NMEA header, seven columns, a downcast and an upcast); "convert" imports them all into one
// station file (parsing, downcast, 1 m bins, depth from pressure, rows and indexes) and
// reports the best time of R runs.
#include "bench/BenchSupport.h"
#include "stations/CnvImport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <string>
#include <vector>

using namespace quorlen;

namespace {

// Exit status 2 marks a wrong mode or argument count, as main returns it directly.
int usage() {
    std::fputs("usage: bench_stations_cnv make DIR CASTS SCANS\n"
               "       bench_stations_cnv convert DIR DB [REPEATS]\n",
               stderr);
    return 2;
}

// Writes one file per cast, named cast0000.cnv, cast0001.cnv and so on, with CRLF line endings.
// The NMEA position and the station number vary with the cast index, so no two headers are alike.
int make(const std::string& dir, int casts, int scans) {
    std::filesystem::create_directories(dir);
    for (int c = 0; c < casts; ++c) {
        std::ofstream out(fmt::format("{}/cast{:04}.cnv", dir, c), std::ios::binary);
        out << "* Sea-Bird SBE 9 Data File:\r\n"
            << fmt::format("* NMEA Latitude = {} {:05.2f} N\r\n", 54 + c % 10, double((c * 7) % 60))
            << fmt::format("* NMEA Longitude = {:03} {:05.2f} E\r\n", 10 + c % 20,
                           double((c * 11) % 60))
            << "* NMEA UTC (Time) = Jul 12 2013  12:59:28\r\n"
            << fmt::format("** Station: {}\r\n", c)
            << "# name 0 = scan: Scan Count\r\n"
               "# name 1 = prDM: Pressure, Digiquartz [db]\r\n"
               "# name 2 = t090C: Temperature [ITS-90, deg C]\r\n"
               "# name 3 = c0S/m: Conductivity [S/m]\r\n"
               "# name 4 = sal00: Salinity, Practical [PSU]\r\n"
               "# name 5 = sbeox0ML/L: Oxygen, SBE 43 [ml/l]\r\n"
               "# name 6 = flag: flag\r\n"
               "# interval = seconds: 0.0416667\r\n"
               "# bad_flag = -9.990e-29\r\n"
               "*END*\r\n";
        // The deepest pressure runs from 100 to 299 as c goes round modulo 200.
        const double deepest = 100 + c % 200;
        std::string lines;
        for (int s = 0; s < scans; ++s) {
            const double half = scans / 2.0;
            // Pressure rises linearly to the deepest value at mid-cast, then falls back, giving a
            // downcast followed by an upcast. The 0.5 offset makes the first scan slightly
            // negative. For example, with scans = 1000 and deepest = 150: s = 250 gives 74.5, and
            // s = 500 gives 149.5.
            const double p = deepest * (s < half ? s / half : (scans - s) / half) - 0.5;
            // Six right-aligned columns 11 characters wide, then the flag in exponent form, which
            // is always 0.
            lines += fmt::format("{:11}{:11.3f}{:11.4f}{:11.6f}{:11.4f}{:11.4f} {:.3e}\r\n", s, p,
                                 15 - p * 0.05, 3.2 + p * 0.001, 7 + p * 0.02, 6 - p * 0.01, 0.0);
        }
        // The whole scan block is assembled in one string and written in a single call.
        out << lines;
    }
    return 0;
}

int convert(const std::string& dir, const std::string& db, int repeats) {
    std::vector<std::string> paths;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().extension() == ".cnv") paths.push_back(e.path().string());
    // Sorted so that the cast order, and with it paths.front(), is the same on every run.
    std::sort(paths.begin(), paths.end());
    long rows = 0;
    // Starts very large so the first min() takes the first measured time.
    double wall = 1e30;
    const double cpu = bench::leastOf(repeats, [&] {
        // Clears any station file from an earlier run before the import starts.
        std::filesystem::remove(db);
        std::vector<std::string> notes;
        const auto t0 = std::chrono::steady_clock::now();
        // rows keeps the count from the last repeat only.
        rows = readCnvDataset(paths, 1, std::nullopt, notes).rows;
        wall = std::min(
            wall, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        // The station file lands beside the first cast; move it where it was asked for.
        std::filesystem::rename(icesDatabaseName(paths.front()), db);
    });
    std::printf("casts=%zu\nrows=%ld\nconvert_seconds=%.4f\nconvert_cpu_seconds=%.4f\n",
                paths.size(), rows, wall, cpu);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) return usage();
    const std::string what = argv[1];
    if (what == "make" && argc == 5) return make(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    if (what == "convert") return convert(argv[2], argv[3], argc > 4 ? std::atoi(argv[4]) : 1);
    return usage();
}
