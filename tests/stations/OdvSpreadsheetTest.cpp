// ODV generic spreadsheets: the bundled stations written and read back to the same rows, a
// spreadsheet as other tools write it (comments, metadata on a station's first line only,
// quality columns, other units, unknown variables), and the bad files that are refused
// without leaving anything behind.
#include "core/FileError.h"
#include "stations/LocalTables.h"
#include "stations/OdvExport.h"
#include "stations/OdvImport.h"
#include "stations/Parameters.h"
#include "stations/StationStore.h"
#include "tests/stations/ConversionChecks.h"
#include "tests/support/TestSupport.h"

#include <SQLiteCpp/Statement.h>
#include <algorithm>
#include <charconv>
#include <filesystem>
#include <gtest/gtest.h>

using namespace quorlen;
using namespace quorlen::test;
namespace fs = std::filesystem;

namespace {

std::string exact(double v) {
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, end);
}

// Every row as readers see it: a value only where its flag says it is present. `idSql` is
// the expression that gives the station identifier.
std::vector<std::string> rowsAsRead(SQLite::Database& db, const std::string& idSql = "id") {
    SQLite::Statement q(db, "select " + idSql + ", * from HydroChem");
    std::vector<std::string> out;
    while (q.executeStep()) {
        std::string s = q.getColumn(0).getString();
        for (int c : {3, 4, 8})
            s += "|" + exact(q.getColumn(c).getDouble());
        for (int c : {5, 6, 7})
            s += "|" + q.getColumn(c).getString();
        for (int p = 0; p < nParams; ++p) {
            const int flag = q.getColumn(flagColumn(p) + 1).getInt();
            s += "|" + std::to_string(flag) + ":" +
                 (flag > 0 ? exact(q.getColumn(valueColumn(p) + 1).getDouble()) : "");
        }
        out.push_back(s);
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> rowsAsRead(const std::string& dbPath, const std::string& idSql = "id") {
    SQLite::Database db = openStationFile(dbPath);
    return rowsAsRead(db, idSql);
}

long long count(const std::string& dbPath, const std::string& sql) {
    SQLite::Database db = openStationFile(dbPath);
    SQLite::Statement q(db, sql);
    q.executeStep();
    return q.getColumn(0).getInt64();
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find("\r\n", at);
        out.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 2;
    }
    return out;
}

TEST(OdvSpreadsheet, BundledStationsComeBackAsTheSameRows) {
    TempDir dir;
    const std::string source = dir.file("bundled.sqlite");
    fs::copy_file(bundledData("stations.sqlite"), source);
    const std::string txt = dir.file("stations.txt");
    {
        // Saved through "Local tables > Save" from a store holding the bundled stations.
        EmbeddedStore store(dir.file("embed.sqlite"));
        std::vector<std::string> log;
        readLocalTable(store.embedConnection(), source, log);
        saveLocalTable(store.embedConnection(), txt);
    }
    const std::vector<std::string> text = lines(readFile(txt));
    ASSERT_GT(text.size(), 3u);
    EXPECT_EQ(text[0], "//<Encoding>UTF-8</Encoding>");
    EXPECT_TRUE(text[2].starts_with("Cruise\tStation\tType\tyyyy-mm-ddThh:mm:ss.sss\tLongitude "
                                    "[degrees_east]\tLatitude [degrees_north]\tBot. Depth "
                                    "[m]\tDepth [m]\tTemperature [degC]\tQV:ODV:Temperature "
                                    "[degC]\tSalinity [psu]"))
        << text[2];
    // Phosphate has flag 5 and nitrate+nitrite flag 8, which the generic scheme cannot keep;
    // temperature has only 1 and 9.
    EXPECT_NE(text[2].find("\tqPO4P\t"), std::string::npos);
    EXPECT_NE(text[2].find("\tqNO23N\t"), std::string::npos);
    EXPECT_EQ(text[2].find("qTEMP"), std::string::npos);
    // The first station of the first database; phosphate's own flag follows its QV column.
    EXPECT_TRUE(text[3].starts_with("Ostsee\t06OS0121-0393\t*\t2001-06-16T20:47:00\t17.2103\t"
                                    "56.7612\t\t0\t12.659\t0\t7.279\t0\t7.93\t0\t1\t0.148\t0\t1\t"))
        << text[3];
    EXPECT_TRUE(isOdvSpreadsheet(txt));

    std::vector<std::string> notes;
    IcesDataset d = readOdvDataset(txt, 9, notes);
    EXPECT_EQ(d.db_filename, dir.file("stations.sqlite")); // beside it, replacing the copy
    EXPECT_EQ(d.rows, 8508);
    // One information line: stations, samples and values per parameter.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_TRUE(notes[0].starts_with("800 stations, 8508 samples; values: Temperature 8508, "
                                     "Salinity 8469, Oxygen 7946,"))
        << notes[0];
    EXPECT_EQ(count(d.db_filename, "select count(*) from HydroChem where server_id = 9"), 8508);
    EXPECT_EQ(count(d.db_filename, "select count(*) from sqlite_master where type = 'index'"), 5);
    // A station both databases hold stays two stations; the second takes its cruise into
    // its name.
    const std::string expectedId =
        "case when server_id = 2 and id in (select id from HydroChem where server_id = 1) "
        "then Ship || ' ' || id else id end";
    EXPECT_EQ(rowsAsRead(d.db_filename), rowsAsRead(bundledData("stations.sqlite"), expectedId));
    EXPECT_EQ(count(d.db_filename, "select count(distinct id) from HydroChem"), 800);
}

