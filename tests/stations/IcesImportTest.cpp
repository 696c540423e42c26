// ICES text exports converted into station files: the bundled sample, hand-made lines for
// every rule of a sample row, the errors and what they leave behind, and registration.
#include "stations/IcesImport.h"

#include "core/FileError.h"
#include "stations/RequestData.h"
#include "stations/Servers.h"
#include "stations/StationStore.h"
#include "tests/stations/ConversionChecks.h"
#include "tests/support/TestSupport.h"

#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>

using namespace quorlen;
using namespace quorlen::test;
namespace fs = std::filesystem;

namespace {

// Every title the conversion reads plus two it ignores, deliberately not in the export's
// order.
const std::vector<std::string> Titles = {"Chlorophyll a [ug/l]",
                                         "Depth [m]",
                                         "Station",
                                         "Type",
                                         "Nitrite Nitrogen (NO2-N) [umol/l]",
                                         "Day",
                                         "Month",
                                         "Year",
                                         "Latitude [degrees_north]",
                                         "Hour",
                                         "Minute",
                                         "Longitude [degrees_east]",
                                         "Temperature [degC]",
                                         "Cruise",
                                         "Practical Salinity [dmnless]",
                                         "Dissolved Oxygen [ml/l]",
                                         "Hydrogen Sulphide (H2S-S) [umol/l]",
                                         "Phosphate Phosphorus (PO4-P) [umol/l]",
                                         "Total Phosphorus (P) [umol/l]",
                                         "Silicate Silicon (SiO4-Si) [umol/l]",
                                         "Nitrate Nitrogen (NO3-N) [umol/l]",
                                         "Ammonium Nitrogen (NH4-N) [umol/l]",
                                         "Total Nitrogen (N) [umol/l]",
                                         "Bot. Depth [m]"};

using Sample = std::map<std::string, std::string>;

// A sample of cruise 77AB, station S1 on 1995-06-15 10:30 at 55.5 N 16.25 E, 20 m, with the
// given fields changed.
std::string sampleLine(const Sample& changes, const std::vector<std::string>& titles = Titles) {
    // A map from title to field text: changes replace these defaults or add fields, and any title
    // missing from the map yields an empty field.
    Sample s = {{"Cruise", "77AB"},
                {"Station", "S1"},
                {"Year", "1995"},
                {"Month", "6"},
                {"Day", "15"},
                {"Hour", "10"},
                {"Minute", "30"},
                {"Latitude [degrees_north]", "55.5"},
                {"Longitude [degrees_east]", "16.25"},
                {"Depth [m]", "20"},
                {"Temperature [degC]", "8.5"}};
    for (const auto& [k, v] : changes)
        s[k] = v;
    std::string line;
    // Fields follow the order of titles, not of the map, so a renamed or doubled title still gets
    // a field at its position.
    for (std::size_t i = 0; i < titles.size(); ++i)
        line += (i ? "\t" : "") + (s.count(titles[i]) ? s[titles[i]] : std::string());
    return line;
}

std::string joinTabs(const std::vector<std::string>& v) {
    std::string s;
    for (std::size_t i = 0; i < v.size(); ++i)
        s += (i ? "\t" : "") + v[i];
    return s;
}

// Every line, the titles line included, ends with a newline, so the last sample is never left
// without a line end.
std::string icesFile(const std::vector<std::string>& lines,
                     const std::vector<std::string>& titles = Titles) {
    std::string s = joinTabs(titles) + "\n";
    for (const auto& l : lines)
        s += l + "\n";
    return s;
}

long long count(SQLite::Database& db, const std::string& sql) {
    SQLite::Statement q(db, sql);
    q.executeStep();
    return q.getColumn(0).getInt64();
}

// One HydroChem row as read back: eight descriptive columns followed by twelve value and flag
// pairs.
struct Row {
    int server_id;
    std::string id, ObsDate, ObsTime, Ship;
    double Latitude, Longitude, ObsDep;
    std::array<double, 12> value;
    std::array<int, 12> flag;
};

std::vector<Row> rows(const std::string& dbPath) {
    SQLite::Database db = openStationFile(dbPath);
    SQLite::Statement q(db, "select * from HydroChem order by rowid");
    std::vector<Row> out;
    while (q.executeStep()) {
        Row r{};
        r.server_id = q.getColumn(0).getInt();
        r.id = q.getColumn(1).getString();
        r.Latitude = q.getColumn(2).getDouble();
        r.Longitude = q.getColumn(3).getDouble();
        r.ObsDate = q.getColumn(4).getString();
        r.ObsTime = q.getColumn(5).getString();
        r.Ship = q.getColumn(6).getString();
        r.ObsDep = q.getColumn(7).getDouble();
        for (int p = 0; p < 12; ++p) {
            // Parameter p sits at columns 8 + 2p and 9 + 2p; for CHL, number 11, that is columns
            // 30 and 31.
            r.value[std::size_t(p)] = q.getColumn(8 + 2 * p).getDouble();
            r.flag[std::size_t(p)] = q.getColumn(9 + 2 * p).getInt();
        }
        out.push_back(r);
    }
    return out;
}

// Parameters in stored order, so NO23N, number 8, is read from columns 24 and 25.
enum P { TEMP, SALIN, TOTOXY, PO4P, TOTP, SIO4, NO3N, NO2N, NO23N, NH4N, TOTN, CHL };

} // namespace

