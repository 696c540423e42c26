// The script commands "ices" and "odv": an ICES export or ODV spreadsheet converted,
// registered in the servers file and requested by a "build" of the same script; "saveodv"
// writing the stations back; and what they refuse.
#include "app/ScriptRunner.h"
#include "stations/OdvExport.h"
#include "stations/StationSession.h"
#include "stations/StationStore.h"
#include "tests/app/FakeMainView.h"
#include "tests/support/TestSupport.h"

#include <SQLiteCpp/Statement.h>
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace quorlen {
namespace {

namespace fs = std::filesystem;

// Settings and the servers file live in the per-test folder, so registering a database rewrites
// only that folder's servers file.
class IcesScriptTest : public ::testing::Test, protected test::ScriptedShell {
  protected:
    // The servers file is not written here; each test writes it or expects it to stay absent.
    IcesScriptTest() {
        table = programScriptCommands();
        ws.settings.loadFile(dir.file("quorlen.ini"), dir.file("quorlen.servers"));
        fs::copy_file(test::bundledData("ices_sample.txt"), dir.file("ices.txt"));
    }
    // Every call overwrites s.qs, so only the given text runs, against the shared workspace and
    // message log.
    ScriptResult run(const std::string& text) {
        std::string path = dir.file("s.qs");
        test::writeFile(path, text);
        ScriptContext ctx{ws, msg, progress, logic};
        return runScript(path, table, ctx, dir.path().string());
    }
    // The log is searched newest first, so the result is the latest message of that kind, or empty
    // if there is none.
    std::string lastMessage(const char* kind) const {
        for (auto it = msg.log.rbegin(); it != msg.log.rend(); ++it)
            if (it->kind == kind) return it->text;
        return {};
    }
    std::string lastError() const { return lastMessage("error"); }
    std::string lastInformation() const { return lastMessage("information"); }
    test::TempDir dir;
    ScriptCommands table;
};

// The servers file starts with one line for database 1; the conversion must append a line for 7
// and leave that one untouched.
TEST_F(IcesScriptTest, ConvertsRegistersAndBuildsFromTheStationFile) {
    test::writeFile(dir.file("quorlen.servers"),
                    "1,\"4682B4\",\"false\",\"Demo cruises A\",\"\",\"\"\r\n");
    fs::copy_file(test::bundledData("bs9260.rgn"), dir.file("bs9260.rgn"));
    // One script loads the region, converts the ICES export and builds temperature fields, so
    // build can only succeed if the new database is registered before it runs.
    ScriptResult r = run("region bs9260.rgn\n"
                         "ices ices.txt 7\n"
                         "build 54 66 9.3 30.6 1990-01-01 2004-12-31 TEMP \"\" 0 1 100000 30000 "
                         "50 20 20000\n");
    ASSERT_TRUE(r.ok) << lastError();
    EXPECT_TRUE(fs::exists(dir.file("ices.sqlite")));
    // The new line gets the ID given, the colour FFA500, "true" and the absolute path of the
    // SQLite file, named after the input file, with CRLF endings like the first line.
    EXPECT_EQ(test::readFile(dir.file("quorlen.servers")),
              "1,\"4682B4\",\"false\",\"Demo cruises A\",\"\",\"\"\r\n"
              "7,\"FFA500\",\"true\",\"" +
                  dir.file("ices.sqlite") + "\",\"\",\"\"\r\n");
    EXPECT_TRUE(ws.model.holdsData(fTemperature));
    // The sample count is read from the converted file instead of being hard-coded, so the
    // expected report follows the sample data.
    SQLite::Database db = openStationFile(dir.file("ices.sqlite"));
    const std::string samples =
        std::to_string(db.execAndGet("select count(*) from HydroChem").getInt());
    const std::string report = samples + " samples converted into " + dir.file("ices.sqlite") +
                               "; registered as database 7";
    EXPECT_TRUE(std::any_of(msg.log.begin(), msg.log.end(),
                            [&](const auto& m) { return m.text == report; }));

    // Running it again reconverts the file and registers nothing twice.
    const std::string before = test::readFile(dir.file("quorlen.servers"));
    // A second conversion of the same file into the same database must leave the servers file byte
    // for byte the same.
    ASSERT_TRUE(run("ices ices.txt 7\n").ok) << lastError();
    EXPECT_EQ(test::readFile(dir.file("quorlen.servers")), before);
    EXPECT_EQ(lastInformation(), samples + " samples converted into " + dir.file("ices.sqlite") +
                                     "; its databases are registered already");

    // A station file is taken as it is, with the numbers it holds after the one given.
    fs::copy_file(test::bundledData("stations.sqlite"), dir.file("bundled.sqlite"));
    // The bundled file is already a station file, so it is registered without conversion, under
    // the given ID and each further number it holds.
    ASSERT_TRUE(run("ices bundled.sqlite 9\n").ok) << lastError();
    EXPECT_EQ(lastInformation(),
              dir.file("bundled.sqlite") + " taken as it is; registered as databases 9, 2");
}

// The servers file already uses ID 7, so the first case collides with it; -1 is outside the 16-bit
// ID range.
TEST_F(IcesScriptTest, RefusesBeforeWriting) {
    test::writeFile(dir.file("quorlen.servers"), "7,\"4682B4\",\"true\",\"Other\",\"\",\"\"\r\n");
    struct Case {
        const char* script;
        const char* error;
    };
    const Case cases[] = {
        {"ices ices.txt 7\n", "the database ID 7 is already used by \"Other\""},
        {"ices ices.txt -1\n", "the database ID -1 is not between 0 and 65535"},
    };
    // Each refusal must come before the SQLite file is created.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_FALSE(run(c.script).ok);
        EXPECT_NE(lastError().find(c.error), std::string::npos) << lastError();
        EXPECT_FALSE(fs::exists(dir.file("ices.sqlite")));
    }
    test::writeFile(dir.file("bad.txt"), "Cruise\tStation\tYear\tMonth\tDay\tLatitude "
                                         "[degrees_north]\tLongitude [degrees_east]\tDepth [m]\n"
                                         "C\tS\t2000\t13\t1\t55\t15\t1\n");
    // The bad row stops the conversion with no SQLite file left behind and no line added to the
    // servers file.
    EXPECT_FALSE(run("ices bad.txt 8\n").ok);
    EXPECT_NE(lastError().find("bad.txt, line 2"), std::string::npos) << lastError();
    EXPECT_FALSE(fs::exists(dir.file("bad.sqlite")));
    EXPECT_EQ(test::readFile(dir.file("quorlen.servers")),
              "7,\"4682B4\",\"true\",\"Other\",\"\",\"\"\r\n");
}

// The same commands with an ODV spreadsheet of the bundled stations, as another tool would
// hand them over.
class OdvScriptTest : public IcesScriptTest {
  protected:
    // The spreadsheet is exported from a copy of the bundled stations, opened read-write, so the
    // conversion can be compared with a known station set.
    OdvScriptTest() {
        fs::copy_file(test::bundledData("stations.sqlite"), dir.file("bundled.sqlite"));
        SQLite::Database db = openStationFile(dir.file("bundled.sqlite"), SQLite::OPEN_READWRITE);
        writeOdvSpreadsheet(db, dir.file("odv.txt"));
    }
};

// Building salinity as well checks that both ODV columns reach the fields; saveodv then writes the
// stations that build requested.
TEST_F(OdvScriptTest, ConvertsBuildsAndWritesTheStationsBack) {
    fs::copy_file(test::bundledData("bs9260.rgn"), dir.file("bs9260.rgn"));
    ScriptResult r = run("region bs9260.rgn\n"
                         "odv odv.txt 7\n"
                         "build 54 66 9.3 30.6 1990-01-01 2004-12-31 TEMP SALIN 0 1 100000 30000 "
                         "50 20 20000\n"
                         "saveodv again.txt\n");
    ASSERT_TRUE(r.ok) << lastError();
    EXPECT_EQ(test::readFile(dir.file("quorlen.servers")),
              "7,\"FFA500\",\"true\",\"" + dir.file("odv.sqlite") + "\",\"\",\"\"\r\n");
    EXPECT_TRUE(ws.model.holdsData(fTemperature));
    EXPECT_TRUE(ws.model.holdsData(fSalinity));

    // What "build" requested is written back and reads back into as many stations and
    // samples.
    StationSession& session = *logic.openStationSession();
    const long stations = session.stationCount();
    const int samples = session.store().execAndGet("select count(*) from HydroChem").getInt();
    // More than 100 stations ensures the comparison covers real data, not an empty or tiny set.
    ASSERT_GT(stations, 100);
    // Converting the written spreadsheet into a new database, ID 8, gives a file that can be
    // counted like the original.
    ASSERT_TRUE(run("odv again.txt 8\n").ok) << lastError();
    SQLite::Database again = openStationFile(dir.file("again.sqlite"));
    // Distinct ids in HydroChem are compared with the station count, and all rows with the sample
    // count.
    EXPECT_EQ(again.execAndGet("select count(distinct id) from HydroChem").getInt(), stations);
    EXPECT_EQ(again.execAndGet("select count(*) from HydroChem").getInt(), samples);
}

// The date column is month/day/year, so 13/01/2000 has month 13 and is not a date.
TEST_F(OdvScriptTest, RefusesWithTheReason) {
    test::writeFile(dir.file("bad.txt"), "Cruise\tStation\tmon/day/yr\tLongitude "
                                         "[degrees_east]\tLatitude [degrees_north]\tDepth [m]\n"
                                         "C\tS\t13/01/2000\t15\t55\t1\n");
    struct Case {
        const char* script;
        std::string error;
    };
    // saveodv fails first because no build has loaded stations; the full path is part of the
    // expected error, so it is built from the folder.
    const Case cases[] = {
        {"saveodv out.txt\n", "no stations are loaded"},
        {"odv bad.txt 8\n",
         dir.file("bad.txt") + ", line 2: column 3 (\"mon/day/yr\"): \"13/01/2000\" is not a date"},
        {"odv odv.txt -1\n", "the database ID -1 is not between 0 and 65535"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_FALSE(run(c.script).ok);
        EXPECT_NE(lastError().find(c.error), std::string::npos) << lastError();
    }
    // No refusal may leave an output, a database or a servers file behind.
    EXPECT_FALSE(fs::exists(dir.file("out.txt")));
    EXPECT_FALSE(fs::exists(dir.file("bad.sqlite")));
    EXPECT_FALSE(fs::exists(dir.file("quorlen.servers")));
}

} // namespace
} // namespace quorlen
