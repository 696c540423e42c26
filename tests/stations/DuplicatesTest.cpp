/*
 * Fills a fresh embedded store with casts placed by metres north and seconds after a fixed time,
 * runs removeDupicates with minutes and metres limits, and checks which station ids survive and
 * how many were removed. The cases show that two casts count as duplicates only when they are
 * closer than both limits. The one with more depth rows stays; on a tie, the one that comes
 * earlier in time stays, or at equal time the one stored first. The demo data, the progress
 * callback and the two helper distances are checked as well.
 */
#include "stations/Duplicates.h"

#include "stations/StationStore.h"
#include "tests/support/TestSupport.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <cmath>
#include <filesystem>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <numbers>
#include <set>

using namespace quorlen;
using namespace quorlen::test;

namespace {

// `depths` is the number of rows written for the cast, at 0, 5, 10 m and so on. `server` and `id`
// together name a station.
struct Cast {
    int server;
    std::string id;
    double northMetres;  // from 55 N 15 E
    double secondsAfter; // from 1990-07-01 12:00:00, to the millisecond
    int depths;
};

// Loads the casts into a fresh store, removes duplicates with 1 minute and 1 minute of arc
// (or the given criteria) and returns the identifiers left, with the count removed.
std::pair<std::set<std::string>, int> removeFrom(const std::vector<Cast>& casts, double minutes = 1,
                                                 double metres = 1852) {
    TempDir dir;
    EmbeddedStore store(dir.file("s.sqlite"));
    auto& db = store.embedConnection();
    SQLite::Statement ins(db, "insert into HydroChem(server_id, id, Latitude, Longitude, ObsDate, "
                              "ObsTime, Ship, ObsDep) values (?, ?, ?, 15, ?, '', '', ?)");
    SQLite::Transaction transaction(db);
    for (const auto& c : casts) {
        // Milliseconds after midnight. For example, 0.5 s gives 43200500, which is written as
        // "12:00:00.500".
        const long ms = 12 * 3600000L + std::lround(c.secondsAfter * 1000);
        const long s = ms / 1000;
        std::string when =
            fmt::format("1990-07-01 {:02}:{:02}:{:02}", s / 3600, s / 60 % 60, s % 60);
        // The fraction is written only when it is not zero, so whole seconds stay as "hh:mm:ss".
        if (ms % 1000) when += fmt::format(".{:03}", ms % 1000); // as the portal writes them
        for (int d = 0; d < c.depths; ++d) {
            ins.bind(1, c.server);
            ins.bind(2, c.id);
            // Metres north become degrees of latitude through the metres in one degree of arc,
            // EarthRadiusMetres·π/180.
            ins.bind(3, 55.0 + c.northMetres / (EarthRadiusMetres * std::numbers::pi / 180));
            ins.bind(4, when);
            ins.bind(5, double(d) * 5);
            ins.exec();
            ins.reset();
        }
    }
    transaction.commit();
    // Indexes are built before removeDupicates, in the same order the demo test uses.
    createStationIndexes(db);
    // Returns the number of stations removed.
    int n = removeDupicates(db, minutes, metres);
    std::set<std::string> left;
    SQLite::Statement q(db, "select distinct id from HydroChem");
    while (q.executeStep())
        left.insert(q.getColumn(0).getString());
    return {left, n};
}

using Ids = std::set<std::string>;

} // namespace

