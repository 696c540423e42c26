// Moving station files into PostgreSQL: the rows of a station file (or of an ICES text
// file, converted first) are copied into a table in one transaction, the table and its
// indexes are made when missing, and a sample already there is not added twice.
#pragma once

#include <functional>
#include <string>

namespace quorlen {

struct PgImportResult {
    long rows = 0;  // rows read from the file
    long added = 0; // rows new to the table; the others were there already
};

// Copies the HydroChem rows of `stationFile` into `table` on the server of `conninfo`. A
// row is the sample (server_id, id, ObsDate, ObsDep); one whose sample is in the table
// already, or repeats an earlier row of the file, is left out. Nothing changes when any step
// fails. Throws std::runtime_error (a file that is not a station file, a refused connection,
// a table of another shape); `progress` is told the rows read so far.
PgImportResult importStationFile(const std::string& stationFile, const std::string& conninfo,
                                 const std::string& table,
                                 const std::function<void(long)>& progress = {});

} // namespace quorlen
