// Text lines of the portal's answers: database list lines, the names and types lines, and
// one data line per HydroChem row with absent values written as 0 with flag 0.
#pragma once

#include "portal/HydroRow.h"
#include "portal/PortalConfig.h"

#include <string>
#include <string_view>

namespace quorlen {

// id,colour,true|false,"name" and CR LF.
void appendDatabaseLine(std::string& out, const DatabaseConfig& d);
// The 32 column names, comma-separated, and CR LF.
void appendNamesLine(std::string& out);
// The 32 type words, comma-separated, and CR LF.
void appendTypesLine(std::string& out);
// A row as database `serverId`. Returns false (and appends nothing) when the row has no
// finite position or depth.
bool appendRowLine(std::string& out, const HydroRow& row, int serverId);
// The shortest text that reads back as the same double; a decimal integer.
void appendReal(std::string& out, double v);
void appendInt(std::string& out, long long v);
// A text field in double quotes, inner quotes doubled, control characters made blanks.
void appendQuoted(std::string& out, std::string_view text);

} // namespace quorlen
