// Import of Ocean Data View generic spreadsheets: a tab-separated file of samples converted
// into a local station file beside it, with the columns of the twelve parameters found by
// name and unit and the ODV generic quality flags turned into station flags.
#pragma once

#include "stations/IcesImport.h"

#include <functional>
#include <string>

namespace quorlen {

// Receives one line per column that is not read (unknown variables, units not converted).
using OdvLog = std::function<void(const std::string&)>;

// Whether a text file looks like an ODV spreadsheet rather than an ICES export: it starts
// with "//" comment lines, or its titles hold "Cruise", "Station" and an ODV date column.
bool isOdvSpreadsheet(const std::string& path);

// Which database numbers and station ids the samples are stored under.
enum class OdvStations {
    // Every sample under the number given, as a registered database needs; a station name
    // that a later station of the file uses again is made unique.
    Registered,
    // A table this program saved keeps each station's database number and id; a
    // spreadsheet without the database column is read as Registered.
    AsSaved,
};

// Converts an ODV spreadsheet into a new station file at `dbPath` in one transaction, then
// creates the five indexes; samples are stored under `serverId` as `stations` says. A missing
// required column, a line whose fields do not pair with the titles, a bad date, position,
// depth, number or flag, decimal commas mixed with points, a last line without line end and
// a file without samples throw FileError naming the line (and the column) before anything
// reaches `dbPath`; a previous file there is replaced only by a complete conversion. Returns
// the number of samples.
long convertOdvFile(const std::string& textPath, const std::string& dbPath, int serverId,
                    const OdvLog& log = {}, const IcesProgress& progress = {},
                    OdvStations stations = OdvStations::Registered);

// Like readIcesDataset, for an ODV spreadsheet: a ".sqlite" file is taken as it is,
// anything else is converted into the ".sqlite" file beside it; `notes` gets the log lines.
IcesDataset readOdvDataset(const std::string& path, int serverId, std::vector<std::string>& notes,
                           const IcesProgress& progress = {});

} // namespace quorlen
