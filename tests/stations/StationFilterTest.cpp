#include "stations/StationFilter.h"

#include "stations/StationStore.h"

#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>
#include <set>

using namespace quorlen;

namespace {

// The identifiers a filter selects from a few one-row stations.
std::set<std::string> selected(const StationFilter& f) {
    SQLite::Database db(":memory:", SQLite::OPEN_READWRITE);
    registerStationFunctions(db);
    createStationTables(db);
    db.exec("insert into HydroChem(server_id, id, Latitude, Longitude, ObsDate, ObsTime, Ship, "
            "ObsDep) values "
            "(1, 'in', 55.0, 15.0, '1996-07-10 12:00:00', '', '', 0),"
            "(1, 'edge', 54.000002, 15.0, '1996-07-10 12:00:00', '', '', 0),"
            "(1, 'south', 53.9999, 15.0, '1996-07-10 12:00:00', '', '', 0),"
            "(1, 'east', 55.0, 20.5, '1996-07-10 12:00:00', '', '', 0),"
            "(2, 'firstDay', 55.0, 15.0, '1996-06-01', '', '', 0),"
            "(2, 'lastDayMidnight', 55.0, 15.0, '1998-08-31', '', '', 0),"
            "(2, 'lastDayMorning', 55.0, 15.0, '1998-08-31 06:00:00', '', '', 0),"
            "(2, 'winter', 55.0, 15.0, '1997-01-15 12:00:00', '', '', 0),"
            "(2, 'summer97', 55.0, 15.0, '1997-08-15 12:00:00', '', '', 0),"
            "(2, 'before', 55.0, 15.0, '1996-05-31 23:59:59', '', '', 0)");
    SQLite::Statement q(db, localStationQuery());
    bindStationFilter(q, f);
    std::set<std::string> ids;
    while (q.executeStep())
        ids.insert(q.getColumn(1).getString());
    return ids;
}

} // namespace

TEST(StationFilter, AreaPeriodAndSeasonalWindow) {
    StationFilter f{54.000004, 56.0, 14.0, 20.0, {1996, 6, 1}, {1998, 8, 31}, 91};
    // Coordinates count to five decimals (54.000004 selects from 54.00000); a time after midnight
    // of the last day is outside the period; winter lies outside the June-August window of every
    // year.
    EXPECT_EQ(selected(f),
              (std::set<std::string>{"in", "edge", "firstDay", "lastDayMidnight", "summer97"}));
    // A window across the year end: November to February.
    StationFilter w{54.0, 56.0, 14.0, 20.0, {1996, 11, 1}, {1998, 2, 28}, 119};
    EXPECT_EQ(selected(w), (std::set<std::string>{"winter"}));
}
