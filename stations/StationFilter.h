// The selection of station rows by area, period and seasonal window, as one SQL condition
// with bound values: used on local station files and by the data portal alike.
#pragma once

#include "stations/StationDate.h"

#include <SQLiteCpp/Statement.h>
#include <string>

namespace quorlen {

struct StationFilter {
    double LatBegin = 0, LatEnd = 0, LonBegin = 0, LonEnd = 0;
    Date DateBegin, DateEnd;
    int timeWindow = 0; // days after the first day's day of the year
};

// "where (Latitude between ?1 and ?2) and (Longitude between ?3 and ?4) and (ObsDate
// between ?5 and ?6) and (Mod(julianday(ObsDate) - julianday(?5), 365.0) <= ?7)". The
// statement must run on a connection with the station functions registered.
const char* stationFilterWhere();
// The query of a local station file: every column of the matching rows.
std::string localStationQuery();
// The values of parameters 1..7. Coordinates are rounded to five decimals, so the condition
// selects what it would with the coordinates written as "%.5f" into it.
struct StationFilterValues {
    double coordinates[4];
    std::string DateBegin, DateEnd;
    int timeWindow;
};
StationFilterValues stationFilterValues(const StationFilter& f);
// Binds parameters 1..7.
void bindStationFilter(SQLite::Statement& q, const StationFilter& f);

} // namespace quorlen
