// The shared station selection condition.
#include "stations/StationFilter.h"

#include "core/Format.h"

namespace quorlen {

namespace {

// Formats with five decimals and reads the text back, so 54.123456 becomes 54.12346; v itself is
// used when the text does not parse.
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

StationFilterValues stationFilterValues(const StationFilter& f) {
    return {{fiveDecimals(f.LatBegin), fiveDecimals(f.LatEnd), fiveDecimals(f.LonBegin),
             fiveDecimals(f.LonEnd)},
            formatDate(f.DateBegin),
            formatDate(f.DateEnd),
            f.timeWindow};
}

void bindStationFilter(SQLite::Statement& q, const StationFilter& f) {
    StationFilterValues v = stationFilterValues(f);
    for (int i = 0; i < 4; ++i)
        q.bind(i + 1, v.coordinates[i]);
    q.bind(5, v.DateBegin);
    q.bind(6, v.DateEnd);
    q.bind(7, v.timeWindow);
}

} // namespace quorlen
