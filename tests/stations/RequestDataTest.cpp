// The data request against real station files and a scripted portal: the seasonal
// selection, merging, counts and removal in the log, and what the store holds after each
// kind of failure.
#include "stations/RequestData.h"

#include "core/FileError.h"
#include "stations/HttpClient.h"
#include "stations/HydroChemLoader.h"
#include "stations/Servers.h"
#include "stations/StationStore.h"
#include "tests/stations/StationFixture.h"
#include "tests/support/TestSupport.h"

#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

namespace quorlen {
namespace {

using test::rowLine;
using test::TempDir;

// Builds a station file with the loader's own tables and inserts the rows after the names and
// types lines. Index 2 is the first data line, and the last index is lines.size() - 1.
void makeStationFile(const std::string& path, const std::vector<std::string>& rows) {
    SQLite::Database db = openStationFile(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    createStationTables(db);
    std::vector<std::string> lines = {test::namesLine(), test::typesLine()};
    lines.insert(lines.end(), rows.begin(), rows.end());
    insertHydroChemLines(db, lines, 2, long(lines.size()) - 1, path);
}

// Returns the first column of the first result row as a long. The query must yield a row, because
// the step's result is not checked.
long scalar(SQLite::Database& db, const std::string& sql) {
    SQLite::Statement q(db, sql);
    q.executeStep();
    return long(q.getColumn(0).getInt64());
}

// Gives each test a fresh temporary folder holding an embedded store and a local station file. It
// also provides a request covering the area 54..56 by 12..15, plus a log and a recorded list of
// portal URLs.
struct Fixture {
    TempDir dir;
    EmbeddedStore store{dir.file("embed.sqlite")};
    std::string local = dir.file("local.sqlite");
    RequestInput in;
    std::vector<std::string> log;
    std::vector<std::string> urls;
    std::string answer;
    // Captures this, so the fetch returns whatever answer holds at call time; tests may set answer
    // after the fixture is built. A Fixture must not be copied, because the copy's fetch would
    // still point at the original.
    PortalFetch fetch = [this](const std::string& url) {
        urls.push_back(url);
        return answer;
    };
    SQLite::Database& db() { return store.embedConnection(); }

    Fixture() {
        // Period 1 Nov 1996 .. 28 Feb 1998: the window wraps round the year end (119 days).
        in = {54, 56, 12, 15, *parseDate("1996-11-01"), *parseDate("1998-02-28"), true, {}, {}};
        // Only A, B, F and G should be kept. C is outside the season, and D falls on the last day
        // but after midnight, so the period ends where DateEnd begins. E lies north of the area. F
        // belongs to server 7 but is still inside the area and window.
        makeStationFile(
            local, {rowLine(1, "A", 55, 13, "1996-11-15 12:00:00", 5),
                    rowLine(1, "B", 55.1, 13, "1997-12-15 06:00:00", 5, 11, "\"Ma\"\"ria, II\""),
                    rowLine(1, "C", 55, 13, "1997-06-15 12:00:00", 5), // outside the window
                    rowLine(1, "D", 55, 13, "1998-02-28 10:00:00", 5), // last day, after 0:00
                    rowLine(1, "E", 57, 13, "1996-11-15 12:00:00", 5), // north of the area
                    rowLine(7, "F", 54.5, 14, "1997-01-10 00:00:00", 5),
                    rowLine(1, "G", 55, 13.5, "1997-01-11T07:30", 5)}); // time stamp rewritten
    }
};

// Lines end in CRLF. Two log lines come before the first marker, then the names line, the types
// line and two rows of database 2 inside the window, then a closing marker.
const std::string portalAnswer =
    "portal log line 1\r\nportal log line 2\r\n*** The end ***\r\n" + test::namesLine() + "\r\n" +
    test::typesLine() + "\r\n" + rowLine(2, "R1", 55.5, 14, "1997-01-20 08:00:00", 10) + "\r\n" +
    rowLine(2, "R2", 55.6, 14, "1997-02-20 08:00:00", 10) + "\r\n*** The end ***\r\n";

TEST(RequestData, LocalFileSelectionCountsAndLog) {
    Fixture f;
    f.in.sources.localFiles = {{1, f.local}};
    // Only local files are listed, so the request is served without calling fetch.
    RequestData(f.db(), f.in, f.fetch, f.log);
    EXPECT_TRUE(f.urls.empty()); // no remote database: the portal is not asked
    // A second count on the ids confirms that the four rows kept are exactly the expected
    // stations, not just any four.
    EXPECT_EQ(scalar(f.db(), "select count(*) from HydroChem"), 4);
    EXPECT_EQ(scalar(f.db(), "select count(*) from HydroChem where id in ('A','B','F','G')"), 4);
    EXPECT_EQ(
        scalar(f.db(), "select count(*) from HydroChem where ObsDate = '1997-01-11 07:30:00'"), 1);
    // The doubled quote in the file's quoted ship field comes back as a single quote, with the
    // comma kept inside the value.
    SQLite::Statement ship(f.db(), "select Ship, ObsDate from HydroChem where id='B'");
    ASSERT_TRUE(ship.executeStep());
    EXPECT_EQ(ship.getColumn(0).getString(), "Ma\"ria, II");
    EXPECT_EQ(ship.getColumn(1).getString(), "1997-12-15 06:00:00");
    // Server 7's row is loaded but counted under no entry.
    EXPECT_EQ(f.log, (std::vector<std::string>{"         3/3 from " + f.local,
                                               "Locally removed 0 stations"}));
    // The store gets its five indexes after a successful request.
    EXPECT_EQ(scalar(f.db(), "select count(*) from sqlite_master where type = 'index'"), 5);

    // The same file under two entries: every row twice, one station each, nothing removed.
    // The statement above is still reading the store, so the rows come over one by one
    // instead of through an attached file, with the same values.
    f.in.sources.localFiles = {{1, f.local}, {1, f.local}};
    // The log holds only this request's lines, and its last entry shows that duplicate removal
    // found nothing across the two entries.
    RequestData(f.db(), f.in, f.fetch, f.log);
    EXPECT_EQ(scalar(f.db(), "select count(*) from HydroChem"), 8);
    // The copies must carry the same rewritten time and ship text as the first load. That gives
    // two G rows and two B rows, with B's id still stored as text.
    EXPECT_EQ(scalar(f.db(), "select count(*) from HydroChem where ObsDate = '1997-01-11 07:30:00' "
                             "or (Ship = 'Ma\"ria, II' and typeof(id) = 'text')"),
              4);
    // Eight rows but only four distinct server and id pairs: every station appears exactly twice.
    EXPECT_EQ(scalar(f.db(), "select count(*) from (select distinct server_id, id from "
                             "HydroChem)"),
              4);
    EXPECT_EQ(f.log.back(), "Locally removed 0 stations");
}

// A station file holding several databases is listed once per database; checking more
// than one of them must not read it twice (every sample would be stored twice).
TEST(RequestData, CheckedSourcesTakeEachStationFileOnce) {
    TempDir dir;
    const std::string file = dir.file("two.sqlite");
    AccountsLogic accounts;
    // Ids 1 and 2 share one path and id 3 names the same file through a "." component, so all
    // three must collapse to a single read.
    accounts.addIcesDatabases(file, {1, 2});
    accounts.addIcesDatabases((dir.path() / "." / "two.sqlite").string(),
                              {3}); // the same file, spelt apart
    accounts.addIcesDatabases(dir.file("other.sqlite"), {4});
    for (std::size_t i = 0; i < accounts.listOfServers.size(); ++i)
        accounts.setItemChecked(i, true);
    // The first entry seen for a file wins: the shared file keeps id 1 and its spelled path, and
    // other.sqlite stays separate under id 4.
    RequestSources s = checkedSources(accounts);
    ASSERT_EQ(s.localFiles.size(), 2u);
    EXPECT_EQ(s.localFiles[0].id, 1);
    EXPECT_EQ(s.localFiles[0].path, file);
    EXPECT_EQ(s.localFiles[1].id, 4);
}

// Read once, the file still gets a count line for each database checked in it, in list order.
TEST(RequestData, StationFileOfSeveralDatabasesCountsEachCheckedOne) {
    Fixture f;
    const std::string file = f.dir.file("three.sqlite");
    // Database 3 holds one station in two rows, and database 1 holds one station in one row;
    // database 5 has nothing in the file.
    makeStationFile(file, {rowLine(3, "C1", 55, 13, "1996-11-16 12:00:00", 5),
                           rowLine(3, "C1", 55, 13, "1996-11-16 12:00:00", 9),
                           rowLine(1, "A", 55, 13, "1996-11-15 12:00:00", 5)});
    AccountsLogic accounts;
    accounts.addIcesDatabases(file, {3, 1, 5});
    for (std::size_t i = 0; i < accounts.listOfServers.size(); ++i)
        accounts.setItemChecked(i, true);
    f.in.sources = checkedSources(accounts);
    RequestData(f.db(), f.in, f.fetch, f.log);
    EXPECT_EQ(scalar(f.db(), "select count(*) from HydroChem"), 3);
    // In these counts the first number matches stations and the second matches rows: C1 in two
    // rows gives 1/2. A database with no rows still gets 0/0, and the lines follow the checked
    // order 3, 1, 5.
    EXPECT_EQ(f.log, (std::vector<std::string>{
                         "         1/2 from " + file, "         1/1 from " + file,
                         "         0/0 from " + file, "Locally removed 0 stations"}));
}

TEST(RequestData, PortalAloneAndMergedWithLocalFiles) {
    Fixture f;
    f.answer = portalAnswer;
    f.in.sources.remote = {{2, "user", "pw"}};
    RequestData(f.db(), f.in, f.fetch, f.log);
    ASSERT_EQ(f.urls.size(), 1u);
    // The remote entry's account travels in the URL as database=id,user,password.
    EXPECT_NE(f.urls[0].find("&database=2,user,pw"), std::string::npos);
    EXPECT_EQ(scalar(f.db(), "select count(*) from HydroChem"), 2);
    // The portal's own log lines come first, in the order received, before the removal line.
    EXPECT_EQ(f.log, (std::vector<std::string>{"portal log line 1", "portal log line 2",
                                               "Locally removed 0 stations"}));

    f.in.sources.localFiles = {{1, f.local}};
    RequestData(f.db(), f.in, f.fetch, f.log);
    // Four local rows plus the two portal rows: both sources are merged into one store.
    EXPECT_EQ(scalar(f.db(), "select count(*) from HydroChem"), 6);
    // There are four entries, not seven, so the log starts afresh with each request: two portal
    // lines, the count for the local file, then the removal line.
    EXPECT_EQ(f.log.size(), 4u);
    EXPECT_EQ(f.log[2], "         3/3 from " + f.local);
}

TEST(RequestData, FailuresKeepOrEmptyTheStoreAsTheyShould) {
    struct Case {
        const char* what;
        std::function<void(Fixture&)> setUp;
        // Every case here uses -1, so after each failure the four rows of the earlier request must
        // still be there.
        long rowsAfter;   // -1: the previous rows stay
        std::string says; // part of the error's text, when it matters
    };
    const std::vector<Case> cases = {
        {"portal down",
         [](Fixture& f) {
             f.in.sources.remote = {{2, "", ""}};
             f.fetch = [](const std::string&) -> std::string {
                 throw HttpError("Couldn't connect to server");
             };
         },
         -1, ""},
        {"portal answers garbage",
         [](Fixture& f) {
             f.in.sources.remote = {{2, "", ""}};
             f.answer = "<html>\r\nnot here\r\n</html>\r\n";
         },
         -1, ""},
        {"answer breaks off among its rows (after the store was emptied)",
         [](Fixture& f) {
             f.in.sources.remote = {{2, "", ""}};
             // Cutting at the closing marker leaves every row but no end. The rows had already
             // reached the store, yet the old contents come back; the seven lines received are
             // named in the message.
             f.answer = portalAnswer.substr(0, portalAnswer.rfind("*** The end ***"));
         },
         -1, "broke off after 7 lines"},
        {"file without a station table",
         [](Fixture& f) {
             SQLite::Database other(f.dir.file("other.sqlite"),
                                    SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
             other.exec("create table Something (a integer)");
             f.in.sources.localFiles = {{1, f.dir.file("other.sqlite")}};
         },
         -1, ""},
        {"HydroChem a view (a recursive one would never end)",
         [](Fixture& f) {
             std::string path = f.dir.file("view.sqlite");
             makeStationFile(path, {rowLine(1, "V", 55, 13, "1996-11-15 12:00:00", 5)});
             SQLite::Database v(path, SQLite::OPEN_READWRITE);
             v.exec("alter table HydroChem rename to Rows; "
                    "create view HydroChem as select * from Rows");
             f.in.sources.localFiles = {{1, path}};
         },
         -1, "view.sqlite is not a station file: its HydroChem is a view"},
        {"station file missing",
         [](Fixture& f) {
             f.in.sources.localFiles = {{1, f.dir.file("gone.sqlite")}};
         },
         -1, "gone.sqlite: unable to open database file"},
        {"29 February after a common year",
         [](Fixture& f) {
             f.in.sources.localFiles = {{1, f.local}};
             f.in.DateBegin = *parseDate("1997-06-01");
             // The period ends on 29 February after starting in a common year, and the request
             // must fail rather than store anything.
             f.in.DateEnd = *parseDate("2000-02-29");
         },
         -1, ""},
        {"nothing checked", [](Fixture&) {}, -1, "No database is checked"},
        {"malformed data line",
         [](Fixture& f) {
             f.in.sources.remote = {{2, "", ""}};
             std::string bad = portalAnswer;
             // Replacing R2's latitude with a word makes that data row unreadable, while every
             // line before it is sound.
             bad.replace(bad.find("\"R2\",55.6"), 9, "\"R2\",north");
             f.answer = bad;
         },
         -1,
         // Line 7 of the answer as received: two log lines and the marker come first.
         "the data portal's answer, line 7: "},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.in.sources.localFiles = {{1, f.local}};
        // The first request fills the store with the four local rows. The sources and log are then
        // reset, so each case starts from the same known state.
        RequestData(f.db(), f.in, f.fetch, f.log); // four rows to lose
        f.in.sources = {};
        f.log = {"old"};
        c.setUp(f);
        std::string error;
        try {
            RequestData(f.db(), f.in, f.fetch, f.log);
        } catch (const std::exception& e) {
            error = e.what();
        }
        EXPECT_FALSE(error.empty()) << c.what;
        // An empty says is always found, so those cases check only that an error was raised.
        EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
        long rows = scalar(f.db(), "select count(*) from HydroChem");
        EXPECT_EQ(rows, c.rowsAfter < 0 ? 4 : c.rowsAfter) << c.what;
        // No case may reach duplicate removal, whose line would show that the failed request had
        // been treated as complete.
        EXPECT_EQ(std::count(f.log.begin(), f.log.end(), std::string("Locally removed 0 stations")),
                  0)
            << c.what;
    }
}

// An answer that is damaged in any line fails the whole request, naming the line, and the
// store keeps what it held: part of an answer stored as if it were all of it is worse than
// none.
TEST(RequestData, SpoiledAnswersFailNamingTheLineAndStoreNothing) {
    std::vector<std::string> rows;
    for (int n = 1; n <= 4; ++n)
        rows.push_back(rowLine(2, "R" + std::to_string(n), 55.5, 14,
                               "1997-01-1" + std::to_string(n) + " 08:00:00", 5));
    // Lines 1-2 log, 3 marker, 4 names, 5 types, 6-9 rows, 10 marker.
    auto answer = [&](std::vector<std::string> body) {
        std::string a = "log 1\r\nlog 2\r\n*** The end ***\r\n";
        for (const std::string& l : body)
            a += l + "\r\n";
        return a;
    };
    const std::string names = test::namesLine(), types = test::typesLine();
    const std::string marker = "*** The end ***";
    std::string shipWith = rowLine(2, "R5", 55.5, 14, "1997-01-20 08:00:00", 5);
    auto withShip = [&](const std::string& ship) {
        std::string l = shipWith;
        // Replaces the six characters of the quoted placeholder "Ship" that rowLine puts in each
        // row, which lets a case plant odd bytes in one field.
        return l.replace(l.find("\"Ship\""), 6, ship);
    };
    struct Case {
        const char* what;
        std::string answer;
        bool withLocalFile;
        std::string says;
    };
    const std::vector<Case> cases = {
        {"stray end marker among the rows",
         answer({names, types, rows[0], rows[1], marker, rows[2], rows[3], marker}), false,
         "line 9: the line comes after the closing \"*** The end ***\" line (line 8)"},
        {"stray end marker, local rows merged",
         answer({names, types, rows[0], marker, rows[1], marker}), true, "line 8: "},
        {"no names line", answer({types, rows[0], rows[1], rows[2], marker}), false,
         "line 4: the line is not the names line"},
        {"no names and types lines", answer({rows[0], rows[1], rows[2], marker}), false,
         "line 4: the line is not the names line"},
        {"no types line", answer({names, rows[0], rows[1], marker}), false,
         "line 5: the line is not the types line"},
        {"a row with an extra field", answer({names, types, rows[0], rows[1] + ",7", marker}),
         false, "line 7: the line has 33 fields where 32 are needed"},
        {"a database not asked for",
         answer(
             {names, types, rows[0], rowLine(9, "X", 55.5, 14, "1997-01-20 08:00:00", 3), marker}),
         false, "line 7: the row is of database 9, which was not asked for"},
        {"a NUL byte",
         answer({names, types, rows[0], withShip(std::string("\"S\0p\"", 5)), marker}), false,
         "line 7: the line holds a NUL byte"},
        {"invalid UTF-8", answer({names, types, rows[0], withShip("\"S\xC3(p\""), marker}), false,
         "line 7: the line is not UTF-8 text"},
        {"an encoded surrogate", answer({names, types, withShip("\"\xED\xA0\x80\""), marker}),
         false, "line 6: the line is not UTF-8 text"},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.in.sources.localFiles = {{1, f.local}};
        RequestData(f.db(), f.in, f.fetch, f.log); // four rows to keep
        f.in.sources = {};
        // When a local file is merged too, its rows must not be stored either; the store must
        // still hold only the four rows from before.
        if (c.withLocalFile) f.in.sources.localFiles = {{1, f.local}};
        f.in.sources.remote = {{2, "", ""}};
        f.answer = c.answer;
        std::string error;
        try {
            RequestData(f.db(), f.in, f.fetch, f.log);
        } catch (const FileError& e) {
            error = e.what();
        }
        // Only FileError is caught, so any other exception type ends the test. The message must
        // name the portal answer and the expected line.
        EXPECT_NE(error.find("the data portal's answer, " + c.says), std::string::npos)
            << c.what << ": " << error;
        EXPECT_EQ(scalar(f.db(), "select count(*) from HydroChem"), 4) << c.what;
        // Nothing from database 2 may reach the store, not even the rows that came before the bad
        // line.
        EXPECT_EQ(scalar(f.db(), "select count(*) from HydroChem where server_id = 2"), 0)
            << c.what;
    }
    // The sound answer passes, blank lines after its end included.
    Fixture f;
    f.in.sources.remote = {{2, "", ""}};
    // Blank and space-only lines after the closing marker are accepted, and both rows are stored.
    f.answer = answer({names, types, rows[0], rows[1], marker, "", " "});
    RequestData(f.db(), f.in, f.fetch, f.log);
    EXPECT_EQ(scalar(f.db(), "select count(*) from HydroChem"), 2);
}

// A time that is no date stops the duplicate removal after the counts; the store still
// gets its indexes, which are made after the removal.
TEST(RequestData, NoDateStopsTheRemovalWithTheIndexesMade) {
    Fixture f;
    f.answer = portalAnswer;
    // R2's time becomes a word; the answer still parses, because the failure only shows once
    // duplicate removal reads the times.
    f.answer.replace(f.answer.find("1997-02-20 08:00:00"), 19, "sometime");
    f.in.sources.remote = {{2, "", ""}};
    f.in.sources.localFiles = {{1, f.local}};
    try {
        RequestData(f.db(), f.in, f.fetch, f.log);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        // The message names the server and station and quotes the bad time.
        EXPECT_EQ(std::string(e.what()), "Station 2, R2: the observation time \"sometime\" is not "
                                         "a date");
    }
    // The count line for the local file is the last entry, so the error came after the counts and
    // before the removal line.
    EXPECT_EQ(f.log.back(), "         3/3 from " + f.local);
    // Unlike a spoiled answer, this failure leaves the merged rows in place: four local and two
    // remote.
    EXPECT_EQ(scalar(f.db(), "select count(*) from HydroChem"), 6);
    EXPECT_EQ(scalar(f.db(), "select count(*) from sqlite_master where type = 'index'"), 5);
}

} // namespace
} // namespace quorlen
