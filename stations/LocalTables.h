// Local tables: the stations of the store saved to a file and read back, without any
// server. A ".sqlite" file is a complete SQLite copy of the store; a ".txt" file saved is an
// ODV spreadsheet; any other name is a comma-separated table in the column order of HydroChem.
#pragma once

#include <SQLiteCpp/Database.h>
#include <string>
#include <vector>

namespace quorlen {

// A name ending in ".sqlite" (any case).
bool isSqliteTable(const std::string& path);

// "Read": a ".sqlite" file replaces the store's rows with its HydroChem rows, and the log
// gets one count line; a ".txt" ODV spreadsheet adds its samples (a table saved here under
// its own database numbers and station ids, any other under a server number one above the
// store's largest), and the log gets a count line and one line per column not read; any other file
// adds its rows through the row loader (which makes the indexes). Either way a failure (no
// HydroChem table, a bad line, a bad spreadsheet) leaves the store's rows exactly as they were and
// throws with the text to show.
void readLocalTable(SQLite::Database& store, const std::string& path,
                    std::vector<std::string>& log);

// "Save": a ".sqlite" name gets a consistent copy made with SQLite's backup, even while
// statements of the store are open; a ".txt" name an ODV generic spreadsheet; any other
// name the CSV table. Either way the file only
// replaces an earlier one when it is complete. Throws FileError or SQLite's exception.
void saveLocalTable(SQLite::Database& store, const std::string& path);

// The CSV table of the store's rows, as text with CR LF line ends.
void writeCsvTable(SQLite::Database& store, const std::string& path);
// Text field of the CSV table: trimmed, blanks made "_", quoted with quotes doubled.
std::string preparedText(std::string_view s);

} // namespace quorlen
