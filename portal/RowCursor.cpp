// Prepared station queries on raw SQLite statements.
#include "portal/RowCursor.h"

#include <sqlite3.h>
#include <stdexcept>

namespace quorlen {

// Parameters 1 to 4 take the coordinates, 5 and 6 the dates as text, 7 the time window and 8
// serverId. The chained ok stops binding at the first failure.
RowCursor::RowCursor(sqlite3* db, const std::string& sql, const StationFilter& f, int serverId)
    : db_(db) {
    if (sqlite3_prepare_v2(db_, sql.c_str(), int(sql.size()), &st_, nullptr) != SQLITE_OK)
        fail("cannot prepare the station query");
    StationFilterValues v = stationFilterValues(f);
    bool ok = true;
    for (int i = 0; i < 4; ++i)
        ok = ok && sqlite3_bind_double(st_, i + 1, v.coordinates[i]) == SQLITE_OK;
    // SQLITE_TRANSIENT makes SQLite copy the text, so the strings in v may go away once the
    // constructor returns.
    ok = ok && sqlite3_bind_text(st_, 5, v.DateBegin.c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK;
    ok = ok && sqlite3_bind_text(st_, 6, v.DateEnd.c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK;
    ok = ok && sqlite3_bind_int(st_, 7, v.timeWindow) == SQLITE_OK;
    ok = ok && sqlite3_bind_int(st_, 8, serverId) == SQLITE_OK;
    if (!ok) fail("cannot bind the station query");
}

RowCursor::~RowCursor() {
    sqlite3_finalize(st_);
}

// Any result other than a row or the end throws with the connection's latest error message.
bool RowCursor::step() {
    int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fail("the station query failed");
}

void RowCursor::fail(const char* what) const {
    throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db_));
}

} // namespace quorlen
