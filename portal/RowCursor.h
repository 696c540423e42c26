// A station query on a portal connection through SQLite's C interface: the answer's rows
// are read column by column at the speed of the library itself.
#pragma once

#include "stations/StationFilter.h"

#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace quorlen {

class RowCursor {
  public:
    // Prepares `sql` (the station condition with parameters 1..7, the database number as 8)
    // and binds the values; throws std::runtime_error with SQLite's message.
    RowCursor(sqlite3* db, const std::string& sql, const StationFilter& f, int serverId);
    ~RowCursor();
    RowCursor(const RowCursor&) = delete;
    RowCursor& operator=(const RowCursor&) = delete;

    // The next row; false at the end. Throws std::runtime_error on an SQL error.
    bool step();
    sqlite3_stmt* row() const { return st_; }

  private:
    [[noreturn]] void fail(const char* what) const;
    sqlite3* db_;
    sqlite3_stmt* st_ = nullptr;
};

} // namespace quorlen