TEST(IcesImport, BundledSampleConvertsAndIsFoundByARequest) {
    TempDir dir;
    const std::string txt = dir.file("ices_sample.txt");
    fs::copy_file(bundledData("ices_sample.txt"), txt);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> reports;
    // The callback gets done and total counts, and returning true lets the conversion go on.
    IcesDataset d = readIcesDataset(txt, 7, [&](std::uint64_t done, std::uint64_t total) {
        reports.push_back({done, total});
        return true;
    });
    // The station file is the text file's path with a .sqlite extension, and the id list starts
    // with the id passed in.
    EXPECT_EQ(d.db_filename, dir.file("ices_sample.sqlite"));
    EXPECT_EQ(d.server_id, std::vector<int>{7});
    EXPECT_EQ(d.rows, 397);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().first, reports.back().second); // ends at 100 %

    {
        SQLite::Database db = openStationFile(d.db_filename);
        EXPECT_EQ(count(db, "select count(*) from HydroChem where server_id = 7"), 397);
        EXPECT_EQ(count(db, "select count(distinct id) from HydroChem"), 60);
        EXPECT_EQ(count(db, "select count(*) from sqlite_master where type = 'index'"), 5);
        EXPECT_EQ(count(db, "select count(*) from QualityCode"), 10);
        EXPECT_EQ(count(db, "select count(*) from Unit"), 20);
        // The thirteen sulphide samples without oxygen became negative oxygen.
        EXPECT_EQ(count(db, "select count(*) from HydroChem where qTOTOXY = 8 and TOTOXY < 0"), 10);
    }
    std::vector<Row> r = rows(d.db_filename);
    // First line: 34PL9305 G12 1993-05-31 02:29, 1 m, nitrate 0.45 + nitrite 0.022.
    EXPECT_EQ(r[0].id, "34PL9305G12");
    EXPECT_EQ(r[0].Ship, "34PL9305 G12");
    EXPECT_EQ(r[0].ObsDate, "1993-05-31 02:29:00");
    EXPECT_DOUBLE_EQ(r[0].Latitude, 56.0921);
    EXPECT_DOUBLE_EQ(r[0].value[TEMP], 11.496);
    // 0.45 + 0.022 is compared within 1e-12 because a sum of two doubles need not equal 0.472
    // exactly.
    EXPECT_NEAR(r[0].value[NO23N], 0.472, 1e-12);
    EXPECT_EQ(r[0].flag[NO23N], 8);
    // Second line has no nitrate: no nitrate+nitrite either.
    EXPECT_EQ(r[1].flag[NO3N], 0);
    EXPECT_EQ(r[1].flag[NO23N], 0);

    // Registered and requested like any local station file.
    AccountsLogic accounts;
    // The returned count is the number of servers added for the dataset.
    ASSERT_EQ(registerIcesDataset(accounts, d), 1);
    EmbeddedStore store(dir.file("embed.sqlite"));
    RequestInput in;
    in.LatBegin = 56;
    in.LatEnd = 56.2;
    in.LonBegin = 18.4;
    in.LonEnd = 18.6;
    in.DateBegin = {1993, 5, 1};
    in.DateEnd = {1993, 6, 30};
    in.sources = checkedSources(accounts);
    ASSERT_EQ(in.sources.localFiles.size(), 1u);
    std::vector<std::string> log;
    // The box 56 to 56.2 N, 18.4 to 18.6 E over May and June 1993 selects nine stored samples, all
    // of the first station, and the request copies them into the embedded store.
    RequestData(store.embedConnection(), in, PortalStream{}, log);
    EXPECT_EQ(count(store.embedConnection(), "select count(*) from HydroChem"), 9);
    EXPECT_EQ(count(store.embedConnection(),
                    "select count(*) from HydroChem where id = '34PL9305G12' and server_id = 7"),
              9);
}

