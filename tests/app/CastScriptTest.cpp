// The script commands "cnv" and "argo": CTD casts or Argo profiles converted into one station
// file, registered in the servers file, with a position for the casts that have none; and
// what they refuse.
#include "app/ScriptRunner.h"
#include "stations/StationStore.h"
#include "tests/app/FakeMainView.h"
#include "tests/support/ArgoFixture.h"
#include "tests/support/TestSupport.h"

#include <SQLiteCpp/Statement.h>
#include <filesystem>
#include <gtest/gtest.h>

namespace quorlen {
namespace {

namespace fs = std::filesystem;

// Shared tail of both casts: three named columns (pressure, temperature, salinity), a 1 dbar
// interval, the end-of-header marker and two data rows. Each cast therefore adds two samples, and
// the two casts together give the "2 stations, 4 samples" summary.
const std::string Names = "# name 0 = prDM: Pressure, Digiquartz [db]\n"
                          "# name 1 = t090C: Temperature [ITS-90, deg C]\n"
                          "# name 2 = sal00: Salinity, Practical [PSU]\n"
                          "# interval = decibars: 1\n"
                          "*END*\n"
                          "  1.000  10.5  7.25\n"
                          "  2.000  10.0  7.50\n";
const std::string Placed = "* NMEA Latitude = 55 30.00 N\n"
                           "* NMEA Longitude = 015 45.00 E\n"
                           "* NMEA UTC (Time) = Jul 12 2013  12:59:28\n"
                           "** Station: BY5\n" +
                           Names;
const std::string Unplaced = "# start_time = Jul 13 2013 08:00:00\n"
                             "** Station: BY6\n" +
                             Names;

class CastScriptTest : public ::testing::Test, protected test::ScriptedShell {
  protected:
    CastScriptTest() {
        table = programScriptCommands();
        // Settings and servers file are both pointed into the temporary folder, so the tests see
        // every servers file written; neither file exists at first.
        ws.settings.loadFile(dir.file("quorlen.ini"), dir.file("quorlen.servers"));
        test::writeFile(dir.file("by5.cnv"), Placed);
        test::writeFile(dir.file("by6.cnv"), Unplaced);
    }
    ScriptResult run(const std::string& text) {
        std::string path = dir.file("s.qs");
        test::writeFile(path, text);
        ScriptContext ctx{ws, msg, progress, logic};
        return runScript(path, table, ctx, dir.path().string());
    }
    // The newest message of the given kind, found by scanning the log from its end; an empty
    // string when there is none.
    std::string last(const char* kind) const {
        for (auto it = msg.log.rbegin(); it != msg.log.rend(); ++it)
            if (it->kind == kind) return it->text;
        return {};
    }
    test::TempDir dir;
    ScriptCommands table;
};

TEST_F(CastScriptTest, ConvertsCastsIntoOneRegisteredStationFile) {
    // 7 is the database ID to register. The trailing "at" position is used only by the cast that
    // has none. The output is named after the first cast file.
    ScriptResult r = run("cnv 7 by5.cnv by6.cnv at 57.25 -20.5\n");
    ASSERT_TRUE(r.ok) << last("error");
    // One servers line: ID, colour, enabled flag, station file path and two empty fields, ended by
    // CRLF.
    EXPECT_EQ(test::readFile(dir.file("quorlen.servers")),
              "7,\"FFA500\",\"true\",\"" + dir.file("by5.sqlite") + "\",\"\",\"\"\r\n");
    EXPECT_EQ(last("information"),
              "4 samples converted into " + dir.file("by5.sqlite") + "; registered as database 7");
    // The per-station summary is searched through the whole log, as later messages follow it.
    bool told = false;
    for (const auto& m : msg.log)
        told |= m.text == "2 stations, 4 samples; Temperature 4, Salinity 4 values";
    EXPECT_TRUE(told);
    SQLite::Database db = openStationFile(dir.file("by5.sqlite"));
    // One row per station with its sample count, which is 2 for each cast.
    SQLite::Statement q(db, "select id, Latitude, Longitude, ObsDate, count(*) from HydroChem "
                            "group by id order by id");
    std::vector<std::string> got;
    while (q.executeStep())
        got.push_back(q.getColumn(0).getString() + " " + q.getColumn(1).getString() + " " +
                      q.getColumn(2).getString() + " " + q.getColumn(3).getString() + " " +
                      q.getColumn(4).getString());
    EXPECT_EQ(got, (std::vector<std::string>{"BY5 55.5 15.75 2013-07-12 12:59:28 2",
                                             "BY6 57.25 -20.5 2013-07-13 08:00:00 2"}));
}

TEST_F(CastScriptTest, RefusesWithoutTouchingTheServersFile) {
    // An existing entry holding ID 3 makes the third case collide with it.
    test::writeFile(dir.file("quorlen.servers"), "3,\"4682B4\",\"true\",\"Other\",\"\",\"\"\r\n");
    struct Case {
        std::string script, error;
    } cases[] = {
        {"cnv 7 by5.cnv by6.cnv\n", dir.file("by6.cnv") + ", line 7: the cast has no position"},
        {"cnv 7 by6.cnv at 95 10\n", "the position 95 10 is not a latitude"},
        {"cnv 3 by5.cnv\n", "the database ID 3 is already used by \"Other\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_FALSE(run(c.script).ok);
        EXPECT_NE(last("error").find(c.error), std::string::npos) << last("error");
        // A refused conversion leaves no station file for either cast.
        EXPECT_FALSE(fs::exists(dir.file("by5.sqlite")));
        EXPECT_FALSE(fs::exists(dir.file("by6.sqlite")));
    }
    // All three refusals together leave the servers file byte for byte as it was.
    EXPECT_EQ(test::readFile(dir.file("quorlen.servers")),
              "3,\"4682B4\",\"true\",\"Other\",\"\",\"\"\r\n");
}

TEST_F(CastScriptTest, ArgoProfilesAreRegisteredAndBadFilesRefused) {
    test::writeArgoFile(dir.file("floats_prof.nc"));
    // A file that is not netCDF is refused before anything is registered, so no servers file is
    // created at all.
    test::writeFile(dir.file("text.nc"), "not netCDF\n");
    EXPECT_FALSE(run("argo 8 text.nc\n").ok);
    EXPECT_NE(last("error").find(dir.file("text.nc") + ": "), std::string::npos) << last("error");
    EXPECT_FALSE(fs::exists(dir.file("quorlen.servers")));
    EXPECT_FALSE(fs::exists(dir.file("text.sqlite")));

    // The Argo fixture holds four samples in all.
    ASSERT_TRUE(run("argo 8 floats_prof.nc\n").ok) << last("error");
    EXPECT_EQ(test::readFile(dir.file("quorlen.servers")),
              "8,\"FFA500\",\"true\",\"" + dir.file("floats_prof.sqlite") + "\",\"\",\"\"\r\n");
    EXPECT_EQ(last("information"), "4 samples converted into " + dir.file("floats_prof.sqlite") +
                                       "; registered as database 8");
}

} // namespace
} // namespace quorlen
