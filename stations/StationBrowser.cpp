// Station list, station rows, data check, deletion and nearest-station search.
#include "stations/StationBrowser.h"

#include "core/Coordinates.h"
#include "core/Format.h"
#include "stations/Parameters.h"

#include <SQLiteCpp/Transaction.h>
#include <cmath>

namespace quorlen {

namespace {

// NULL columns read as empty strings.
std::string textOf(const SQLite::Column& c) {
    return c.isNull() ? std::string() : c.getString();
}

} // namespace

// Looks in the temp schema's catalogue, so only the connection that ran refreshStationList sees
// its list; other connections get false.
bool hasStationList(SQLite::Database& db) {
    SQLite::Statement q(db, "select 1 from sqlite_temp_master where type = 'table' and name = "
                            "'StationList'");
    return q.executeStep();
}

void refreshStationList(SQLite::Database& db) {
    // Kept in memory: the list is a tenth of the rows at most, and sorting it for "distinct"
    // on disk would cost more than the copy itself.
    db.exec("pragma temp_store = memory");
    // Dropping first lets a repeated refresh rebuild from the current rows instead of failing on
    // the existing table.
    db.exec("drop table if exists temp.StationList");
    // Built from the unsorted distinct statement, so it holds one line per distinct set of the
    // seven columns. A station observed on two days gives two lines.
    db.exec("create temp table StationList as " + stationListSql(-1, false));
    // One index per column, named StationList_<field>, so each sort order stationListSql can
    // produce has an index.
    for (const StationColumn& c : StationColumns)
        db.exec(std::string("create index temp.StationList_") + c.field + " on StationList(" +
                c.field + ")");
}

long long stationListCount(SQLite::Database& db) {
    // Without the list, each (server_id, id) pair counts once, even when its rows differ in date
    // or position.
    SQLite::Statement q(db, hasStationList(db)
                                ? "select count(*) from temp.StationList"
                                : "select count(*) from (select distinct server_id, id from "
                                  "HydroChem)");
    q.executeStep();
    return q.getColumn(0).getInt64();
}

std::string stationListSql(int orderBy, bool fromList) {
    std::string sql = fromList ? "select server_id, id, Latitude, Longitude, ObsDate, ObsTime, "
                                 "Ship from temp.StationList"
                               : "select distinct server_id, id, Latitude,\n Longitude, "
                                 "Date(ObsDate) as ObsDate, ObsTime, Ship from HydroChem";
    if (orderBy >= 0 && orderBy < int(StationColumns.size()))
        sql += std::string(" order by ") + StationColumns[std::size_t(orderBy)].field;
    return sql;
}

// Column numbers follow StationColumns; any other column gives empty text.
std::string stationCellText(const StationRow& r, int column) {
    switch (column) {
    case 0:
        return std::to_string(r.server_id);
    case 1:
        return r.id;
    case 2:
        return hemisphereText(r.Latitude, true);
    case 3:
        return hemisphereText(r.Longitude, false);
    case 4:
        return r.ObsDate;
    case 5:
        return r.ObsTime;
    case 6:
        return r.Ship;
    default:
        return {};
    }
}

// The kept list is chosen once, when the cursor is made; a list made later is not used by this
// statement.
StationCursor::StationCursor(SQLite::Database& db, int orderBy)
    : q_(db, stationListSql(orderBy, hasStationList(db))), orderBy_(orderBy) {}

// If exactly n rows remain, this call appends them and returns true, and the next call appends
// none and returns false. Once the end is reached, every later call does nothing.
bool StationCursor::fetch(std::size_t n, std::vector<StationRow>& out) {
    for (std::size_t k = 0; k < n && !end_; ++k) {
        if (!q_.executeStep()) {
            end_ = true;
            q_.reset(); // no statement stays in the middle of its rows
            break;
        }
        StationRow r;
        r.server_id = q_.getColumn(0).getInt();
        r.id = textOf(q_.getColumn(1));
        r.Latitude = q_.getColumn(2).getDouble();
        r.Longitude = q_.getColumn(3).getDouble();
        r.ObsDate = textOf(q_.getColumn(4));
        r.ObsTime = textOf(q_.getColumn(5));
        r.Ship = textOf(q_.getColumn(6));
        out.push_back(std::move(r));
    }
    return !end_;
}

std::vector<HydroChemRow> GetHydroChemData(SQLite::Database& db, int server_id,
                                           const std::string& id) {
    std::string sql = "select server_id, id, ObsDep ";
    // Layout: 0 server_id, 1 id, 2 ObsDep, then parameter p's value at 3+2p and its flag at 4+2p;
    // parameter 1 is columns 5 and 6.
    for (std::string_view code : ParamCode)
        sql += "\n, " + std::string(code) + ", q" + std::string(code);
    sql += "\n from Hydrochem where ID = ? and server_id = ?\n order by ObsDep";
    SQLite::Statement q(db, sql);
    // Bound in statement order: the station id first, then the database number.
    q.bind(1, id);
    q.bind(2, server_id);
    std::vector<HydroChemRow> rows;
    while (q.executeStep()) {
        HydroChemRow r;
        r.ObsDep = q.getColumn(2).getDouble();
        for (int p = 0; p < nParams; ++p) {
            SQLite::Column v = q.getColumn(3 + 2 * p);
            // A NULL flag reads as 0 through getInt, which valueCellText shows as a blank.
            r.flag[std::size_t(p)] = q.getColumn(4 + 2 * p).getInt();
            // An absent value may still hold a number; the flag decides.
            if (!v.isNull()) r.value[std::size_t(p)] = v.getDouble();
        }
        rows.push_back(r);
    }
    return rows;
}

FlagColour flagColour(int flag) {
    // 9 and above is green, 5 yellow and 8 red; every other flag, negatives included, stays
    // normal.
    if (flag >= 9) return FlagColour::Green;
    if (flag == 5) return FlagColour::Yellow;
    if (flag == 8) return FlagColour::Red;
    return FlagColour::Normal;
}

std::string valueCellText(const std::optional<double>& v, int flag) {
    if (flag <= 0) return " ";
    // Any positive flag shows a number, and 0.0 is used when no value was read.
    return fmtWD(v.value_or(0.0), 1, 2);
}

bool CheckData(SQLite::Database& db, int server_id, const std::string& IDStation, int p, double up,
               double down) {
    // ParamCode.at throws for p outside the list. A single row with a non-null value, a positive
    // flag and a depth within up..down inclusive is enough; up greater than down matches nothing.
    const std::string code(ParamCode.at(std::size_t(p)));
    SQLite::Statement q(db, "select " + code + "\n from HydroChem where id = ? and server_id = ?" +
                                "\n and (" + code + " is not null)\n and q" + code +
                                "> 0\n and ObsDep >= ?\n and ObsDep <= ?");
    q.bind(1, IDStation);
    q.bind(2, server_id);
    q.bind(3, up);
    q.bind(4, down);
    return q.executeStep();
}

std::vector<MapStation> mapStations(SQLite::Database& db, int p, double up, double down) {
    // A parameter filter needs values and depths, which the kept list lacks, so it always reads
    // HydroChem.
    std::string sql = p < 0 && hasStationList(db)
                          ? "select server_id, id, Latitude, Longitude from temp.StationList"
                          : "select distinct server_id, id, Latitude, Longitude from HydroChem";
    if (p >= 0) {
        const std::string code(ParamCode.at(std::size_t(p)));
        sql +=
            " where " + code + " is not null and q" + code + " > 0 and ObsDep >= ? and ObsDep <= ?";
    }
    SQLite::Statement q(db, sql);
    if (p >= 0) {
        q.bind(1, up);
        q.bind(2, down);
    }
    std::vector<MapStation> out;
    while (q.executeStep())
        out.push_back(
            {q.getColumn(0).getInt(), q.getColumn(2).getDouble(), q.getColumn(3).getDouble()});
    return out;
}

void deleteStation(SQLite::Database& db, int server_id, const std::string& id) {
    // Both deletes share one transaction, so the rows and the kept list change together or, if an
    // exception comes before commit, not at all.
    SQLite::Transaction t(db);
    for (const char* table : {"HydroChem", "temp.StationList"}) {
        // The 't' test singles out temp.StationList, which is skipped when no list exists.
        if (table[0] == 't' && !hasStationList(db)) continue;
        SQLite::Statement q(db, std::string("delete from ") + table +
                                    " where server_id = ? and id = ?");
        q.bind(1, server_id);
        q.bind(2, id);
        q.exec();
    }
    t.commit();
}

std::optional<long> nearestStationIndex(SQLite::Database& db, int orderBy, double lat, double lon) {
    StationCursor c(db, orderBy);
    std::vector<StationRow> rows;
    std::optional<long> best;
    double bestDistance = 0;
    long index = 0;
    // Rows come in blocks of 4096. The empty-check also handles the final block, which arrives in
    // the same call that returns false, and atEnd stops the loop after it.
    while (c.fetch(4096, rows) || !rows.empty()) {
        for (const StationRow& r : rows) {
            // From (60, 10), a station at (61, 10) and one at (60, 12) are both 1 away; only a
            // strictly smaller distance replaces the best, so the earlier in list order wins.
            double d = std::hypot(r.Latitude - lat, (r.Longitude - lon) * 0.5);
            if (!best || d < bestDistance) {
                best = index;
                bestDistance = d;
            }
            ++index;
        }
        rows.clear();
        if (c.atEnd()) break;
    }
    return best;
}

} // namespace quorlen
