// Writing the store as an ODV generic spreadsheet that ODV and the import of this program
// both read.
#include "stations/OdvExport.h"

#include "core/AtomicFile.h"
#include "core/Format.h"
#include "stations/OdvFormat.h"

#include <SQLiteCpp/Statement.h>
#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>

namespace quorlen {

namespace {

// Tabs and line ends would split a field; they become blanks.
void appendText(std::string& out, const std::string& s) {
    for (char c : s)
        out += c == '\t' || c == '\r' || c == '\n' ? ' ' : c;
}

// "yyyy-mm-ddThh:mm:ss" from ObsDate, with the time of ObsTime when ObsDate holds a date
// only (a table read from CSV).
void appendIsoDate(std::string& out, const std::string& obsDate, const std::string& obsTime) {
    out.append(obsDate, 0, 10);
    out += 'T';
    if (obsDate.size() >= 19)
        out.append(obsDate, 11, 8);
    else if (obsTime.size() == 8 && obsTime[2] == ':' && obsTime[5] == ':')
        out += obsTime;
    else
        out += "00:00:00";
}

} // namespace

bool isOdvTableName(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".txt";
}

long writeOdvSpreadsheet(SQLite::Database& store, const std::string& path) {
    // The station flag gets a column of its own only for parameters whose flags the ODV
    // generic scheme would change.
    std::array<bool, nParams> ownFlag{};
    {
        std::string sql;
        for (std::string_view code : ParamCode)
            sql += std::string(sql.empty() ? "select " : ", ") + "max(q" + std::string(code) +
                   " not in (0, 1, 9))";
        SQLite::Statement s(store, sql + " from HydroChem"); // one pass over the table
        s.executeStep();
        for (int p = 0; p < nParams; ++p)
            ownFlag[std::size_t(p)] = s.getColumn(p).getInt() != 0;
    }

    AtomicFile f(path);
    f.line("//<Encoding>UTF-8</Encoding>");
    f.line("//Station samples written by Quorlen. Quality: ODV generic flags (0 good, 1 unknown, "
           "4 questionable, 8 bad); a column named q and the parameter code keeps the program's "
           "own flag (1 good ... 9 questionable) where the generic flag cannot.");
    std::string line;
    for (std::string_view t : {OdvCruise, OdvStation, OdvType, OdvIsoDate, OdvLongitude,
                               OdvLatitude, OdvBotDepth, OdvDepth}) {
        if (!line.empty()) line += '\t';
        line += t;
    }
    for (int p = 0; p < nParams; ++p) {
        line += '\t';
        line += OdvParamTitle[std::size_t(p)];
        line += "\tQV:ODV:";
        line += OdvParamTitle[std::size_t(p)];
        if (ownFlag[std::size_t(p)]) {
            line += "\tq";
            line += ParamCode[std::size_t(p)];
        }
    }
    line += '\t';
    line += OdvDatabase;
    f.line(line);

    // Stations must be runs of lines: ODV starts a station where the metadata change.
    SQLite::Statement q(store, "select * from HydroChem order by server_id, id, rowid");
    long rows = 0;
    while (q.executeStep()) {
        auto text = [&](int c) {
            SQLite::Column v = q.getColumn(c);
            return v.isNull() ? std::string() : v.getString();
        };
        line.clear();
        // Ship is the cruise; a line starting "//" would be a comment. A blank before it
        // prevents that, and before a ship text that starts with a blank, so that the import
        // of a saved table can drop exactly one (other imports trim).
        if (text(6).starts_with("//") || text(6).starts_with(' ')) line += ' ';
        appendText(line, text(6));
        line += '\t';
        appendText(line, text(1));
        line += "\t*\t";
        appendIsoDate(line, text(4), text(5));
        line += '\t';
        appendShortest(line, q.getColumn(3).getDouble());
        line += '\t';
        appendShortest(line, q.getColumn(2).getDouble());
        line += "\t\t"; // the bottom depth is not known
        appendShortest(line, q.getColumn(7).getDouble());
        for (int p = 0; p < nParams; ++p) {
            const int flag = q.getColumn(flagColumn(p)).getInt();
            line += '\t';
            if (flag > 0) {
                appendShortest(line, q.getColumn(valueColumn(p)).getDouble()); // null counts as 0
                line += '\t';
                line += char('0' + odvFlagOfStation(flag));
            } else {
                line += '\t';
            }
            if (ownFlag[std::size_t(p)]) {
                line += '\t';
                if (flag > 0) line += std::to_string(flag);
            }
        }
        line += '\t';
        line += std::to_string(q.getColumn(0).getInt64());
        f.line(line);
        ++rows;
    }
    f.commit();
    return rows;
}

} // namespace quorlen
