// Formatting of answer lines.
#include "portal/AnswerWriter.h"

#include "stations/Parameters.h"

#include <charconv>
#include <cmath>
#include <sqlite3.h>

namespace quorlen {

namespace {

// Shortest text that reads back as the same double.
void appendReal(std::string& out, double v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

void appendInt(std::string& out, long long v) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

void appendText(std::string& out, sqlite3_stmt* row, int column) {
    const unsigned char* t = sqlite3_column_text(row, column);
    appendQuoted(out, t ? std::string_view(reinterpret_cast<const char*>(t),
                                           std::size_t(sqlite3_column_bytes(row, column)))
                        : std::string_view());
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

bool appendRowLine(std::string& out, sqlite3_stmt* row, int serverId) {
    double lat = sqlite3_column_double(row, 2), lon = sqlite3_column_double(row, 3);
    double depth = sqlite3_column_double(row, 7);
    if (!std::isfinite(lat) || !std::isfinite(lon) || !std::isfinite(depth)) return false;
    appendInt(out, serverId);
    out.push_back(',');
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
        long long flag = sqlite3_column_int64(row, flagColumn(p));
        // A null value reads as 0, which is what an absent or flagged-null value is sent as.
        double v = sqlite3_column_double(row, valueColumn(p));
        if (flag <= 0 || !std::isfinite(v)) {
            out += ",0,0";
        } else {
            out.push_back(',');
            appendReal(out, v);
            out.push_back(',');
            appendInt(out, flag);
        }
    }
    out += "\r\n";
    return true;
}

} // namespace quorlen
