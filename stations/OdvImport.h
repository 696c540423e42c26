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

// Converts an ODV spreadsheet into a new station file at `dbPath` in one transaction, then
// creates the five indexes; every sample is stored under `serverId`. A missing required
// column, a bad date, position, depth, number or flag, and decimal commas mixed with points
// throw FileError naming the line and the column before anything reaches `dbPath`; a
// previous file there is replaced only by a complete conversion. Returns the number of
// samples.
long convertOdvFile(const std::string& textPath, const std::string& dbPath, int serverId,
                    const OdvLog& log = {}, const IcesProgress& progress = {});

// Like readIcesDataset, for an ODV spreadsheet: a ".sqlite" file is taken as it is,
// anything else is converted into the ".sqlite" file beside it; `notes` gets the log lines.
IcesDataset readOdvDataset(const std::string& path, int serverId, std::vector<std::string>& notes,
                           const IcesProgress& progress = {});

} // namespace quorlen
