// Formatting of answer lines.
#include "portal/AnswerWriter.h"

#include "stations/Parameters.h"

#include <SQLiteCpp/Column.h>
#include <cmath>
#include <fmt/format.h>

namespace quorlen {

namespace {

// Shortest text that reads back as the same double.
void appendReal(std::string& out, double v) {
    fmt::format_to(std::back_inserter(out), "{}", v);
}

void appendText(std::string& out, SQLite::Statement& row, int column) {
    const char* t = row.getColumn(column).getText("");
    appendQuoted(out, t);
}

} // namespace

void appendQuoted(std::string& out, std::string_view text) {
    out.push_back('"');
    for (char c : text) {
        if (c == '"')
            out += "\"\"";
        else if (static_cast<unsigned char>(c) < 32 || c == 127)
            out.push_back(' ');
        else
            out.push_back(c);
    }
    out.push_back('"');
}

void appendDatabaseLine(std::string& out, const DatabaseConfig& d) {
    out += std::to_string(d.id);
    out += ',';
    out += d.color;
    out += d.checked ? ",true," : ",false,";
    appendQuoted(out, d.name);
    out += "\r\n";
}

void appendNamesLine(std::string& out) {
    for (int i = 0; i < nHydroChemColumns; ++i) {
        if (i) out.push_back(',');
        out += HydroChemColumn[std::size_t(i)];
    }
    out += "\r\n";
}

void appendTypesLine(std::string& out) {
    for (int i = 0; i < nHydroChemColumns; ++i) {
        if (i) out.push_back(',');
        out += HydroChemTypeWord[std::size_t(i)];
    }
    out += "\r\n";
}

bool appendRowLine(std::string& out, SQLite::Statement& row, int serverId) {
    double lat = row.getColumn(2).getDouble(), lon = row.getColumn(3).getDouble();
    double depth = row.getColumn(7).getDouble();
    if (!std::isfinite(lat) || !std::isfinite(lon) || !std::isfinite(depth)) return false;
    fmt::format_to(std::back_inserter(out), "{},", serverId);
    appendText(out, row, 1);
    out.push_back(',');
    appendReal(out, lat);
    out.push_back(',');
    appendReal(out, lon);
    for (int c : {4, 5, 6}) {
        out.push_back(',');
        appendText(out, row, c);
    }
    out.push_back(',');
    appendReal(out, depth);
    for (int p = 0; p < nParams; ++p) {
        auto value = row.getColumn(valueColumn(p));
        long long flag = row.getColumn(flagColumn(p)).getInt64();
        double v = value.isNull() ? 0.0 : value.getDouble();
        if (flag <= 0 || !std::isfinite(v)) {
            out += ",0,0";
        } else {
            out.push_back(',');
            appendReal(out, v);
            fmt::format_to(std::back_inserter(out), ",{}", flag);
        }
    }
    out += "\r\n";
    return true;
}

} // namespace quorlen
