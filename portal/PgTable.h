// The PostgreSQL table of station rows: its columns, indexes and the station condition.
//
// Besides the 32 HydroChem columns the table has `seq`, the order of the rows as their file
// held them (answers are sent in it, as a station file sends its rows), and `obsjulian`,
// julianday(ObsDate) as SQLite computes it, so that the seasonal window selects exactly
// the rows a station file would. Texts compare byte by byte (collation "C"), as SQLite's do.
// A sample is one row per (server_id, id, ObsDate, ObsDep): the import keeps the first.
#pragma once

#include <string>
#include <vector>

struct pg_conn;

namespace quorlen {

// "seq::int8, id::text, latitude::float8, …, qchl::int8": the row columns in the order the
// back end reads them (seq first, then the HydroChem columns from id on), cast to the types
// it reads in binary, so a table made by other means with other number types still reads.
std::string pgRowColumns();
// The station condition with parameters $1..$4 (coordinates), $5 and $6 (dates as text),
// $7 (window in days), $8 (server_id) and $9 (julian day of the first date).
const char* pgStationWhere();
// The order the import stores rows in: by half-degree cell, then date, so that the rows of a
// sea area and period share pages (answers are still sent in `seq` order).
const char* pgAreaOrder();
// Statements that create the table and its indexes when they are missing (`table` unquoted).
std::vector<std::string> pgCreateTableSql(pg_conn* c, const std::string& table);
std::vector<std::string> pgCreateIndexSql(pg_conn* c, const std::string& table);

} // namespace quorlen
