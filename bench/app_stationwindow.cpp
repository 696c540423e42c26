// The station window with a large store: 100,000 stations of 10 depths each (with the five
// indexes a request makes). Times the first screenful of the station list, the same sorted
// by Ship, the rows of one station, and drawing all stations on the map of the Baltic
// region in an 800 x 600 paint area (land, sea, coast and the markers).
#include "app/StationMapContent.h"
#include "app/UnattendedMessages.h"
#include "core/RegionFile.h"
#include "core/Workspace.h"
#include "display/StationMap.h"
#include "stations/StationBrowser.h"
#include "stations/StationStore.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

using namespace quorlen;

namespace {

// Seconds elapsed on the steady clock since t0; wall time, not processor time.
double since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Each station gets `depths` rows with the same id, position and ship, and ObsDep 0, 5, 10, … m.
// All inserts share one transaction, so the store commits once, and the indexes are built after
// the rows rather than updated per insert.
void fill(SQLite::Database& db, long stations, int depths) {
    SQLite::Statement ins(db, "insert into HydroChem (server_id, id, Latitude, Longitude, "
                              "ObsDate, ObsTime, Ship, ObsDep, TEMP, qTEMP) "
                              "values (1, ?, ?, ?, '1995-06-01 12:00:00', '12:00', ?, ?, 8, 1)");
    SQLite::Transaction t(db);
    for (long s = 0; s < stations; ++s) {
        const std::string id = "S" + std::to_string(s), ship = "Ship " + std::to_string(s % 997);
        // Spreads stations over 54–64 N and 10–28 E without randomness; for s = 1, lat = 54 +
        // 7919/1000 = 61.919 and lon = 10 + (104729 mod 18000)/1000 = 24.729.
        const double lat = 54 + double(s * 7919 % 10000) / 1000,
                     lon = 10 + double(s * 104729 % 18000) / 1000;
        for (int k = 0; k < depths; ++k) {
            ins.bind(1, id);
            ins.bind(2, lat);
            ins.bind(3, lon);
            ins.bind(4, ship);
            ins.bind(5, 5.0 * k);
            ins.exec();
            // The statement must be reset before it can be bound and run again.
            ins.reset();
        }
    }
    t.commit();
    createStationIndexes(db);
}

// Least of n timed runs; with n = 0 it returns the starting 1e9.
template <class F> double best(int n, F f) {
    double b = 1e9;
    for (int k = 0; k < n; ++k) {
        auto t0 = std::chrono::steady_clock::now();
        f();
        b = std::min(b, since(t0));
    }
    return b;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s WORKDIR REGION [STATIONS]\n", argv[0]);
        return 2;
    }
    const std::string work = argv[1];
    const long stations = argc > 3 ? std::stol(argv[3]) : 100000;
    EmbeddedStore store((std::filesystem::path(work) / "window.sqlite").string());
    SQLite::Database& db = store.embedConnection();
    // With the default 100,000 stations this makes 1,000,000 rows.
    fill(db, stations, 10);
    // What a request does at its end, so the window can list and draw without delay.
    const double list = best(1, [&] { refreshStationList(db); });

    std::vector<StationRow> rows;
    // Clearing rows each run keeps every run fetching into an empty vector, so the timing covers
    // one screenful of 256 rows.
    const double open = best(3, [&] {
        rows.clear();
        StationCursor c(db, -1);
        c.fetch(256, rows);
    });
    const double sorted = best(3, [&] {
        rows.clear();
        StationCursor c(db, 6);
        c.fetch(256, rows);
    });
    // rows holds the sorted fetch, so at least 101 stations are needed or at() throws.
    const double station = best(3, [&] { GetHydroChemData(db, 1, rows.at(100).id); });

    Workspace ws;
    UnattendedMessages msg;
    loadRegion(ws, argv[2], msg);
    AccountsLogic accounts;
    // Entry 1 matches server_id 1, which every inserted row carries.
    accounts.serverByID = {{}, {1, true, "bench", "FF8C00", "", ""}};
    TMapPage page;
    page.xB = ws.model.iBegin;
    page.xE = ws.model.iEnd;
    page.yB = ws.model.jBegin;
    page.yE = ws.model.jEnd;
    page.iPixelMax = 800;
    page.jPixelMax = 600;
    // Whole pixels per cell that fit both directions, with two cells of margin; for a 128 x 146
    // region starting at 1, that is min(800/129, 600/147) = min(6, 4) = 4.
    page.Scale = std::min(800 / (page.xE - page.xB + 2), 600 / (page.yE - page.yB + 2));
    std::tie(page.mpLatBegin, page.mpLonBegin) =
        latLonOf(ws.model, ws.projection, page.xB, page.yB);
    std::tie(page.mpLatEnd, page.mpLonEnd) = latLonOf(ws.model, ws.projection, page.xE, page.yE);
    QImage map(800, 600, QImage::Format_RGB32);
    std::size_t drawn = 0;
    // Land alone, so the markers' share shows as the difference from the next timing.
    const double land = best(3, [&] {
        StationMapCanvas canvas(map, page);
        canvas.drawLand(ws.model);
    });
    const double all = best(3, [&] {
        StationMapCanvas canvas(map, page);
        canvas.drawLand(ws.model);
        // Reading the stations from the store is inside the timed part.
        auto markers = stationMarkers(ws, page, mapStations(db), accounts);
        drawn = markers.size();
        canvas.drawMarkers(markers);
    });
    std::printf("stations=%ld\nlist_first_screen_seconds=%.4f\nlist_sorted_by_ship_seconds=%.4f\n"
                "station_rows_seconds=%.5f\nmap_land_seconds=%.4f\nmap_all_stations_seconds=%.4f\n"
                "markers=%zu\nlist_made_at_request_end_seconds=%.3f\n",
                stations, open, sorted, station, land, all, drawn, list);
    return 0;
}