TEST(IcesImport, SampleRules) {
    struct Case {
        const char* what;
        Sample fields;
        std::function<void(const Row&)> check;
    };
    // Each case changes some fields of the default sample, converts it alone with server id 42 and
    // checks the single row.
    const std::vector<Case> cases = {
        {"identifier, ship, position, date",
         {},
         [](const Row& r) {
             EXPECT_EQ(r.server_id, 42);
             EXPECT_EQ(r.id, "77ABS1");
             EXPECT_EQ(r.Ship, "77AB S1");
             EXPECT_EQ(r.ObsDate, "1995-06-15 10:30:00");
             EXPECT_EQ(r.ObsTime, "10:30:00");
             EXPECT_DOUBLE_EQ(r.Longitude, 16.25);
             EXPECT_DOUBLE_EQ(r.ObsDep, 20);
             EXPECT_DOUBLE_EQ(r.value[TEMP], 8.5);
             EXPECT_EQ(r.flag[TEMP], 1);
         }},
        {"empty hour is noon, empty minute is 0",
         {{"Hour", ""}, {"Minute", ""}},
         [](const Row& r) { EXPECT_EQ(r.ObsDate, "1995-06-15 12:00:00"); }},
        {"hour that is no integer is noon",
         {{"Hour", "7.5"}},
         [](const Row& r) { EXPECT_EQ(r.ObsTime, "12:30:00"); }},
        {"empty parameter is value 0 flag 0",
         {{"Temperature [degC]", ""}},
         [](const Row& r) {
             // An empty field stores value 0 with flag 0, so a measured zero differs from it only
             // by its flag.
             EXPECT_EQ(r.value[TEMP], 0);
             EXPECT_EQ(r.flag[TEMP], 0);
         }},
        {"nitrite 0.1 + nitrate 2.0",
         {{"Nitrite Nitrogen (NO2-N) [umol/l]", "0.1"},
          {"Nitrate Nitrogen (NO3-N) [umol/l]", "2.0"}},
         [](const Row& r) {
             // Nitrite 0.1 plus nitrate 2.0 stores 2.1 with flag 8, while the nitrate itself keeps
             // flag 1.
             EXPECT_DOUBLE_EQ(r.value[NO23N], 2.1);
             EXPECT_EQ(r.flag[NO23N], 8);
             EXPECT_EQ(r.flag[NO3N], 1);
         }},
        {"nitrite alone gives no sum",
         {{"Nitrite Nitrogen (NO2-N) [umol/l]", "0.1"}},
         [](const Row& r) { EXPECT_EQ(r.flag[NO23N], 0); }},
        {"sulphide without oxygen is negative oxygen",
         {{"Hydrogen Sulphide (H2S-S) [umol/l]", "21.3"}},
         [](const Row& r) {
             // Sulphide 21.3 with no oxygen gives oxygen -1.0, and 42.6 with oxygen 0 gives -2.0,
             // both with flag 8; oxygen above zero is kept with flag 1.
             EXPECT_DOUBLE_EQ(r.value[TOTOXY], -1.0);
             EXPECT_EQ(r.flag[TOTOXY], 8);
         }},
        {"sulphide with zero oxygen replaces it",
         {{"Hydrogen Sulphide (H2S-S) [umol/l]", "42.6"}, {"Dissolved Oxygen [ml/l]", "0"}},
         [](const Row& r) {
             EXPECT_DOUBLE_EQ(r.value[TOTOXY], -2.0);
             EXPECT_EQ(r.flag[TOTOXY], 8);
         }},
        {"oxygen present is kept",
         {{"Hydrogen Sulphide (H2S-S) [umol/l]", "21.3"}, {"Dissolved Oxygen [ml/l]", "0.5"}},
         [](const Row& r) {
             EXPECT_DOUBLE_EQ(r.value[TOTOXY], 0.5);
             EXPECT_EQ(r.flag[TOTOXY], 1);
         }},
        {"every parameter column",
         {{"Practical Salinity [dmnless]", "7.1"},
          {"Phosphate Phosphorus (PO4-P) [umol/l]", "0.3"},
          {"Total Phosphorus (P) [umol/l]", "0.9"},
          {"Silicate Silicon (SiO4-Si) [umol/l]", "11"},
          {"Ammonium Nitrogen (NH4-N) [umol/l]", "0.25"},
          {"Total Nitrogen (N) [umol/l]", "19.5"},
          {"Chlorophyll a [ug/l]", "2.57"}},
         [](const Row& r) {
             const std::pair<P, double> expected[] = {{SALIN, 7.1}, {PO4P, 0.3},  {TOTP, 0.9},
                                                      {SIO4, 11},   {NH4N, 0.25}, {TOTN, 19.5},
                                                      {CHL, 2.57}};
             // Each parameter read from its own column keeps its value and gets flag 1.
             for (auto [p, v] : expected) {
                 EXPECT_DOUBLE_EQ(r.value[p], v) << p;
                 EXPECT_EQ(r.flag[p], 1) << p;
             }
         }},
    };
    TempDir dir;
    // All cases reuse one.txt and one.sqlite; reading row 0 checks the newest sample only if each
    // conversion replaces the earlier file rather than adding to it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(dir.file("one.txt"), icesFile({sampleLine(c.fields)}));
        // The returned count is the number of samples converted.
        ASSERT_EQ(convertIcesFile(dir.file("one.txt"), dir.file("one.sqlite"), 42), 1);
        c.check(rows(dir.file("one.sqlite")).at(0));
    }
}

