/*
 * Reads temperature and salinity samples from HydroChem rows whose qTEMP and qSALIN are both
 * positive, ordered by station and then depth. Both overloads share one select and one order
 * clause, and readRows appends each result row to the output. The station overload prepares a
 * single statement and reruns it per key, so results follow the order of the keys.
 */
#include "stations/TsSamples.h"

#include <SQLiteCpp/Statement.h>

namespace quorlen {
namespace {

constexpr const char* kSelect =
    "select server_id, id, Latitude, Longitude, ObsDep, TEMP, SALIN from Hydrochem\n"
    " where qTEMP > 0 and qSALIN > 0";
constexpr const char* kOrder = "\n order by server_id, id, ObsDep";

void readRows(SQLite::Statement& q, std::vector<TsSample>& out) {
    while (q.executeStep()) {
        TsSample r;
        r.server_id = q.getColumn(0).getInt();
        r.id = q.getColumn(1).getString();
        r.lat = q.getColumn(2).getDouble();
        r.lon = q.getColumn(3).getDouble();
        r.depth = q.getColumn(4).getDouble();
        // A present value stored as NULL counts as 0, as everywhere a number is needed.
        r.t = q.getColumn(5).getDouble();
        r.s = q.getColumn(6).getDouble();
        out.push_back(std::move(r));
    }
}

} // namespace

std::vector<TsSample> tsSamples(SQLite::Database& db, const std::optional<LatLonBox>& box) {
    std::string sql = kSelect;
    // between includes both bounds and matches nothing when lat1 exceeds lat2 or lon1 exceeds
    // lon2.
    if (box) sql += " and Latitude between ? and ? and Longitude between ? and ?";
    SQLite::Statement q(db, sql + kOrder);
    if (box) {
        q.bind(1, box->lat1);
        q.bind(2, box->lat2);
        q.bind(3, box->lon1);
        q.bind(4, box->lon2);
    }
    std::vector<TsSample> out;
    readRows(q, out);
    return out;
}

std::vector<TsSample> tsSamples(SQLite::Database& db, const std::vector<StationKey>& stations) {
    SQLite::Statement q(db, std::string(kSelect) + " and server_id = ? and id = ?" + kOrder);
    std::vector<TsSample> out;
    for (const StationKey& k : stations) {
        q.reset();
        q.bind(1, k.server_id);
        q.bind(2, k.id);
        readRows(q, out);
    }
    return out;
}

} // namespace quorlen
