// Benchmark of ODV spreadsheets. "make" fills a station file with N samples (stations of 20
// depths, a quarter of the values absent, some questionable) and writes it as a spreadsheet,
// reporting the time of the export; "make-sdn" writes N samples as a SeaDataNet download
// (mapping block, metadata on a station's first line only, padded numbers, SeaDataNet flags,
// pressure, oxygen per kilogram); "convert" converts a spreadsheet into a station file (rows,
// then the five indexes) and reports the best time of R runs.
#include "bench/BenchSupport.h"
#include "stations/OdvExport.h"
#include "stations/OdvImport.h"
#include "stations/Parameters.h"
#include "stations/StationStore.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <random>
#include <string>
#include <vector>

using namespace quorlen;

namespace {

// Exit status 2 marks a wrong mode or argument count.
int usage() {
    std::fputs("usage: bench_stations_odv make TXT ROWS\n"
               "       bench_stations_odv make-sdn TXT ROWS\n"
               "       bench_stations_odv convert TXT DB [REPEATS]\n",
               stderr);
    return 2;
}

// Builds a temporary SQLite station store beside the output, fills it with synthetic samples and
// times only the spreadsheet export. The store is deleted afterwards.
int make(const std::string& txt, long rows) {
    const std::string db = txt + ".source.sqlite";
    // Removed first so the tables are created in an empty database.
    std::filesystem::remove(db);
    SQLite::Database store(db, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    createStationTables(store);
    {
        std::mt19937 rng(4242);
        std::uniform_real_distribution<double> u(0, 1);
        // One transaction covers all inserts and is committed once. The prepared statement is
        // reused, with reset() after each exec(). The enclosing block ends before the export, so
        // the statement and transaction are gone before writeOdvSpreadsheet reads the store.
        SQLite::Statement insert(store, HydroChemInsertSql);
        SQLite::Transaction t(store);
        const long depthsPerStation = 20;
        double lat = 0, lon = 0;
        std::string id, ship, date, time;
        for (long r = 0; r < rows; ++r) {
            const long station = r / depthsPerStation, level = r % depthsPerStation;
            // The station id, ship, date, time and position are computed at level 0 and reused for
            // the station's 20 rows.
            if (level == 0) {
                id = fmt::format("{:02}AB{:04}-{}", 26 + station % 50, station / 500 % 10000,
                                 station % 500);
                ship = fmt::format("Ship {}", station % 37);
                time = fmt::format("{:02}:{:02}:00", station % 24, station % 60);
                date = fmt::format("{}-{:02}-{:02} {}", 1960 + station % 60, 1 + station % 12,
                                   1 + station % 28, time);
                // Rounded to four decimals.
                lat = std::round((54 + 11 * u(rng)) * 1e4) / 1e4;
                lon = std::round((10 + 20 * u(rng)) * 1e4) / 1e4;
            }
            // SQLite parameters count from 1. The fixed columns take indexes 1 to 8, and the +1
            // below turns the positions from valueColumn and flagColumn into these one-based
            // indexes.
            insert.bind(1, 1);
            insert.bind(2, id);
            insert.bind(3, lat);
            insert.bind(4, lon);
            insert.bind(5, date);
            insert.bind(6, time);
            insert.bind(7, ship);
            insert.bind(8, double(level * 10));
            for (int p = 0; p < nParams; ++p) {
                // The same draw decides both the value and the flag. Below 0.25 the value is
                // absent (0 with flag 0). Above 0.97 it is questionable (flag 9). Otherwise it
                // gets flag 1, with a value in 0 to 20 rounded to three decimals.
                const double draw = u(rng);
                const bool present = draw >= 0.25;
                insert.bind(valueColumn(p) + 1, present ? std::round(20000 * u(rng)) / 1000 : 0.0);
                insert.bind(flagColumn(p) + 1, !present ? 0 : draw > 0.97 ? 9 : 1);
            }
            insert.exec();
            insert.reset();
        }
        t.commit();
    }
    const auto t0 = std::chrono::steady_clock::now();
    writeOdvSpreadsheet(store, txt);
    const auto t1 = std::chrono::steady_clock::now();
    std::printf("export_seconds=%.4f\n", std::chrono::duration<double>(t1 - t0).count());
    std::filesystem::remove(db);
    return 0;
}

// The mapping block's lines start with "//", and a lone "//" ends it just before the title line.
int makeSdn(const std::string& txt, long rows) {
    std::ofstream out(txt, std::ios::binary);
    out << "//SDN_parameter_mapping\n";
    const char* const map[][3] = {
        {"DEPH", "ADEPZZ01", "ULAA"}, {"PRES", "PRESPR01", "UPDB"}, {"TEMP", "TEMPPR01", "UPAA"},
        {"PSAL", "PSLTZZ01", "UUUU"}, {"DOX2", "DOXMZZXX", "KGUM"}, {"PO4", "PHOSZZXX", "UPOX"},
        {"NO3", "NTRAZZXX", "UPOX"},  {"SiO4", "SLCAZZXX", "UPOX"}, {"CPHL", "CPHLZZXX", "UGPL"}};
    for (const auto& m : map)
        out << fmt::format("//<subject>SDN:LOCAL:{}</subject><object>SDN:P01::{}</object>"
                           "<units>SDN:P06::{}</units>\n",
                           m[0], m[1], m[2]);
    out << "//\nCruise\tStation\tType\tyyyy-mm-ddThh:mm:ss.sss\tLongitude "
           "[degrees_east]\tLatitude [degrees_north]\tLOCAL_CDI_ID\tEDMO_code\tBot. Depth [m]";
    // Units are listed in the same order as the map rows. Each parameter column is followed by its
    // QV:SEADATANET quality column.
    const char* const units[] = {"m",      "dbar",   "Celsius degree", "P.S.U.", "micromole/kg",
                                 "umol/l", "umol/l", "umol/l",         "mg/m3"};
    for (std::size_t i = 0; i < std::size(map); ++i)
        out << fmt::format("\t{} [{}]\tQV:SEADATANET", map[i][0], units[i]);
    out << "\n";
    std::mt19937 rng(4242);
    std::uniform_real_distribution<double> u(0, 1);
    // Three of the six flags are '1', so about half of the present values are good.
    const char flags[] = {'1', '1', '1', '2', '3', '4'};
    for (long r = 0; r < rows; ++r) {
        const long station = r / 20, level = r % 20;
        // Metadata appears only on a station's first line. The other lines carry eight tabs,
        // leaving all nine metadata fields empty.
        if (level == 0)
            out << fmt::format(
                "Cruise {}\t{:05}\tC\t{}-{:02}-{:02}T{:02}:{:02}:00.000\t{:+011.6f}\t"
                "{:+010.6f} \tCDI_{}\t486\t4915.0",
                station % 37, station, 1960 + station % 60, 1 + station % 12, 1 + station % 28,
                station % 24, station % 60, 10 + 20 * u(rng), 54 + 11 * u(rng), station);
        else
            out << "\t\t\t\t\t\t\t\t";
        // Depth and pressure are always present with flag 1, and pressure grows slightly faster.
        // Level 5, for example, gives depth 50.0 and pressure 50.5.
        out << fmt::format("\t{:6.1f}\t1\t{:6.1f}\t1", level * 10.0, level * 10.1);
        // Temperature (2 to 17) and salinity (7 to 35) are always present, each with a random
        // flag.
        out << fmt::format("\t{:.3f}\t{}\t{:.3f}\t{}", 2 + 15 * u(rng), flags[rng() % 6],
                           7 + 28 * u(rng), flags[rng() % 6]);
        // The remaining five parameters are missing a quarter of the time, written as an empty
        // value with flag 9.
        for (int p = 0; p < 5; ++p)
            if (u(rng) < 0.25)
                out << "\t\t9";
            else
                out << fmt::format("\t{:.3f}\t{}", 20 * u(rng), flags[rng() % 6]);
        out << "\n";
    }
    return out.good() ? 0 : 1;
}

int convert(const std::string& txt, const std::string& db, int repeats) {
    long rows = 0;
    double wall = 1e30;
    // Processor time as well: on a shared machine the wall clock also counts waiting.
    const double cpu = bench::leastOf(repeats, [&] {
        // Clears the result of the previous repeat so each conversion starts without a station
        // file.
        std::filesystem::remove(db);
        const auto t0 = std::chrono::steady_clock::now();
        rows = convertOdvFile(txt, db, 1);
        wall = std::min(
            wall, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    });
    std::printf("rows=%ld\nconvert_seconds=%.4f\nconvert_cpu_seconds=%.4f\n", rows, wall, cpu);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> a(argv + 1, argv + argc);
    if (a.size() == 3 && a[0] == "make") return make(a[1], std::stol(a[2]));
    if (a.size() == 3 && a[0] == "make-sdn") return makeSdn(a[1], std::stol(a[2]));
    if ((a.size() == 3 || a.size() == 4) && a[0] == "convert")
        return convert(a[1], a[2], a.size() == 4 ? std::stoi(a[3]) : 1);
    return usage();
}