// Local tables saved with a ".txt" name and read again: the same rows, each in its own
// database and station.
TEST(OdvSpreadsheet, SavedLocalTablesReadBackToTheSameRows) {
    TempDir dir;
    const std::string source = dir.file("bundled.sqlite");
    fs::copy_file(bundledData("stations.sqlite"), source);
    const std::string txt = dir.file("stations.txt");
    std::vector<std::string> saved;
    {
        EmbeddedStore store(dir.file("embed.sqlite"));
        std::vector<std::string> log;
        readLocalTable(store.embedConnection(), source, log);
        saveLocalTable(store.embedConnection(), txt);
        saved = rowsAsRead(store.embedConnection(), "server_id || ' ' || id");
    }
    ASSERT_EQ(saved.size(), 8508u);
    EmbeddedStore store(dir.file("again.sqlite"));
    std::vector<std::string> log;
    readLocalTable(store.embedConnection(), txt, log);
    EXPECT_EQ(rowsAsRead(store.embedConnection(), "server_id || ' ' || id"), saved);
    EXPECT_EQ(log, std::vector<std::string>{"      8508 samples from " + txt + " (servers 1, 2)"});
}

// Every cut of a small spreadsheet, with metadata on a station's first line only, empty cells
// and a line ending in a tab, is refused or gives exactly its whole lines.
TEST(OdvSpreadsheet, ACutFileGivesItsWholeLinesOrNothing) {
    const std::string good = "//comment\n"
                             "Cruise\tStation\tmon/day/yr\tLongitude [degrees_east]\tLatitude "
                             "[degrees_north]\tDepth [m]\tTemperature [degC]\tQV:ODV\n"
                             "C\tS\t06/15/1995\t15.25\t55.5\t10\t8.25\t4\n"
                             "\t\t\t\t\t20\t\t\t\n"
                             "\t\t\t\t\t30\t7.75\t0\n";
    // A cut line of tabs only holds nothing and is passed over as a blank line.
    expectCutsGiveWholeLines(
        good, 2, [](const std::string& txt, const std::string& db) { convertOdvFile(txt, db, 1); },
        [](const std::string& db) { return rowsAsRead(db); });
}

