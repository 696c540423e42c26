// Sea-Bird CTD casts: a bin-averaged cast taken as it is (NMEA header, user lines, ITS-68,
// oxygen per kilogram, the bad-value mark, a flagged scan, a Latin-1 name, a repeated
// column), a raw cast reduced to its downcast in 1 m bins, several casts in one station
// file, and the files that are refused without leaving anything behind.
#include "stations/CnvImport.h"

#include "core/FileError.h"
#include "stations/StationStore.h"
#include "tests/support/TestSupport.h"

#include <SQLiteCpp/Statement.h>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>

using namespace quorlen;
using namespace quorlen::test;
namespace fs = std::filesystem;

namespace {

// Four scans in CRLF lines. The scan at pressure 20 has the bad-value mark as its salinity. The
// scan at pressure 30 has the mark in its flag column, which drops the whole scan. Column 5's name
// holds a byte that is not UTF-8, and "scan" appears twice.
const std::string BinnedCast =
    "* Sea-Bird SBE 9 Data File:\r\n"
    "* NMEA Latitude = 55 30.00 N\r\n"
    "* NMEA Longitude = 015 45.00 W\r\n"
    "* NMEA UTC (Time) = Jul 12 2013  12:59:28\r\n"
    "** Ship: Aranda\r\n"
    "** Station: BY15\r\n"
    "# nquan = 8\r\n"
    "# name 0 = scan: Scan Count\r\n"
    "# name 1 = prDM: Pressure, Digiquartz [db]\r\n"
    "# name 2 = t068C: Temperature [ITS-68, deg C]\r\n"
    "# name 3 = sal00: Salinity, Practical [PSU]\r\n"
    "# name 4 = sbeox0Mm/Kg: Oxygen, SBE 43 [umol/Kg]\r\n"
    "# name 5 = sigma-\xe9"
    "00: Density [sigma-theta, Kg/m^3]\r\n"
    "# name 6 = scan: Scan Count\r\n"
    "# name 7 = flag: flag\r\n"
    "# interval = decibars: 1\r\n"
    "# start_time = Jul 12 2013 13:10:00 [NMEA time, first data scan]\r\n"
    "# bad_flag = -9.990e-29\r\n"
    "# binavg_bintype = decibars\r\n"
    "*END*\r\n"
    "   100   10.000   10.0024   7.5000  300.000  5.9  100  0.000e+00\r\n"
    "   200   20.000    8.0000 -9.990e-29 280.000 6.0  200  0.000e+00\r\n"
    "   300   30.000    6.0000   8.0000  250.000  6.1  300 -9.990e-29\r\n"
    "   400  100.000    4.0000  10.0000  200.000  7.0  400  0.000e+00\r\n";

// Starts above the surface, wobbles on the way down and comes back up.
const std::string RawCast = "* Sea-Bird SBE19plus  Data File:\n"
                            "** Station: K2\n"
                            "** Latitude: 54.25\n"
                            "** Longitude: 10 30.0 E\n"
                            "# name 0 = depSM: Depth [salt water, m]\n"
                            "# name 1 = tv290C: Temperature [ITS-90, deg C]\n"
                            "# name 2 = sal00: Salinity, Practical [PSU]\n"
                            "# name 3 = flag:  0.000e+00\n"
                            "# interval = seconds: 0.25\n"
                            "# start_time = Feb 02 2025 04:01:52 [Instrument's time stamp]\n"
                            "# bad_flag = -9.990e-29\n"
                            "*END*\n"
                            "-0.10 20.0 0.1 0\n"
                            " 0.40 20.0 0.2 0\n"
                            " 0.60 15.0 7.0 0\n"
                            " 1.40 13.0 7.2 0\n"
                            " 1.60 12.0 7.4 0\n"
                            " 2.40 50.0 7.6 -9.990e-29\n"
                            " 2.20 10.0 7.6 0\n"
                            " 3.10  9.0 -9.990e-29 0\n"
                            " 2.00 30.0 30.0 0\n"
                            " 1.00 30.0 30.0 0\n";

// One HydroChem row as read back. The value is NaN unless its flag is above zero, so presence is
// checked through `flag`.
struct Row {
    std::string id, ship, obsDate;
    double lat, lon, depth;
    std::array<double, nParams> value; // NaN where the flag says absent
    std::array<int, nParams> flag;
};

// Reads every row of the station file, sorted by station id and then by depth, so each cast's rows
// come out shallow to deep. The getColumn numbers are positions in `select *`.
std::vector<Row> rows(const std::string& dbPath) {
    SQLite::Database db = openStationFile(dbPath);
    SQLite::Statement q(db, "select * from HydroChem order by id, ObsDep");
    std::vector<Row> out;
    while (q.executeStep()) {
        Row r{q.getColumn(1).getString(),
              q.getColumn(6).getString(),
              q.getColumn(4).getString(),
              q.getColumn(2).getDouble(),
              q.getColumn(3).getDouble(),
              q.getColumn(7).getDouble(),
              {},
              {}};
        for (int p = 0; p < nParams; ++p) {
            // The flag is read before the value: only a flag above zero makes the stored value
            // count.
            r.flag[std::size_t(p)] = q.getColumn(flagColumn(p)).getInt();
            r.value[std::size_t(p)] =
                r.flag[std::size_t(p)] > 0 ? q.getColumn(valueColumn(p)).getDouble() : NAN;
        }
        out.push_back(r);
    }
    return out;
}

// Passes the optional position to readCnvDataset. That position is used for a cast whose header
// gives none.
IcesDataset convert(const std::vector<std::string>& paths, std::vector<std::string>& notes,
                    const std::optional<CastPosition>& at = {}) {
    return readCnvDataset(paths, 7, at, notes);
}

TEST(CnvImport, BinAveragedCastIsTakenAsItIs) {
    TempDir dir;
    writeFile(dir.file("by15.cnv"), BinnedCast);
    std::vector<std::string> notes;
    const IcesDataset d = convert({dir.file("by15.cnv")}, notes);
    // The station file sits beside the cast file and takes its name with the extension .sqlite.
    EXPECT_EQ(d.db_filename, dir.file("by15.sqlite"));
    EXPECT_EQ(d.rows, 3);
    ASSERT_EQ(notes, std::vector<std::string>{
                         "1 station, 3 samples; Temperature 3, Salinity 2, Oxygen 2 values"});
    const auto r = rows(d.db_filename);
    ASSERT_EQ(r.size(), 3u); // the scan flagged bad is left out
    EXPECT_EQ(r[0].id, "BY15");
    EXPECT_EQ(r[0].ship, "Aranda");
    // The NMEA UTC line (12:59:28) is taken, not start_time (13:10:00).
    EXPECT_EQ(r[0].obsDate, "2013-07-12 12:59:28"); // the NMEA time before start_time
    // Degrees and minutes: 55 + 30/60 = 55.5 N, and 015 45.00 W = -(15 + 45/60) = -15.75.
    EXPECT_DOUBLE_EQ(r[0].lat, 55.5);
    EXPECT_DOUBLE_EQ(r[0].lon, -15.75);
    // Depth from pressure at the cast's latitude, expected values from TEOS-10's reference
    // implementation (gsw.z_from_p); ITS-68 temperatures become ITS-90.
    EXPECT_NEAR(r[0].depth, 9.909202981560064, 1e-9);
    // Each row's depth is derived from its pressure, so the 20 and 100 dbar scans give slightly
    // under 20 and 100 m.
    EXPECT_NEAR(r[1].depth, 19.817924858065997, 1e-9);
    EXPECT_NEAR(r[2].depth, 99.07039789514482, 1e-9);
    // ITS-68 to ITS-90: 10.0024 / 1.00024 = 10.
    EXPECT_NEAR(r[0].value[0], 10.0, 1e-12);
    // Salinity is stored unchanged.
    EXPECT_EQ(r[0].value[1], 7.5);
    // umol/kg to ml/l through the in-situ density (gsw.rho of the sample).
    EXPECT_NEAR(r[0].value[2], 6.754910242130542, 1e-8);
    EXPECT_NEAR(r[2].value[2], 4.5159275492676345, 1e-8);
    // The bad-value mark is no value; oxygen per kilogram needs the salinity.
    EXPECT_EQ(r[1].flag[1], 0);
    EXPECT_EQ(r[1].flag[2], 0);
    EXPECT_EQ(r[1].flag[0], 1);
}

// Expected bins: depths 0.60 and 1.40 average to 1 m (T 14, S 7.1). Depths 1.60 and 2.20 average
// to 2 m (T 11, S 7.5); 2.40 is left out by its flag. Depth 3.10 gives 3 m with no salinity. The
// rows after the deepest scan (2.00 and 1.00, all 30s) are the upcast and enter no bin. The scans
// at -0.10 and 0.40 give no row.
TEST(CnvImport, RawCastIsReducedToItsDowncastInMetreBins) {
    TempDir dir;
    writeFile(dir.file("k2.cnv"), RawCast);
    std::vector<std::string> notes;
    const auto r = rows(convert({dir.file("k2.cnv")}, notes).db_filename);
    ASSERT_EQ(r.size(), 3u);
    // A plain decimal latitude is read as it is, and "10 30.0 E" becomes 10 + 30/60 = 10.5.
    EXPECT_DOUBLE_EQ(r[0].lat, 54.25);
    EXPECT_DOUBLE_EQ(r[0].lon, 10.5);
    // With no NMEA time, the start_time line gives the date.
    EXPECT_EQ(r[0].obsDate, "2025-02-02 04:01:52");
    const double expected[3][3] = {{1, 14, 7.1}, {2, 11, 7.5}, {3, 9, NAN}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Bin depths are whole metres, so exact equality holds.
        EXPECT_EQ(r[std::size_t(i)].depth, expected[i][0]);
        EXPECT_NEAR(r[std::size_t(i)].value[0], expected[i][1], 1e-12);
        if (std::isnan(expected[i][2]))
            EXPECT_EQ(r[std::size_t(i)].flag[1], 0);
        else
            EXPECT_NEAR(r[std::size_t(i)].value[1], expected[i][2], 1e-12);
    }
}

// Files a and b are the same cast, c has no station or position lines, and d has a header but no
// scans. The notes count a's 3 rows, b's 3 and c's 3. Oxygen is 2 + 2 because c has no oxygen
// column. d adds no station.
TEST(CnvImport, SeveralCastsGoIntoOneFileWithDistinctStations) {
    TempDir dir;
    writeFile(dir.file("a.cnv"), BinnedCast);
    writeFile(dir.file("b.cnv"), BinnedCast);
    std::string noStation = RawCast;
    // 15 is the length of "** Station: K2\n".
    noStation.erase(noStation.find("** Station: K2\n"), 15);
    // Cuts from the latitude line up to the first column name, which removes both the latitude and
    // longitude lines.
    noStation.erase(noStation.find("** Latitude"),
                    noStation.find("# name 0") - noStation.find("** Latitude"));
    writeFile(dir.file("c.cnv"), noStation);
    // +7 keeps "*END*" and its CRLF, so the file ends right after the header.
    writeFile(dir.file("d.cnv"), BinnedCast.substr(0, BinnedCast.find("*END*") + 7)); // no scans
    std::vector<std::string> notes;
    const IcesDataset d =
        convert({dir.file("a.cnv"), dir.file("b.cnv"), dir.file("c.cnv"), dir.file("d.cnv")}, notes,
                CastPosition{60.1, -5.5});
    EXPECT_EQ(notes, std::vector<std::string>{
                         "3 stations, 9 samples; Temperature 9, Salinity 6, Oxygen 4 values"});
    // The dataset's file is named after the first path given.
    EXPECT_EQ(d.db_filename, dir.file("a.sqlite"));
    const auto r = rows(d.db_filename);
    ASSERT_EQ(r.size(), 9u);
    EXPECT_EQ(r[0].id, "BY15");
    // A second cast with a station name already taken gets "#2" appended.
    EXPECT_EQ(r[3].id, "BY15#2");
    EXPECT_EQ(r[6].id, "c"); // no station name: the file's name
    // The given position serves only the cast without one.
    EXPECT_DOUBLE_EQ(r[0].lat, 55.5);
    EXPECT_DOUBLE_EQ(r[6].lat, 60.1);
    EXPECT_DOUBLE_EQ(r[6].lon, -5.5);
}

TEST(CnvImport, BadCastsAreRefusedNamingFileLineAndColumn) {
    const std::string names = "* NMEA Latitude = 55 30.00 N\n"
                              "* NMEA Longitude = 015 45.00 E\n"
                              "* NMEA UTC (Time) = Jul 12 2013  12:59:28\n"
                              "# name 0 = prDM: Pressure, Digiquartz [db]\n"
                              "# name 1 = t090C: Temperature [ITS-90, deg C]\n"
                              "# name 2 = sal00: Salinity, Practical [PSU]\n";
    struct Case {
        std::string text, message;
    } cases[] = {
        {names + "1.0 10.0 7.0\n", ", line 7: the header has no \"*END*\" line"},
        {names + "*END*\n1.0 10.0 7.0\n2.0 10.0\n",
         ", line 9: the line has 2 values but the header names 3 columns"},
        {names + "*END*\n1.0 1O.0 7.0\n", ", line 8: column 2 (t090C): \"1O.0\" is not a number"},
        {names.substr(names.find("* NMEA UTC")) + "*END*\n1.0 10.0 7.0\n",
         ", line 5: the cast has no position"},
        {names + "# binavg_bintype = decibars\n*END*\n-2.0 10.0 7.0\n",
         ", line 9: column 1 (prDM): the pressure -2.0 is negative"},
        {names.substr(0, names.find("# name 1")) + "# name 1 = c0S/m: Conductivity [S/m]\n" +
             "*END*\n1.0 3.1\n",
         ": no temperature, salinity or oxygen value came in; nothing is stored"},
        {names.substr(0, names.find("# name 0")) + "# name 0 = t090C: Temperature\n*END*\n10\n",
         "there is no pressure (prDM, prdM, prSM) or depth (depSM) column"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        TempDir dir;
        const std::string path = dir.file("bad.cnv");
        writeFile(path, c.text);
        std::vector<std::string> notes;
        try {
            convert({path}, notes);
            ADD_FAILURE() << "accepted";
        } catch (const FileError& e) {
            // Each message must name the file as well as the fault.
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        // A refused file leaves no station file behind, even when the fault is found only after
        // the header has been read.
        EXPECT_FALSE(fs::exists(dir.file("bad.sqlite")));
    }
}

} // namespace
