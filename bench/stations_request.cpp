// Station timings: duplicate removal on stores of 10,000 and 100,000 stations with 5 %
// duplicates, and a local station file of many rows requested into the store.
#include "stations/Duplicates.h"
#include "stations/RequestData.h"
#include "stations/StationBrowser.h"
#include "stations/StationStore.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fmt/format.h>
#include <string>

using namespace quorlen;

namespace {

double since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// `stations` stations of `depths` rows each, one every 7 minutes from 1990 on, spread over
// the Baltic; every twentieth is repeated 20 s later 300 m away with one depth more.
void fill(SQLite::Database& db, long stations, int depths) {
    createStationTables(db);
    SQLite::Statement ins(db, "insert into HydroChem (server_id, id, Latitude, Longitude, "
                              "ObsDate, ObsTime, Ship, ObsDep, TEMP, qTEMP, SALIN, qSALIN) "
                              "values (?, ?, ?, ?, ?, '', 'Bench', ?, ?, 1, ?, 1)");
    SQLite::Transaction t(db);
    auto station = [&](int server, const std::string& id, double lat, double lon, long minute,
                       int seconds, int n) {
        long day = minute / 1440, m = minute % 1440;
        std::string when =
            fmt::format("{:04d}-{:02d}-{:02d} {:02d}:{:02d}:{:02d}", 1990 + day / 336,
                        day / 28 % 12 + 1, day % 28 + 1, m / 60, m % 60, seconds);
        for (int k = 0; k < n; ++k) {
            ins.bind(1, server);
            ins.bind(2, id);
            ins.bind(3, lat);
            ins.bind(4, lon);
            ins.bind(5, when);
            ins.bind(6, 5.0 * k);
            ins.bind(7, 10.0 - 0.1 * k);
            ins.bind(8, 7.0 + 0.1 * k);
            ins.exec();
            ins.reset();
        }
    };
    for (long s = 0; s < stations; ++s) {
        double lat = 54 + double(s * 7919 % 10000) / 1000,
               lon = 10 + double(s * 104729 % 18000) / 1000;
        station(1, "S" + std::to_string(s), lat, lon, s * 7, 0, depths);
        if (s % 20 == 0)
            station(2, "D" + std::to_string(s), lat + 0.0027, lon, s * 7, 20, depths + 1);
    }
    t.commit();
}

// Processor seconds of all threads of the process (SQLite may sort on a second one).
double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s duplicates|request DIR [ROWS]\n", argv[0]);
        return 2;
    }
    std::string cmd = argv[1], dir = argv[2];
    if (cmd == "duplicates") {
        for (long n : {10000L, 100000L}) {
            std::string path = dir + "/dup" + std::to_string(n) + ".sqlite";
            std::filesystem::remove(path);
            SQLite::Database db(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            fill(db, n * 20 / 21, 2); // n stations in all, 1 in 21 a duplicate
            createStationIndexes(db);
            auto t0 = std::chrono::steady_clock::now();
            int removed = removeDupicates(db, 1, 1852.0);
            std::printf("stations_%ld_seconds=%.4f\nstations_%ld_removed=%d\n", n, since(t0), n,
                        removed);
        }
        return 0;
    }
    long rows = argc > 3 ? std::stol(argv[3]) : 1000000;
    std::string file = dir + "/local.sqlite";
    if (!std::filesystem::exists(file)) {
        SQLite::Database db(file, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        fill(db, rows / 10 * 20 / 21, 10);
    }
    EmbeddedStore store(dir + "/embed.sqlite");
    RequestInput in{50, 70, 5, 35, {1985, 1, 1}, {2030, 12, 31}, true, {{{1, file}}, {}}, {}};
    std::vector<std::string> log;
    auto t0 = std::chrono::steady_clock::now();
    const double c0 = cpuSeconds();
    RequestData(store.embedConnection(), in, PortalStream{}, log);
    double t = since(t0);
    const double cpu = cpuSeconds() - c0;
    SQLite::Statement q(store.embedConnection(), "select count(*) from HydroChem");
    q.executeStep();
    std::printf("rows=%lld\nrequest_seconds=%.3f\nrequest_cpu_seconds=%.3f\n",
                (long long)q.getColumn(0).getInt64(), t, cpu);
    // Where the time goes: the indexes and the duplicate removal once more on the result
    // (no duplicates are left, so the removal's own scan of the stations is measured; the
    // request makes it once for the counts and the removal), the rest being the copy and
    // the deletions; and the station list the window makes at the end of a request.
    q.reset();
    SQLite::Database& db = store.embedConnection();
    for (const char* index : {"server_id", "id", "Latitude", "Longitude", "ObsDate"})
        db.exec(std::string("drop index if exists ") + index);
    auto t1 = std::chrono::steady_clock::now();
    createStationIndexes(db);
    const double indexes = since(t1);
    t1 = std::chrono::steady_clock::now();
    removeDupicates(db, 1, 1852.0);
    const double duplicates = since(t1);
    t1 = std::chrono::steady_clock::now();
    refreshStationList(db);
    std::printf("split_indexes_seconds=%.3f\nsplit_duplicate_scan_seconds=%.3f\n"
                "split_copy_and_deletions_seconds=%.3f\nstation_list_seconds=%.3f\n",
                indexes, duplicates, t - indexes - duplicates, since(t1));
    return 0;
}
