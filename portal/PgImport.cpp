// COPY of station rows into a staging table, then one insert that leaves out known samples.
#include "portal/PgImport.h"

#include "portal/AnswerWriter.h"
#include "portal/PgSupport.h"
#include "portal/PgTable.h"
#include "portal/StationSource.h"
#include "stations/Parameters.h"
#include "stations/StationStore.h"

#include <SQLiteCpp/Statement.h>
#include <cmath>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace quorlen {

namespace {

// Rows collect in one buffer until it reaches 256 KiB (262144 bytes) and are then sent with one
// PQputCopyData call, so `progress` is called once per flushed buffer and not once per row.
constexpr std::size_t CopyChunk = 256 * 1024;

// Escapes the bytes that COPY's text format treats as separators or escapes, e.g. a tab inside a
// ship name becomes backslash and t so it does not end the column; every other byte passes through
// unchanged.
void appendCopyText(std::string& out, std::string_view t) {
    for (char c : t) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out.push_back(c);
        }
    }
}

void appendCopyReal(std::string& out, double v) {
    if (std::isinf(v)) {
        out += v > 0 ? "Infinity" : "-Infinity";
        return;
    }
    appendReal(out, v);
}

// Only SQLite's integer and real storage classes count, so text that merely looks like a number is
// rejected.
bool isNumber(const SQLite::Column& c) {
    return c.getType() == SQLITE_INTEGER || c.getType() == SQLITE_FLOAT;
}

// One file row as a COPY line. What is stored is what the station file would send: numbers
// as SQLite reads them; a position that is not a number, or a date that is not text, can
// never match a request there and is null here.
void appendRow(std::string& out, SQLite::Statement& q, long rowNo) {
    // The rowid fills the staging column n, which later decides the order of seq and which of two
    // repeated samples is kept.
    appendInt(out, q.getColumn(0).getInt64()); // rowid: the file's order
    out.push_back('\t');
    const SQLite::Column sid = q.getColumn(1);
    long long serverId = sid.getInt64();
    // The int64 read must equal the double read, so 7.0 stored as a real passes and 7.5 fails (7
    // against 7.5); the range check keeps it inside the table's integer column.
    if (!isNumber(sid) || double(serverId) != sid.getDouble() || serverId < INT32_MIN ||
        serverId > INT32_MAX)
        throw std::runtime_error("row " + std::to_string(rowNo) +
                                 ": server_id is not a whole number");
    appendInt(out, serverId);
    // Column i of HydroChem is result column i + 1, since column 0 is the rowid; i 1 and 4 to 6
    // are texts, 2 and 3 the position, and odd i above 8 the flag of the parameter before it.
    for (int i = 1; i < nHydroChemColumns; ++i) {
        out.push_back('\t');
        const SQLite::Column c = q.getColumn(i + 1);
        bool text = i == 1 || (i >= 4 && i <= 6);
        bool position = i == 2 || i == 3;
        bool flag = i > 8 && i % 2 == 1;
        // A null flag reads as SQLite's integer 0, which suits the table's not-null flag columns.
        if (flag)
            appendInt(out, c.getInt64());
        else if (c.isNull() || (position && !isNumber(c)) || (i == 4 && !c.isText()))
            out += "\\N";
        else if (text) {
            const char* t = c.getText();
            // The length comes from getBytes, so the text is taken by its byte count rather than
            // up to its first NUL byte.
            appendCopyText(out, std::string_view(t, std::size_t(c.getBytes())));
        } else
            appendCopyReal(out, c.getDouble());
    }
    out.push_back('\t');
    // The last select column is the julian day, which the query leaves null unless ObsDate is
    // text.
    const SQLite::Column jd = q.getColumn(nHydroChemColumns + 1);
    if (jd.isNull())
        out += "\\N";
    else
        appendCopyReal(out, jd.getDouble());
    out.push_back('\n');
}

void putCopy(pg_conn* c, const std::string& data) {
    // Any result other than 1 is treated as a lost connection.
    if (PQputCopyData(c, data.data(), int(data.size())) != 1)
        throw PgError(std::string("sending the rows failed: ") + PQerrorMessage(c), true);
}

} // namespace