TEST(IcesImport, TitlesLineEndsAndEncodings) {
    TempDir dir;
    // The first of a twice-named column counts; Hour and Minute may be absent; CR LF ends.
    std::vector<std::string> titles = {"Cruise",
                                       "Station",
                                       "Year",
                                       "Month",
                                       "Day",
                                       "Latitude [degrees_north]",
                                       "Longitude [degrees_east]",
                                       "Depth [m]",
                                       "Temperature [degC]",
                                       "Temperature [degC]"};
    writeFile(dir.file("twice.txt"),
              joinTabs(titles) + "\r\n" + "C\tS\t2001\t2\t28\t55\t15\t5\t4.5\t9.9\r\n\r\n");
    // One sample: the blank line after the last CR LF adds no row.
    ASSERT_EQ(convertIcesFile(dir.file("twice.txt"), dir.file("twice.sqlite"), 1), 1);
    Row r = rows(dir.file("twice.sqlite")).at(0);
    // 4.5 comes from the first Temperature column and 9.9 from the second is ignored; with no Hour
    // or Minute columns the time is noon.
    EXPECT_DOUBLE_EQ(r.value[TEMP], 4.5);
    EXPECT_EQ(r.ObsDate, "2001-02-28 12:00:00");
    // Lines ended by CR alone.
    writeFile(dir.file("cr.txt"), joinTabs(titles) + "\r" +
                                      "C\tS\t2001\t2\t28\t55\t15\t5\t4.5\t\r" +
                                      "C\tS\t2001\t2\t28\t55\t15\t10\t4.0\t\r");
    // A bare CR also ends a line, giving two samples.
    EXPECT_EQ(convertIcesFile(dir.file("cr.txt"), dir.file("cr.sqlite"), 1), 2);

    // The same cruise name in UTF-8 with a byte-order mark and in Latin-1 gives one station.
    const std::string line = "\tS\t2001\t2\t28\t55\t15\t5\t4.5\t\n";
    writeFile(dir.file("utf8.txt"),
              "\xEF\xBB\xBF" + joinTabs(titles) + "\n" + "M\xC3\xB6we" + line);
    writeFile(dir.file("latin1.txt"), joinTabs(titles) + "\n" + "M\xF6we" + line);
    for (const char* name : {"utf8", "latin1"}) {
        SCOPED_TRACE(name);
        const std::string txt = dir.file(std::string(name) + ".txt");
        ASSERT_EQ(convertIcesFile(txt, icesDatabaseName(txt), 1), 1);
        // Both files yield the same UTF-8 bytes for the ship name: the byte-order mark is dropped
        // and the Latin-1 byte is stored in its two-byte UTF-8 form.
        EXPECT_EQ(rows(icesDatabaseName(txt)).at(0).Ship, "M\xC3\xB6we S");
    }
}