// A spreadsheet as other tools write it.
const char* const Foreign =
    "//ODV Spreadsheet V4.0\n"
    "//<DataField>Ocean</DataField>\n"
    "Cruise\tStation\tType\tmon/day/yr\thh:mm\tLon (\xC2\xB0"
    "E)\tLatitude [degrees_north]\tBot. Depth [m]\tDepth [m]\tTemperature [~^oC]\tQV:ODV\t"
    "Oxygen [\xC2\xB5mol/l]\tQV\tFluorescence [rfu]\tNitrate [mmol/m**3]\tQV:SEADATANET\t"
    "Salinity [umol/kg]\tPhosphate [umol/l]\n"
    "A1\t7\tB\t06/15/1995\t10:30\t350.5\t55.5\t60\t0\t8.5\t0\t446.61\t4\t3\t1\t1\t1\t0.5\n"
    "\t\t\t\t\t\t\t\t20\t7.25\t8\t223.305\t1\t3\t1\t1\t1\t\n"
    "\"A2\" x\t7\tB\t06/16/1995\t\t16\t56\t\t5\t9\t\t\t\t\t\t\t\t\n";

TEST(OdvSpreadsheet, ImportsWhatOtherToolsWrite) {
    TempDir dir;
    const std::string txt = dir.file("foreign.txt");
    writeFile(txt, Foreign);
    EXPECT_TRUE(isOdvSpreadsheet(txt));
    std::vector<std::string> notes;
    ASSERT_EQ(convertOdvFile(txt, dir.file("f.sqlite"), 4,
                             [&](const std::string& s) { notes.push_back(s); }),
              3);
    EXPECT_EQ(notes, (std::vector<std::string>{
                         "column 14 (\"Fluorescence [rfu]\") is not one of the station "
                         "parameters; ignored",
                         "column 17 (\"Salinity [umol/kg]\"): the unit \"umol/kg\" is not "
                         "converted to PSU; ignored"}));
    const std::vector<std::string> r = rowsAsRead(dir.file("f.sqlite"));
    EXPECT_NEAR(446.61 / 44.661, 10, 1e-12); // 10 ml/l
    const std::string none = "|0:|0:|0:|0:|0:|0:|0:";
    // Station metadata carried to the line after it; longitude east up to 180; oxygen from
    // umol/l to ml/l; ODV flags 0 and 1 good, 4 questionable, 8 bad and not stored; nitrate
    // good by its SeaDataNet flag 1; a station name given twice made unique with the cruise;
    // quotes are text; no time of day is noon.
    EXPECT_EQ(
        r, (std::vector<std::string>{
               "\"A2\" x 7|56|16|5|1995-06-16 12:00:00|12:00:00|\"A2\" x|1:9|0:|0:|0:|0:" + none,
               "7|55.5|-9.5|0|1995-06-15 10:30:00|10:30:00|A1|1:8.5|0:|9:" +
                   exact(446.61 / 44.661) + "|1:0.5|0:|0:|1:1|0:|0:|0:|0:|0:",
               "7|55.5|-9.5|20|1995-06-15 10:30:00|10:30:00|A1|0:|0:|1:" + exact(223.305 / 44.661) +
                   "|0:|0:|0:|1:1|0:|0:|0:|0:|0:"}));
}

TEST(OdvSpreadsheet, DecimalCommasAreReadWhenTheFileUsesNothingElse) {
    TempDir dir;
    const std::string head = "Cruise\tStation\tyyyy-mm-ddThh:mm:ss.sss\tLongitude "
                             "[degrees_east]\tLatitude [degrees_north]\tDepth [m]\tTemperature "
                             "[degC]\n";
    writeFile(dir.file("c.txt"), head + "C\tS\t2001-02-03T04:05\t15,25\t55,5\t10\t8,75\n");
    ASSERT_EQ(convertOdvFile(dir.file("c.txt"), dir.file("c.sqlite"), 1), 1);
    std::string none;
    for (int p = 1; p < nParams; ++p)
        none += "|0:";
    EXPECT_EQ(
        rowsAsRead(dir.file("c.sqlite")),
        std::vector<std::string>{"S|55.5|15.25|10|2001-02-03 04:05:00|04:05:00|C|1:8.75" + none});
}

