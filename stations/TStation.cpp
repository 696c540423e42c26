// Station record operations.
#include "stations/TStation.h"

#include "core/Format.h"
#include "stations/StationDate.h"

#include <SQLiteCpp/Statement.h>

namespace quorlen {

// count(*) always returns exactly one row, so one executeStep reads it; only rows matching both
// server_id and id are counted.
long TStation::getNumberOfHorizons(SQLite::Database& db) const {
    SQLite::Statement q(db, "select count(*) from HydroChem where server_id=? and id=?");
    q.bind(1, server_id);
    q.bind(2, id);
    q.executeStep();
    return long(q.getColumn(0).getInt64());
}

// Each coordinate is padded to width 9 with 4 decimals, so the columns of many stations line up.
std::string TStation::ToString() const {
    return std::to_string(server_id) + ", " + id + ", " + fmtWD(lat, 9, 4) + ", " +
           fmtWD(lon, 9, 4) + ", " + formatDateTime(obsDate);
}

} // namespace quorlen