TEST(IcesImport, BadInputNamesTheLineAndLeavesNoFile) {
    struct Case {
        const char* what;
        std::string content;
        int line;
        std::string text;
    };
    std::vector<std::string> noYear = Titles;
    noYear[7] = "Jahr";
    const std::string good = sampleLine({});
    const std::vector<Case> cases = {
        {"missing column", icesFile({good}, noYear), 1, "the column \"Year\" is missing"},
        {"short line", icesFile({good, "77AB\tS1\t1995"}), 3, "no field for column 4"},
        {"year not an integer", icesFile({good, sampleLine({{"Year", "19x5"}})}), 3,
         "the year \"19x5\" is not an integer"},
        {"empty day", icesFile({sampleLine({{"Day", ""}})}), 2, "the day \"\" is not an integer"},
        {"month 13", icesFile({good, good, sampleLine({{"Month", "13"}})}), 4, "no date"},
        {"31 February", icesFile({sampleLine({{"Month", "2"}, {"Day", "31"}})}), 2, "no date"},
        {"hour 24", icesFile({sampleLine({{"Hour", "24"}})}), 2, "no time of day"},
        {"empty file", "", 1, "empty"},
    };
    TempDir dir;
    const std::string txt = dir.file("bad.txt"), db = dir.file("bad.sqlite");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(txt, c.content);
        try {
            convertIcesFile(txt, db, 3);
            ADD_FAILURE() << "no error";
        } catch (const FileError& e) {
            EXPECT_EQ(e.path(), txt);
            EXPECT_EQ(e.line(), c.line);
            EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << e.what();
        }
        // After a failure the text file is the only entry in the directory: no station file or
        // partial output is left.
        EXPECT_EQ(fs::directory_iterator(dir.path())->path(), txt); // the only file left
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    }

    // A failed conversion keeps the station file of an earlier one, and registers nothing.
    writeFile(txt, icesFile({good}));
    convertIcesFile(txt, db, 3);
    writeFile(txt, icesFile({good, sampleLine({{"Month", "13"}})}));
    EXPECT_THROW(readIcesDataset(txt, 3), FileError);
    EXPECT_EQ(rows(db).size(), 1u);
}

// Every column of every row, as text.
std::vector<std::string> rowTexts(const std::string& dbPath) {
    SQLite::Database db = openStationFile(dbPath);
    SQLite::Statement q(db, "select * from HydroChem order by rowid");
    std::vector<std::string> out;
    while (q.executeStep()) {
        std::string s;
        for (int c = 0; c < q.getColumnCount(); ++c)
            s += q.getColumn(c).getString() + "|";
        out.push_back(s);
    }
    return out;
}

// The titles and the first three samples of the bundled export.
std::string bundledStart() {
    const std::string all = readFile(bundledData("ices_sample.txt"));
    std::size_t end = 0;
    // end moves past each of the first four newlines, so the substring ends with the newline of
    // the third sample.
    for (int i = 0; i < 4; ++i)
        end = all.find('\n', end) + 1;
    return all.substr(0, end);
}

// A damaged line is never stored with its values shifted, invented or lost: the conversion
// stops naming line and column, and an earlier station file stays as it was.
TEST(IcesImport, DamagedLinesAreRefused) {
    const std::string good = bundledStart();
    const std::string firstValues = "\t11.496\t6.699\t";
    // damaged replaces only the first match and needs the from text to be present; this assertion
    // checks that for the first values.
    ASSERT_NE(good.find(firstValues), std::string::npos);
    auto damaged = [&](const std::string& from, const std::string& to) {
        std::string s = good;
        return s.replace(s.find(from), from.size(), to);
    };
    struct Case {
        std::string text, error;
    };
    const Case cases[] = {
        {damaged(firstValues, "\t11.496x6.699\t"),
         "line 2: the line has 23 fields but there are 24 column titles: no field for column 24 "
         "(\"Chlorophyll a [ug/l]\")"},
        {damaged(firstValues, "\t11.4\t96\t6.699\t"),
         "line 2: the line has 25 fields but there are 24 column titles: a field after the last, "
         "column 24"},
        {damaged("\t56.0921\t", "\t56.0q21\t"),
         "line 2: column 9 (\"Latitude [degrees_north]\"): \"56.0q21\" is not a number"},
        {damaged("\t18.5128\t", "\t\t"),
         "line 2: column 10 (\"Longitude [degrees_east]\"): there is no number"},
        {damaged("\t76\t1\t", "\t76\t1O\t"), "line 2: column 12 (\"Depth [m]\"): \"1O\" is not"},
        {damaged("\t0.277\t", "\t0.27?\t"), "line 2: column 17 (\"Phosphate Phosphorus (PO4-P) "
                                            "[umol/l]\"): \"0.27?\" is not a number"},
        {damaged("\t2\t29\t", "\t2\t2g\t"),
         "line 2: column 8 (\"Minute\"): \"2g\" is not a number"},
        {good.substr(0, good.size() - 1), "line 4: the last line has no line end"},
        {good.substr(0, good.find('\n') + 1), "line 1: the file holds no samples"},
    };
    // Each case hands its text, the expected message and a converter using server id 1 to
    // expectRefused.
    for (const Case& c : cases)
        expectRefused(c.text, c.error, [](const std::string& txt, const std::string& db) {
            convertIcesFile(txt, db, 1);
        });
}

