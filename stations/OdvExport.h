// Export of the station store as an Ocean Data View generic spreadsheet: one tab-separated
// line per sample with the station's metadata repeated, each parameter with its ODV generic
// quality column, and the station flag kept where the generic scheme cannot carry it.
#pragma once

#include <SQLiteCpp/Database.h>
#include <string>

namespace quorlen {

// A name ending in ".txt" (any case), the extension ODV gives its spreadsheets.
bool isOdvTableName(const std::string& path);

// Writes the rows of HydroChem, station by station; the file replaces an earlier one only
// when complete. Throws FileError or SQLite's exception. Returns the number of samples.
long writeOdvSpreadsheet(SQLite::Database& store, const std::string& path);

} // namespace quorlen