PgImportResult importStationFile(const std::string& stationFile, const std::string& conninfo,
                                 const std::string& table,
                                 const std::function<void(long)>& progress) {
    // Any failure to open or check the file is rethrown as "not a station file" with its reason.
    SQLite::Database db = [&] {
        try {
            SQLite::Database d = openStationFile(stationFile, SQLite::OPEN_READONLY);
            checkStationTable(d);
            return d;
        } catch (const std::exception& e) {
            throw std::runtime_error(stationFile + " is not a station file: " + e.what());
        }
    }();
    // appendRow reads these columns by position, so this order must match its column loop.
    std::string columns = "rowid";
    for (auto name : HydroChemColumn)
        columns += ", " + std::string(name);
    SQLite::Statement q(db, "select " + columns +
                                ", case when typeof(ObsDate) = 'text' then julianday(ObsDate) "
                                "end from HydroChem order by rowid");

    PgConn conn = pgConnect(conninfo);
    pg_conn* c = conn.get();
    std::string t = pgIdentifier(c, table);
    // The table, the copy, the insert and the indexes share this one transaction, so a failure at
    // any step commits nothing.
    pgExec(c, "begin");
    for (const auto& sql : pgCreateTableSql(c, table))
        pgExec(c, sql);
    // One import at a time per table, so that row numbers do not interleave; readers go on.
    pgExec(c, "lock table " + t + " in exclusive mode");
    pgExec(c, "create temporary table quorlen_import (n bigint, like " + t +
                  " excluding defaults excluding indexes) on commit drop");
    // seq is computed by the insert from n, so the staging table must not have it.
    pgExec(c, "alter table quorlen_import drop column seq");
    // This column list must match, in order, the fields appendRow writes after n.
    std::string cols = "server_id, id, latitude, longitude, obsdate, obstime, ship, obsdep";
    for (auto p : ParamCode) {
        std::string name(p);
        for (auto& ch : name)
            ch = char(std::tolower(static_cast<unsigned char>(ch)));
        cols += ", " + name + ", q" + name;
    }
    cols += ", obsjulian";
    pgCheck(c, PgResult(PQexec(c, ("copy quorlen_import (n, " + cols + ") from stdin").c_str())),
            PGRES_COPY_IN, "the copy was refused");
    PgImportResult result;
    std::string chunk;
    try {
        // The pre-increment numbers rows from 1, which both counts rows read and names the row in
        // an error.
        while (q.executeStep()) {
            appendRow(chunk, q, ++result.rows);
            if (chunk.size() >= CopyChunk) {
                putCopy(c, chunk);
                chunk.clear();
                if (progress) progress(result.rows);
            }
        }
        // Sends the last partial buffer, which may be empty.
        putCopy(c, chunk);
    } catch (const std::exception& e) {
        // Ending the copy with a message makes the server fail it; the result is read and dropped,
        // and the uncommitted transaction ends with the connection.
        PQputCopyEnd(c, "the import stopped");
        PgResult(PQgetResult(c));
        throw std::runtime_error(stationFile + ": " + e.what());
    }
    if (PQputCopyEnd(c, nullptr) != 1)
        throw PgError(std::string("ending the copy failed: ") + PQerrorMessage(c), true);
    pgCheck(c, PgResult(PQgetResult(c)), PGRES_COMMAND_OK, "the copy failed");
    // Rows are numbered in the file's order after those already in the table, and of a
    // sample the file repeats the first is kept; they are stored in area order.
    PgResult added = pgExec(
        c, "insert into " + t + " (seq, " + cols + ") select coalesce((select max(seq) from " + t +
               "), 0) + n, " + cols +
               " from (select distinct on (server_id, id, obsdate, obsdep) * " +
               "from quorlen_import order by server_id, id, obsdate, obsdep, n) kept order by " +
               pgAreaOrder() + ", n on conflict (server_id, id, obsdate, obsdep) do nothing");
    // seq was max(seq) plus n: with 1000 already stored, file row 5 got 1005, and rows left out
    // leave gaps; PQcmdTuples gives the inserted count as text, e.g. "120".
    result.added = std::atol(PQcmdTuples(added.get()));
    // Indexes are built after the rows are in, and the list ends with analyze.
    for (const auto& sql : pgCreateIndexSql(c, table))
        pgExec(c, sql);
    pgExec(c, "commit");
    return result;
}

} // namespace quorlen