TEST(IcesImport, ACutFileGivesItsWholeLinesOrNothing) {
    // The three-sample start of the bundled export is cut, and rowTexts reads back what each cut
    // stored.
    const int read = expectCutsGiveWholeLines(
        bundledStart(), 1,
        [](const std::string& txt, const std::string& db) { convertIcesFile(txt, db, 1); },
        rowTexts);
    EXPECT_EQ(read, 2); // the cuts after the first and the second sample
}

TEST(IcesImport, CancelRemovesTheHalfWrittenFile) {
    TempDir dir;
    std::vector<std::string> lines(20000, sampleLine({}));
    writeFile(dir.file("big.txt"), icesFile(lines));
    // A callback that always answers false makes the conversion throw IcesCancelled.
    EXPECT_THROW(convertIcesFile(dir.file("big.txt"), dir.file("big.sqlite"), 1,
                                 [](std::uint64_t, std::uint64_t) { return false; }),
                 IcesCancelled);
    // Only big.txt is left, so the partly written big.sqlite is gone.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(IcesImport, ExistingStationFileAndRegistration) {
    TempDir dir;
    const std::string db = dir.file("two.SQLite"); // the extension in any case
    {
        SQLite::Database d(db, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        createStationTables(d);
        d.exec("insert into HydroChem(server_id, id, Latitude, Longitude, ObsDate, ObsTime, "
               "Ship, ObsDep) values (3,'a',55,15,'2000-01-01 00:00:00','00:00:00','s',1),"
               "(5,'b',55,15,'2000-01-01 00:00:00','00:00:00','s',1),"
               "(3,'c',55,15,'2000-01-01 00:00:00','00:00:00','s',1)");
    }
    // Reading an existing station file converts nothing, so rows is 0; server_id lists 7 first,
    // then each distinct server_id found in the file.
    IcesDataset d = readIcesDataset(db, 7);
    // Only the first id has a fixed place, so the others are sorted before comparing.
    std::sort(d.server_id.begin() + 1, d.server_id.end());
    EXPECT_EQ(d.server_id, (std::vector<int>{7, 3, 5}));
    EXPECT_EQ(d.db_filename, db);
    EXPECT_EQ(d.rows, 0);

    AccountsLogic accounts;
    accounts.addIcesDatabases("/elsewhere.sqlite", {3}); // 3 is taken already
    // Server 3 is already registered, so only 7 and 5 are added, after the earlier entry at index
    // 0.
    EXPECT_EQ(registerIcesDataset(accounts, d), 2);
    ASSERT_EQ(accounts.listOfServers.size(), 3u);
    EXPECT_EQ(accounts.listOfServers[1].id, 7);
    EXPECT_TRUE(accounts.listOfServers[1].checked); // only the first one added is checked
    EXPECT_EQ(accounts.listOfServers[2].id, 5);
    EXPECT_FALSE(accounts.listOfServers[2].checked);
    // A dataset server takes its file path as its name and FFA500 as its colour.
    EXPECT_EQ(accounts.server(5)->name, db);
    EXPECT_EQ(accounts.server(5)->color, "FFA500");

    // A file that is gone registers nothing; a SQLite file without HydroChem gives the SQL
    // error, naming the file.
    EXPECT_EQ(registerIcesDataset(accounts, {dir.file("gone.sqlite"), {9}, 0}), 0);
    {
        SQLite::Database other(dir.file("other.sqlite"),
                               SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        other.exec("create table t(x)");
    }
    try {
        // The SQL error for the missing table reaches the caller as a FileError that carries the
        // file's path.
        readIcesDataset(dir.file("other.sqlite"), 7);
        ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
        EXPECT_EQ(e.path(), dir.file("other.sqlite"));
        EXPECT_NE(std::string(e.what()).find("no such table: HydroChem"), std::string::npos);
    }
}
