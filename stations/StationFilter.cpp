// The shared station selection condition.
#include "stations/StationFilter.h"

#include "core/Format.h"

namespace quorlen {

namespace {

double fiveDecimals(double v) {
    return parseReal(fmtWD(v, 0, 5)).value_or(v);
}

} // namespace

const char* stationFilterWhere() {
    return "where (Latitude between ?1 and ?2) and (Longitude between ?3 and ?4) and (ObsDate "
           "between ?5 and ?6) and (Mod(julianday(ObsDate) - julianday(?5), 365.0) <= ?7)";
}

std::string localStationQuery() {
    return std::string("select * from Hydrochem ") + stationFilterWhere();
}

void bindStationFilter(SQLite::Statement& q, const StationFilter& f) {
    q.bind(1, fiveDecimals(f.LatBegin));
    q.bind(2, fiveDecimals(f.LatEnd));
    q.bind(3, fiveDecimals(f.LonBegin));
    q.bind(4, fiveDecimals(f.LonEnd));
    q.bind(5, formatDate(f.DateBegin));
    q.bind(6, formatDate(f.DateEnd));
    q.bind(7, f.timeWindow);
}

} // namespace quorlen