// Exporters that mark absent values with a number declare it in a header comment.
TEST(OdvSpreadsheet, DeclaredMissingValueMarksAreAbsentValues) {
    TempDir dir;
    writeFile(dir.file("m.txt"),
              "//<Software>Ocean Data View</Software>\n"
              "//<MissingValueIndicators>-999 1e10</MissingValueIndicators>\n"
              "Cruise\tStation\tyyyy-mm-ddThh:mm:ss.sss\tLongitude [degrees_east]\tLatitude "
              "[degrees_north]\tDepth [m]\tTemperature [degC]\tSalinity [psu]\n"
              "C\tS\t2001-02-03T04:05\t15.25\t55.5\t10\t-999\t7.25\n"
              "\t\t\t\t\t20\t8.5\t1e10\n");
    ASSERT_EQ(convertOdvFile(dir.file("m.txt"), dir.file("m.sqlite"), 1), 2);
    std::string none;
    for (int p = 2; p < nParams; ++p)
        none += "|0:";
    EXPECT_EQ(rowsAsRead(dir.file("m.sqlite")),
              (std::vector<std::string>{
                  "S|55.5|15.25|10|2001-02-03 04:05:00|04:05:00|C|0:|1:7.25" + none,
                  "S|55.5|15.25|20|2001-02-03 04:05:00|04:05:00|C|1:8.5|0:" + none}));
    // A sample whose depth is the mark has no depth.
    writeFile(dir.file("d.txt"), "//<MissingValueIndicators>-999</MissingValueIndicators>\n"
                                 "Cruise\tStation\tmon/day/yr\tLongitude [degrees_east]\tLatitude "
                                 "[degrees_north]\tDepth [m]\n"
                                 "C\tS\t02/03/2001\t15.25\t55.5\t-999\n");
    EXPECT_THROW(convertOdvFile(dir.file("d.txt"), dir.file("d.sqlite"), 1), FileError);
    EXPECT_FALSE(fs::exists(dir.file("d.sqlite")));
}

// ODV writes the flags of the depth after it: values at a bad depth are not stored, those at
// a questionable one are questionable.
TEST(OdvSpreadsheet, TheDepthsQualityFlagsApplyToTheSamplesValues) {
    TempDir dir;
    writeFile(
        dir.file("q.txt"),
        "Cruise\tStation\tmon/day/yr\tLongitude [degrees_east]\tLatitude "
        "[degrees_north]\tDepth [m]\tQV:ODV:Depth [m]\tTemperature [degC]\tQV:ODV:Temperature "
        "[degC]\n"
        "C\tS\t02/03/2001\t15.25\t55.5\t0\t0\t8.5\t0\n"
        "\t\t\t\t\t10\t4\t7.5\t0\n"
        "\t\t\t\t\t20\t8\t6.5\t0\n"
        "\t\t\t\t\t30\t1\t5.5\t4\n");
    std::vector<std::string> notes;
    ASSERT_EQ(convertOdvFile(dir.file("q.txt"), dir.file("q.sqlite"), 1,
                             [&](const std::string& n) { notes.push_back(n); }),
              4);
    EXPECT_TRUE(notes.empty()) << notes.front();
    std::string none;
    for (int p = 1; p < nParams; ++p)
        none += "|0:";
    const std::string head = "S|55.5|15.25|";
    const std::string when = "|2001-02-03 12:00:00|12:00:00|C|";
    EXPECT_EQ(rowsAsRead(dir.file("q.sqlite")),
              (std::vector<std::string>{
                  head + "0" + when + "1:8.5" + none, head + "10" + when + "9:7.5" + none,
                  head + "20" + when + "0:" + none, head + "30" + when + "9:5.5" + none}));
    // A flag of another number is refused, naming it.
    writeFile(dir.file("b.txt"), "Cruise\tStation\tmon/day/yr\tLongitude [degrees_east]\tLatitude "
                                 "[degrees_north]\tDepth [m]\tQV:ODV:Depth [m]\n"
                                 "C\tS\t02/03/2001\t15.25\t55.5\t0\t3\n");
    try {
        convertOdvFile(dir.file("b.txt"), dir.file("b.sqlite"), 1);
        ADD_FAILURE() << "read";
    } catch (const FileError& e) {
        EXPECT_NE(
            std::string(e.what()).find("column 7 (\"QV:ODV:Depth [m]\"): \"3\" is not an ODV"),
            std::string::npos)
            << e.what();
    }
}

