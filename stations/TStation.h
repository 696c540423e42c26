// One station named in memory: the database it comes from, its identifier, position and
// time of observation. Duplicate removal works on lists of them.
#pragma once

#include <SQLiteCpp/Database.h>
#include <string>

namespace quorlen {

struct TStation {
    int server_id = 0;
    std::string id;
    double lat = 0, lon = 0;
    double obsDate = 0; // date-time: days since 1899-12-30

    // Rows of this station in HydroChem of `db` (0 when it has none).
    long getNumberOfHorizons(SQLite::Database& db) const;
    // "server_id, id, lat, lon, yyyy-mm-dd hh:nn:ss" with the coordinates as %9.4f.
    std::string ToString() const;
};

} // namespace quorlen
