// The row loader: turns station text lines (names line, types line, data lines in the
// column order of HydroChem) into rows of a station store.
#pragma once

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <string>
#include <string_view>
#include <vector>

namespace quorlen {

// What a source promises beyond the columns' types: a portal answer has exactly the 32
// fields and only the databases it was asked for.
struct HydroChemRowRules {
    bool exactFieldCount = false;
    std::vector<int> serverIds; // the databases rows may come from; empty: any
};

// Inserts station data lines one at a time through one prepared statement, so that lines
// can be loaded as they arrive; the caller owns the transaction.
class HydroChemRowLoader {
  public:
    HydroChemRowLoader(SQLite::Database& db, std::string source, HydroChemRowRules rules = {});
    // Line `lineNo` (counted from 1, for messages) as a HydroChem row. A line that does not
    // split into at least 32 fields (exactly 32 under the rules), whose numbers do not parse,
    // whose database the rules do not allow, or that SQLite refuses throws a FileError naming
    // the source and the line; nothing of it is stored then.
    void insert(std::string_view line, long lineNo);
    long inserted() const { return inserted_; }

  private:
    SQLite::Statement insert_;
    std::string source_;
    HydroChemRowRules rules_;
    std::vector<std::string> f_;
    long inserted_ = 0;
};

// Inserts lines[first..last] as HydroChem rows in one transaction and returns how many were
// inserted. A line that does not split into at least 32 fields, or whose numbers do not
// parse, stops the load with a FileError naming `source` and the line (index + 1); the rows
// before it are committed. An empty value field is stored as null (an absent value).
long insertHydroChemLines(SQLite::Database& db, const std::vector<std::string>& lines, long first,
                          long last, const std::string& source);

// Lines 0 and 1 (names and types) must exist; lines 2..iEnd are inserted, then the five
// indexes are created. Nothing is deleted first. After a bad line no index is made.
void consumeHTTPdata(SQLite::Database& db, const std::vector<std::string>& lines, long iEnd,
                     const std::string& source = "station data");

} // namespace quorlen
