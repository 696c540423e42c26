// Formatting of answer lines.
#include "portal/AnswerWriter.h"

#include "stations/Parameters.h"

#include <charconv>
#include <cmath>

namespace quorlen {

// to_chars with no format gives the shortest text that reads back as the same double, which fits
// in 32 bytes.
void appendReal(std::string& out, double v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// 24 bytes hold the 20 characters of the most negative long long.
void appendInt(std::string& out, long long v) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

void appendQuoted(std::string& out, std::string_view text) {
    out.push_back('"');
    for (char c : text) {
        // Quotes are doubled, so a"b becomes "a""b". Control characters and DEL become a blank, so
        // a field never breaks a line.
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
    // checked becomes the word true or false, between the colour and the quoted name.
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

bool appendRowLine(std::string& out, const HydroRow& row, int serverId) {
    double lat = row.Latitude, lon = row.Longitude, depth = row.ObsDep;
    // The check comes before anything is appended, so a row that is refused leaves out unchanged.
    if (!std::isfinite(lat) || !std::isfinite(lon) || !std::isfinite(depth)) return false;
    appendInt(out, serverId);
    out.push_back(',');
    appendQuoted(out, row.id);
    out.push_back(',');
    appendReal(out, lat);
    out.push_back(',');
    appendReal(out, lon);
    for (std::string_view t : {row.ObsDate, row.ObsTime, row.Ship}) {
        out.push_back(',');
        appendQuoted(out, t);
    }
    out.push_back(',');
    appendReal(out, depth);
    // Every parameter adds a value and a flag. A flag of 0 or less, or a non-finite value, sends
    // 0,0, so the number of columns stays fixed.
    for (int p = 0; p < nParams; ++p) {
        long long flag = row.flag[std::size_t(p)];
        // A null value reads as 0, which is what an absent or flagged-null value is sent as.
        double v = row.value[std::size_t(p)];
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