// Times: 59 s apart is a duplicate but 60 s is not. Casts at 0.5 s and 60 s are 59.5 s apart, a
// duplicate. Casts at 0.3 s and 60.5 s are 60.2 s apart, not one. In "three within reach", each
// neighbour is within 1852 m, and B, with 9 depths, outlasts both others.
TEST(Duplicates, CloseStationsKeepTheOneWithMoreDepths) {
    struct Case {
        const char* what;
        std::vector<Cast> casts;
        Ids left;
        int removed;
    } cases[] = {
        {"fewer depths first", {{1, "A", 0, 0, 10}, {1, "B", 1000, 30, 12}}, {"B"}, 1},
        {"fewer depths later", {{1, "A", 0, 0, 12}, {1, "B", 1000, 30, 10}}, {"A"}, 1},
        {"a tie keeps the earlier", {{1, "A", 0, 0, 10}, {1, "B", 1000, 30, 10}}, {"A"}, 1},
        {"2000 m apart", {{1, "A", 0, 0, 10}, {1, "B", 2000, 0, 12}}, {"A", "B"}, 0},
        {"70 s apart", {{1, "A", 0, 0, 10}, {1, "B", 0, 70, 12}}, {"A", "B"}, 0},
        {"60 s is a whole minute", {{1, "A", 0, 0, 10}, {1, "B", 0, 60, 12}}, {"A", "B"}, 0},
        {"59 s is not", {{1, "A", 0, 0, 10}, {1, "B", 0, 59, 12}}, {"B"}, 1},
        {"59.5 s across a whole minute", {{1, "A", 0, 0.5, 10}, {1, "B", 0, 60, 12}}, {"B"}, 1},
        {"60.2 s from a fraction", {{1, "A", 0, 0.3, 10}, {1, "B", 0, 60.5, 12}}, {"A", "B"}, 0},
        {"three within reach",
         {{1, "A", 0, 0, 5}, {1, "B", 500, 10, 9}, {1, "C", 900, 20, 7}},
         {"B"},
         2},
        {"same cast in two databases", {{1, "A", 0, 0, 4}, {2, "A", 0, 0, 4}}, {"A"}, 1},
        // At the same time the station whose first row comes first in the store is the
        // reference, whatever its name.
        {"same time, a tie keeps the first stored",
         {{1, "B", 0, 0, 10}, {1, "A", 1000, 0, 10}},
         {"B"},
         1},
        {"same time, three in a row",
         {{1, "C", 0, 0, 5}, {1, "B", 500, 0, 7}, {1, "A", 900, 0, 7}},
         {"B"},
         2},
        // A station's rows need not follow one another: all of them count and go.
        {"rows apart, fewer in all",
         {{1, "A", 0, 0, 3}, {1, "B", 1000, 0, 10}, {1, "A", 0, 0, 3}},
         {"B"},
         1},
        {"rows apart, more in all",
         {{1, "A", 0, 0, 6}, {1, "B", 1000, 0, 10}, {1, "A", 0, 0, 6}},
         {"A"},
         1},
    };
    for (const auto& c : cases) {
        auto [left, n] = removeFrom(c.casts);
        EXPECT_EQ(left, c.left) << c.what;
        EXPECT_EQ(n, c.removed) << c.what;
    }
}

// A limit of zero in either time or distance removes nothing, even for casts at the same place and
// time.
TEST(Duplicates, ZeroCriteriaRemoveNothing) {
    std::vector<Cast> same = {{1, "A", 0, 0, 4}, {1, "B", 0, 0, 5}};
    EXPECT_EQ(removeFrom(same, 0, 1852).second, 0);
    EXPECT_EQ(removeFrom(same, 1, 0).second, 0);
}

// The bundled demo file is copied first because removeDupicates deletes rows from it.
TEST(Duplicates, DemoDataHasFortyDuplicates) {
    TempDir dir;
    std::filesystem::copy_file(bundledData("stations.sqlite"), dir.file("demo.sqlite"));
    auto db = openStationFile(dir.file("demo.sqlite"), SQLite::OPEN_READWRITE);
    long before =
        long(db.execAndGet("select count(*) from (select distinct server_id, id from HydroChem)")
                 .getInt64());
    EXPECT_EQ(before, 800);
    createStationIndexes(db);
    // The stations left are told as the removal goes: 800 first, one less per deletion.
    std::vector<long> told;
    // The callback is told 41 times: once at 800 before any deletion, then once after each of the
    // 40.
    EXPECT_EQ(removeDupicates(db, 1, MetresPerArcMinute, [&](long n) { told.push_back(n); }), 40);
    ASSERT_EQ(told.size(), 41u);
    for (std::size_t k = 0; k < told.size(); ++k)
        EXPECT_EQ(told[k], 800 - long(k));
    // A second pass finds nothing left to remove.
    EXPECT_EQ(removeDupicates(db, 1, MetresPerArcMinute), 0);
}

TEST(Duplicates, HaversineAndMinutes) {
    // For this radius, one arc minute of latitude is about 1853.25 m, and a half turn along the
    // equator is π times the radius.
    EXPECT_NEAR(haversineMetres(55, 15, 55 + 1.0 / 60, 15), 1853.25, 0.01);
    EXPECT_NEAR(haversineMetres(0, 0, 0, 180), std::numbers::pi * EarthRadiusMetres, 1e-6);
    // Arguments are in days. 119/86400 of a day is 119 s, which counts as 1 whole minute, and the
    // order of the arguments does not matter.
    EXPECT_EQ(minutesApart(1.0, 1.0 + 119.0 / 86400), 1);
    EXPECT_EQ(minutesApart(1.0 + 120.0 / 86400, 1.0), 2);
}
