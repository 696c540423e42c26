// Browsing the store and local tables: the station list in screenfuls and sorted, the rows
// of a station with flag texts, the data check, deletion, the nearest station, and local
// tables saved and read back in both forms, with bad files leaving the store as it was.
#include "core/FileError.h"
#include "stations/HydroChemLoader.h"
#include "stations/LocalTables.h"
#include "stations/StationBrowser.h"
#include "stations/StationStore.h"
#include "tests/stations/StationFixture.h"
#include "tests/support/TestSupport.h"

#include <SQLiteCpp/Statement.h>
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace quorlen {
namespace {

using test::TempDir;

struct Store {
    TempDir dir;
    EmbeddedStore store{dir.file("embed.sqlite")};
    SQLite::Database& db() { return store.embedConnection(); }
    // Three stations: A (two depths), B with a ship name containing blanks, C.
    void fill() {
        std::vector<std::string> lines = {
            test::namesLine(),
            test::typesLine(),
            test::rowLine(1, "A", 55.5, 15.25, "1990-06-01 10:00:00", 5, 8.5, "\"Zulu\""),
            test::rowLine(1, "A", 55.5, 15.25, "1990-06-01 10:00:00", 20, 6.25, "\"Zulu\""),
            test::rowLine(2, "B", 57.0, 18.0, "1991-07-02 11:30:00", 10, 9, "\" Alpha One \""),
            test::rowLine(1, "C", 56.0, 16.0, "1992-08-03 12:00:00", 0, 7, "\"Mike\"")};
        consumeHTTPdata(db(), lines, long(lines.size()) - 1);
    }
    long long rows() {
        SQLite::Statement q(db(), "select count(*) from HydroChem");
        q.executeStep();
        return q.getColumn(0).getInt64();
    }
};

std::vector<StationRow> all(SQLite::Database& db, int orderBy) {
    StationCursor c(db, orderBy);
    std::vector<StationRow> rows;
    while (c.fetch(1, rows)) {
    }
    return rows;
}

TEST(StationBrowser, ListSortsFetchesInPiecesAndFormatsCells) {
    Store s;
    s.fill();
    StationCursor c(s.db(), -1);
    std::vector<StationRow> rows;
    EXPECT_TRUE(c.fetch(2, rows));
    EXPECT_EQ(rows.size(), 2u);
    EXPECT_FALSE(c.fetch(10, rows));
    EXPECT_EQ(rows.size(), 3u); // one line per station, its date only

    auto byShip = all(s.db(), 6);
    ASSERT_EQ(byShip.size(), 3u);
    EXPECT_EQ(byShip[0].id, "B"); // " Alpha One " sorts first
    EXPECT_EQ(byShip[1].Ship, "Mike");
    EXPECT_EQ(byShip[2].ObsDate, "1990-06-01");
    EXPECT_EQ(stationCellText(byShip[2], 2), "55\u00B030.00'N");
    EXPECT_EQ(stationCellText(byShip[2], 3), "15\u00B015.00'E");
    EXPECT_EQ(stationCellText(byShip[2], 0), "1");
    EXPECT_EQ(stationListSql(6).substr(stationListSql(6).size() - 13), "order by Ship");
}

TEST(StationBrowser, RowsFlagsDataCheckDeletionAndNearestStation) {
    Store s;
    s.fill();
    auto rows = GetHydroChemData(s.db(), 1, "A");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_DOUBLE_EQ(rows[0].ObsDep, 5);
    EXPECT_EQ(valueCellText(rows[0].value[0], rows[0].flag[0]), "8.50");
    // Flag 0: a blank even where the value column holds 0.
    EXPECT_EQ(valueCellText(rows[0].value[1], rows[0].flag[1]), " ");
    EXPECT_EQ(flagColour(9), FlagColour::Green);
    EXPECT_EQ(flagColour(5), FlagColour::Yellow);
    EXPECT_EQ(flagColour(8), FlagColour::Red);
    EXPECT_EQ(flagColour(1), FlagColour::Normal);

    EXPECT_TRUE(CheckData(s.db(), 1, "A", 0, 10, 30));
    EXPECT_FALSE(CheckData(s.db(), 1, "A", 0, 21, 30));
    EXPECT_FALSE(CheckData(s.db(), 1, "A", 1, 0, 9999.9)); // salinity absent
    // An identifier with a quote is only ever a bound value.
    EXPECT_FALSE(CheckData(s.db(), 1, "A' or '1'='1", 0, 0, 9999.9));
    EXPECT_EQ(mapStations(s.db()).size(), 3u);
    EXPECT_EQ(mapStations(s.db(), 0, 6, 25).size(), 2u); // A at 20 m, B at 10 m

    // Nearest of (56.1, 16.1) is C; index in the list sorted by ship (B, C, A) is 1.
    EXPECT_EQ(nearestStationIndex(s.db(), 6, 56.1, 16.1), 1);
    deleteStation(s.db(), 1, "C");
    EXPECT_EQ(all(s.db(), -1).size(), 2u);
    deleteStation(s.db(), 1, "A");
    deleteStation(s.db(), 2, "B");
    EXPECT_EQ(nearestStationIndex(s.db(), -1, 56, 16), std::nullopt);
}

TEST(StationBrowser, TheKeptListMatchesTheRowsAndFollowsDeletions) {
    Store s;
    s.fill();
    auto fromRows = all(s.db(), 6);
    refreshStationList(s.db());
    ASSERT_TRUE(hasStationList(s.db()));
    auto fromList = all(s.db(), 6);
    ASSERT_EQ(fromList.size(), fromRows.size());
    for (std::size_t k = 0; k < fromRows.size(); ++k) {
        EXPECT_EQ(fromList[k].id, fromRows[k].id);
        EXPECT_EQ(fromList[k].ObsDate, fromRows[k].ObsDate);
    }
    EXPECT_EQ(stationListCount(s.db()), 3);
    EXPECT_EQ(mapStations(s.db()).size(), 3u);
    deleteStation(s.db(), 2, "B");
    EXPECT_EQ(stationListCount(s.db()), 2);
    EXPECT_EQ(s.rows(), 3);
    // The list belongs to the connection: a copy of the store holds only its rows.
    saveLocalTable(s.db(), s.dir.file("copy.sqlite"));
    SQLite::Database copy(s.dir.file("copy.sqlite"));
    EXPECT_FALSE(copy.tableExists("StationList"));
}

TEST(LocalTables, CsvAndSqliteRoundTrips) {
    Store s;
    s.fill();
    const std::string csv = s.dir.file("t.csv"), copy = s.dir.file("t.sqlite");
    saveLocalTable(s.db(), csv);
    saveLocalTable(s.db(), copy);
    std::string text = test::readFile(csv);
    EXPECT_EQ(text.substr(0, 59), "server_id,id,Latitude,Longitude,ObsDate,ObsTime,Ship,ObsDep");
    EXPECT_NE(text.find("    1,A,   55.500,   15.250,\"1990-06-01\",\"10:00:00\",\"Zulu\",   5.0,"
                        "  8.50, 1,  0.00, 0"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\"Alpha_One\""), std::string::npos);
    EXPECT_NE(text.find("\r\n"), std::string::npos);

    std::vector<std::string> log;
    Store back;
    readLocalTable(back.db(), csv, log);
    EXPECT_EQ(back.rows(), 4);
    auto st = all(back.db(), 1);
    ASSERT_EQ(st.size(), 3u);
    EXPECT_EQ(st[1].Ship, "Alpha_One");
    readLocalTable(back.db(), csv, log); // a CSV table adds its rows
    EXPECT_EQ(back.rows(), 8);
    EXPECT_EQ(all(back.db(), -1).size(), 3u);

    readLocalTable(back.db(), copy, log); // an SQLite table replaces them
    EXPECT_EQ(back.rows(), 4);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "         3/4 from " + copy);
}

TEST(LocalTables, BadFilesLeaveTheStoreAsItWas) {
    Store s;
    s.fill();
    std::vector<std::string> log{"kept"};
    const std::string noTable = s.dir.file("empty.sqlite");
    {
        SQLite::Database d(noTable, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        d.exec("create table x(a)");
    }
    const std::string badCsv = s.dir.file("bad.csv");
    test::writeFile(badCsv, test::namesLine() + "\n" + test::typesLine() + "\n" +
                                test::rowLine(3, "Z", 55, 15, "1990-01-01 00:00:00", 1) +
                                "\n3,\"Y\",not-a-number\n");
    // A damaged station file: the page after the schema (the rows) overwritten.
    const std::string damaged = s.dir.file("damaged.sqlite");
    saveLocalTable(s.db(), damaged);
    std::string bytes = test::readFile(damaged);
    const std::size_t page = std::size_t((unsigned char)bytes[16]) << 8 | (unsigned char)bytes[17];
    ASSERT_GE(bytes.size(), 2 * page);
    std::fill(bytes.begin() + std::ptrdiff_t(page), bytes.begin() + std::ptrdiff_t(2 * page),
              char(0xA5));
    test::writeFile(damaged, bytes);
    // Each is refused naming the file.
    for (const std::string& path : {noTable, badCsv, damaged, s.dir.file("missing.sqlite")}) {
        try {
            readLocalTable(s.db(), path, log);
            ADD_FAILURE() << path << " was read";
        } catch (const std::exception& e) {
            EXPECT_TRUE(std::string(e.what()).starts_with(path)) << e.what();
        }
        EXPECT_EQ(s.rows(), 4) << path;
    }
    // The failed attach left nothing attached: a later read works.
    saveLocalTable(s.db(), s.dir.file("good.sqlite"));
    readLocalTable(s.db(), s.dir.file("good.sqlite"), log);
    EXPECT_EQ(s.rows(), 4);
}

long long count(SQLite::Database& db, const std::string& sql) {
    SQLite::Statement q(db, sql);
    q.executeStep();
    return q.getColumn(0).getInt64();
}

// Conversions left in the temporary folder by this process.
int leftOvers() {
    int n = 0;
    const std::string mine = "quorlen-odv-" + std::to_string(::getpid()) + "-";
    for (const auto& e :
         std::filesystem::directory_iterator(std::filesystem::temp_directory_path()))
        n += e.path().filename().string().starts_with(mine);
    return n;
}

TEST(LocalTables, OdvSpreadsheetsAddTheirSamples) {
    Store s;
    s.fill();
    const std::string txt = s.dir.file("t.txt");
    saveLocalTable(s.db(), txt);
    std::vector<std::string> log{"kept"};
    readLocalTable(s.db(), txt, log);
    EXPECT_EQ(s.rows(), 8);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "         4 samples from " + txt + " (servers 1, 2)");
    // A table saved here comes back as a CSV table does: each sample beside its original,
    // in the same database and station, with place, time, depth, value and flag.
    EXPECT_EQ(count(s.db(), "select count(*) from HydroChem a join HydroChem b on a.rowid > 4 "
                            "and b.rowid <= 4 and a.server_id = b.server_id and a.id = b.id and "
                            "a.Latitude = b.Latitude and a.Longitude = b.Longitude and "
                            "a.ObsDate = b.ObsDate and a.ObsDep = b.ObsDep and a.TEMP = b.TEMP "
                            "and a.qTEMP = b.qTEMP"),
              4);
    EXPECT_EQ(all(s.db(), -1).size(), 3u);
    EXPECT_EQ(leftOvers(), 0);

    // A spreadsheet of another tool adds its stations under a new server.
    const std::string foreign = s.dir.file("foreign.txt");
    test::writeFile(foreign, "Cruise\tStation\tyyyy-mm-ddThh:mm:ss.sss\tLongitude "
                             "[degrees_east]\tLatitude [degrees_north]\tDepth [m]\tTemperature "
                             "[degC]\n"
                             "X\tA\t1990-06-01T10:00:00\t15.25\t55.5\t5\t7.5\n");
    readLocalTable(s.db(), foreign, log);
    EXPECT_EQ(log[0], "         1 samples from " + foreign + " (server 3)");
    EXPECT_EQ(all(s.db(), -1).size(), 4u);
    s.db().exec("delete from HydroChem where server_id = 3");

    // A ".txt" table that is no spreadsheet is still a CSV table.
    const std::string csvTxt = s.dir.file("csv.txt");
    saveLocalTable(s.db(), s.dir.file("t.csv"));
    std::filesystem::copy_file(s.dir.file("t.csv"), csvTxt);
    readLocalTable(s.db(), csvTxt, log);
    EXPECT_EQ(s.rows(), 16);

    // A bad spreadsheet: refused naming the line, the store and the log as they were.
    const std::string bad = s.dir.file("bad.txt");
    test::writeFile(bad, "Cruise\tStation\tType\tyyyy-mm-ddThh:mm:ss.sss\tLongitude "
                         "[degrees_east]\tLatitude [degrees_north]\tBot. Depth [m]\tDepth "
                         "[m]\tTemperature [degC]\n"
                         "X\t1\t*\t1990-06-01T00:00:00\t15\t55\t\t5\t8\n"
                         "X\t2\t*\t1990-13-01T00:00:00\t15\t55\t\t5\t8\n");
    log = {"kept"};
    try {
        readLocalTable(s.db(), bad, log);
        ADD_FAILURE() << "a bad date was read";
    } catch (const FileError& e) {
        EXPECT_EQ(e.line(), 3);
    }
    EXPECT_EQ(s.rows(), 16);
    EXPECT_EQ(log, std::vector<std::string>{"kept"});
    EXPECT_EQ(leftOvers(), 0);
}

TEST(LocalTables, SqliteCopyIsConsistentWhileAStatementIsOpen) {
    Store s;
    s.fill();
    SQLite::Statement reading(s.db(), "select * from HydroChem");
    ASSERT_TRUE(reading.executeStep()); // in the middle of its rows
    const std::string copy = s.dir.file("open.sqlite");
    saveLocalTable(s.db(), copy);
    SQLite::Database d(copy);
    SQLite::Statement q(d, "select count(*) from HydroChem");
    q.executeStep();
    EXPECT_EQ(q.getColumn(0).getInt(), 4);
    EXPECT_EQ(preparedText("  a \"b\" c "), "\"a_\"\"b\"\"_c\"");
}

} // namespace
} // namespace quorlen