TEST(OdvSpreadsheet, BadFilesAreRefusedNamingLineAndColumnAndLeaveNothing) {
    const std::string head = "//comment\n"
                             "Cruise\tStation\tmon/day/yr\tLongitude [degrees_east]\tLatitude "
                             "[degrees_north]\tDepth [m]\tTemperature [degC]\tQV:ODV\n";
    const std::string good = "C\tS\t06/15/1995\t15\t55\t10\t8.5\t0\n";
    struct Case {
        std::string text, error;
    };
    const Case cases[] = {
        {"Cruise\tStation\tmon/day/yr\tLatitude [degrees_north]\tDepth [m]\n",
         "line 1: the column \"Longitude [degrees_east]\" is missing"},
        {"//only\n//comments\nCruise\tStation\tLongitude [degrees_east]\tLatitude "
         "[degrees_north]\tDepth [m]\n",
         "line 3: there is no date column (\"mon/day/yr\" or \"yyyy-mm-ddThh:mm:ss.sss\")"},
        {"//only comments\n", "line 1: the file has no column titles"},
        {head + good + "C\tT\t13/40/1995\t15\t55\t10\t8.5\t0\n",
         "line 4: column 3 (\"mon/day/yr\"): \"13/40/1995\" is not a date"},
        {head + good + "C\tT\t02/29/1995\t15\t55\t10\t8.5\t0\n",
         "line 4: column 3 (\"mon/day/yr\"): \"02/29/1995\" is not a date"},
        {head + "C\tS\t06/15/1995\t15\t55,5\t10\t8.5\t0\n",
         "line 3: column 7 (\"Temperature [degC]\"): \"8.5\" has a decimal point but line 3 has "
         "a decimal comma"},
        {head + good + "\t\t\t\t\t20\t7,5\t0\n",
         "line 4: column 7 (\"Temperature [degC]\"): \"7,5\" has a decimal comma but line 3 has "
         "a decimal point"},
        {head + good + "\t\t\t\t\t20\t7.5\t3\n",
         "line 4: column 8 (\"QV:ODV\"): \"3\" is not an ODV generic quality flag (0, 1, 4 or 8)"},
        {head + good + "\t\t\t\t\t\t7.5\t0\n", "line 4: column 6 (\"Depth [m]\"): the sample has "
                                               "no depth"},
        {head + "\t\t\t\t\t20\t7.5\t0\n", "line 3: the first sample has no station"},
        {head + good + "C\tT\t06/15/1995\t15\t95\t10\t8.5\t0\n",
         "line 4: column 5 (\"Latitude [degrees_north]\"): the latitude is not between -90 and 90"},
        {head + good + "C\tT\t06/15/1995\t15\t55\t10\tn/a\t0\n",
         "line 4: column 7 (\"Temperature [degC]\"): \"n/a\" is not a number"},
        {head + good + "C\tT\t06/15/1995\t15\t55\t10\t8.5\n",
         "line 4: the line has 7 fields but there are 8 column titles: no field for column 8 "
         "(\"QV:ODV\")"},
        {head + good + "C\tT\t06/15/1995\t15\t55\t10x8.5\t0\n",
         "line 4: the line has 7 fields but there are 8 column titles"},
        {head + good + "\t\t\t\t\t20\t7.5\t0\t\t1\n",
         "line 4: the line has 10 fields but there are 8 column titles: a field after the last, "
         "column 8 (\"QV:ODV\")"},
        {head + good + "\t\t\t\t\t20\t7.5\t4", "line 4: the last line has no line end"},
        {head, "line 2: the file holds no samples"},
        {head + "\n//the end\n", "line 4: the file holds no samples"},
    };
    for (const Case& c : cases)
        expectRefused(c.text, c.error, [](const std::string& txt, const std::string& db) {
            convertOdvFile(txt, db, 1);
        });
}

TEST(OdvSpreadsheet, IcesExportsAreNotTakenForSpreadsheets) {
    EXPECT_FALSE(isOdvSpreadsheet(bundledData("ices_sample.txt")));
    EXPECT_FALSE(isOdvSpreadsheet("/nonexistent/file.txt"));
}

} // namespace
