// Benchmark of the row loader. "make" writes N station rows as comma-separated data lines
// (the form of portal answers and local tables, without the names and types lines);
// "load" reads such a file, gives its lines to the loader on a fresh station file and
// reports the time of the inserts and of the index creation, best of R runs.
#include "stations/HydroChemLoader.h"
#include "stations/Parameters.h"
#include "stations/StationStore.h"
#include "stations/TextSplit.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <sstream>
#include <string>

using namespace quorlen;

namespace {

int usage() {
    std::fputs("usage: bench_stations_load make CSV ROWS\n"
               "       bench_stations_load schema\n"
               "       bench_stations_load load CSV DB [REPEATS]\n",
               stderr);
    return 2;
}

int make(const std::string& path, long rows) {
    std::ofstream out(path, std::ios::binary);
    std::string line;
    unsigned seed = 4242;
    auto noise = [&] {
        seed = seed * 1103515245u + 12345u;
        return double((seed >> 8) % 10000) / 10000.0;
    };
    const long depthsPerStation = 12;
    for (long r = 0; r < rows; ++r) {
        long station = r / depthsPerStation, level = r % depthsPerStation;
        int day = int(station % 28) + 1, month = int(station / 28 % 5) + 5;
        int year = 1985 + int(station / 140 % 20);
        line = fmt::format("{},\"{:08}\",{:.4f},{:.4f},\"{:04}-{:02}-{:02} {:02}:{:02}:00\","
                           "\"{:02}:{:02}:00\",\"{}\",{:.1f}",
                           1 + station % 2, station, 54 + 11 * noise(), 10 + 20 * noise(), year,
                           month, day, station % 24, station % 60, station % 24, station % 60,
                           station % 7 == 0 ? "Baltic, the old one" : "Ostsee", level * 10.0);
        for (int p = 0; p < nParams; ++p) {
            if (p > 3 && station % 3 == 0)
                line += ",0,0";
            else
                line += fmt::format(",{:.3f},{}", 20 * noise(), 1 + (p == 4 && level == 0) * 8);
        }
        line += '\n';
        out << line;
    }
    return out ? 0 : 1;
}

std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text(std::size_t(std::filesystem::file_size(path)), '\0');
    in.read(text.data(), std::streamsize(text.size()));
    if (!in) throw std::runtime_error("cannot read " + path);
    return text;
}

// The store is made as the station window makes its own (EmbeddedStore), so the figures are
// those of the program; it is kept as a file for the shell's comparison.
int load(const std::string& csv, const std::string& dbPath, int repeats) {
    using Clock = std::chrono::steady_clock;
    double bestRead = 1e30, bestInsert = 1e30, bestIndex = 1e30;
    long rows = 0;
    for (int k = 0; k < repeats; ++k) {
        EmbeddedStore store(dbPath);
        auto& db = store.embedConnection();
        auto t0 = Clock::now();
        std::vector<std::string> lines = {"names", "types"};
        {
            std::string text = readWhole(csv);
            for (auto& l : splitLines(text))
                lines.push_back(std::move(l));
        }
        auto t1 = Clock::now();
        rows = insertHydroChemLines(db, lines, 2, long(lines.size()) - 1, csv);
        auto t2 = Clock::now();
        createStationIndexes(db);
        auto t3 = Clock::now();
        bestRead = std::min(bestRead, std::chrono::duration<double>(t1 - t0).count());
        bestInsert = std::min(bestInsert, std::chrono::duration<double>(t2 - t0).count());
        bestIndex = std::min(bestIndex, std::chrono::duration<double>(t3 - t2).count());
    }
    fmt::print("rows={}\nread_seconds={:.3f}\ninsert_seconds={:.3f}\nindex_seconds={:.3f}\n", rows,
               bestRead, bestInsert, bestIndex);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "schema") {
        fmt::print("{}\n", HydroChemCreateSql);
        return 0;
    }
    if (argc < 3) return usage();
    std::string cmd = argv[1];
    try {
        if (cmd == "make" && argc == 4) return make(argv[2], std::stol(argv[3]));
        if (cmd == "load" && argc >= 4)
            return load(argv[2], argv[3], argc > 4 ? std::stoi(argv[4]) : 3);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_stations_load: %s\n", e.what());
        return 1;
    }
    return usage();
}
