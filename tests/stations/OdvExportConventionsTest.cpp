// ODV spreadsheets as the data portals export them: columns named through the SeaDataNet
// mapping block, P01 codes or the names in use, units converted, depth from its column or from
// pressure, the quality schemes the "QV:" titles name, per-sample times, padded numbers, the
// information line and the refusal of a file that would store no value.
#include "core/FileError.h"
#include "core/Teos10.h"
#include "stations/OdvImport.h"
#include "stations/Parameters.h"
#include "stations/StationStore.h"
#include "tests/stations/ConversionChecks.h"
#include "tests/support/TestSupport.h"

#include <SQLiteCpp/Statement.h>
#include <filesystem>
#include <gtest/gtest.h>

using namespace quorlen;
using namespace quorlen::test;
namespace fs = std::filesystem;

namespace {

// The five metadata titles every case starts with, so the first data column is always column 6, as
// the notes and refusal messages number it.
const std::string Meta = "Cruise\tStation\tyyyy-mm-ddThh:mm:ss.sss\tLongitude "
                         "[degrees_east]\tLatitude [degrees_north]";
// A station's first line matching Meta's five columns; its latitude of 42 is also the latitude the
// pressure cases pass to depthFromPressure.
const std::string Place = "C\tS\t2005-11-06T12:15:00.000\t18.5\t42";

// What one conversion leaves behind: the notes passed to the callback, in the order they came, and
// the path of the database written.
struct Converted {
    std::vector<std::string> notes;
    std::string db;
};

// Writes the text as x.txt in the directory, converts it to x.sqlite and gathers every note; the
// third argument is 1 in every call of this file.
Converted convert(TempDir& dir, const std::string& text) {
    Converted c;
    writeFile(dir.file("x.txt"), text);
    c.db = dir.file("x.sqlite");
    // Deletes the database of an earlier call in the same directory, so a second conversion in one
    // test, as in the flag test, starts from no file.
    fs::remove(c.db);
    convertOdvFile(dir.file("x.txt"), c.db, 1, [&](const std::string& n) { c.notes.push_back(n); });
    return c;
}

// The rows of a column expression, in the order of the samples.
std::vector<std::string> column(const std::string& db, const std::string& sql) {
    SQLite::Database d = openStationFile(db);
    // The caller's expression is pasted into the select, so it may be a concatenation or ifnull;
    // ordering by rowid gives the samples in the order of the file's lines.
    SQLite::Statement q(d, "select " + sql + " from HydroChem order by rowid");
    std::vector<std::string> out;
    while (q.executeStep())
        out.push_back(q.getColumn(0).getString());
    return out;
}

// Reads the expression for the first sample only, as a double.
double first(const std::string& db, const std::string& sql) {
    SQLite::Database d = openStationFile(db);
    SQLite::Statement q(d, "select " + sql + " from HydroChem order by rowid limit 1");
    q.executeStep();
    return q.getColumn(0).getDouble();
}

// Each case builds a file of an optional mapping block, Meta, a depth column and the one column
// under test, then checks the stored value after unit conversion, a flag of 1 and that no note was
// made.
TEST(OdvExportConventions, ColumnsAreFoundByMappingBlockP01CodeAndNameWithTheirUnits) {
    struct Case {
        std::string mapping, title, value;
        int param;
        double expected;
    };
    // Each mapping case appends its local name, closes the subject, then gives the P01 object and
    // the P06 unit.
    const std::string map = "//SDN_parameter_mapping\n//<subject>SDN:LOCAL:";
    // param indexes ParamCode; expected is the value after conversion, e.g. 223.305 µmol/l /
    // 44.661 = 5 ml/l, 283.15 K - 273.15 = 10 °C, and 8 mg/l becomes 8 × 22.391 / 31.9988 ≈ 5.598.
    const Case cases[] = {
        // the mapping block: its P01 code names the parameter, its P06 code the unit
        {map + "TEMP</subject><object>SDN:P01::TEMPPR01</object><units>SDN:P06::UPAA</units>\n",
         "TEMP [Celsius degree]", "16.5", 0, 16.5},
        {map + "Sal_cell</subject><object>SDN:P01::SSALPR01</object><units>SDN:P06::UUUU</units>\n",
         "Sal_cell [TU]", "35.25", 1, 35.25},
        {map + "DOX</subject><object>SDN:P01::DOXYZZ01</object><units>SDN:P06::UMGL</units>\n",
         "DOX [mg/l]", "8", 2, 8 * 22.391 / 31.9988},
        {map + "NO3andNO2</subject><object>SDN:P01::NTRZAADZ</object><units>SDN:P06::UPOX"
               "</units>\n",
         "NO3andNO2 [umol/l]", "12.5", 8, 12.5},
        // a P01 code in the title
        {"", "PSALST01 [P.S.U.]", "7.5", 1, 7.5},
        {"", "DOXYZZXX [umol/l]", "223.305", 2, 5},
        {"", "PHOSZZXX [millimole/m3]", "0.75", 3, 0.75},
        {"", "CPHLZZXX [mg/m3]", "1.5", 11, 1.5},
        // the names in use, without regard to case, ODV's type suffix dropped
        {"", "ITS-90 water temperature [degC]", "4.5", 0, 4.5},
        {"", "Temperature [K]:PRIMARYVAR:DOUBLE", "283.15", 0, 283.15 - 273.15},
        {"",
         "Temperature [\xCB\x9A"
         "C]",
         "3.5", 0, 3.5},
        {"", "Temperature [C]", "5.5", 0, 5.5},
        {"", "Water body salinity [dimensionless]", "17.5", 1, 17.5},
        {"", "water body dissolved oxygen concentration [ml/l]", "6.5", 2, 6.5},
        {"", "Silicate [mmol/m**3]", "21", 5, 21},
        {"", "Ammonium [umol/l]", "0.5", 9, 0.5},
        {"", "Chlorophyll-a [ug/l]", "2.5", 11, 2.5},
    };
    for (const Case& c : cases) {
        // Labels any failure with the title, since all cases share one loop body.
        SCOPED_TRACE(c.title);
        TempDir dir;
        const Converted r = convert(dir, c.mapping + Meta + "\tDepth [m]\t" + c.title + "\n" +
                                             Place + "\t5\t" + c.value + "\n");
        // ParamCode gives the value column's name; the same name with a leading "q" is its flag
        // column.
        const std::string code(ParamCode[std::size_t(c.param)]);
        EXPECT_NEAR(first(r.db, code), c.expected, 1e-12);
        EXPECT_EQ(column(r.db, "q" + code), std::vector<std::string>{"1"});
        EXPECT_EQ(r.notes, std::vector<std::string>{});
    }
    // Typed titles without a comment line before them are still told from ICES exports.
    TempDir dir;
    // Titles carrying ODV type suffixes, with no "//" comment line above them, as the only line of
    // the file.
    writeFile(dir.file("t.txt"), "Cruise:METAVAR:INDEXED_TEXT\tStation:METAVAR:INDEXED_TEXT\t"
                                 "yyyy-mm-ddThh:mm:ss.sss\n");
    EXPECT_TRUE(isOdvSpreadsheet(dir.file("t.txt")));
}

TEST(OdvExportConventions, ColumnsNotTakenAreNamedWithTheReason) {
    TempDir dir;
    const Converted r =
        convert(dir, "//SDN_parameter_mapping\n"
                     "//<subject>SDN:LOCAL:OXSAT</subject><object>SDN:P01::OXYSSC01</object><units>"
                     "SDN:P06::UPCT</units>\n" +
                         Meta +
                         "\tQV:SEADATANET\tDepth [m]\tOXSAT [%]\tTemperature [F]\tSalinity [g/kg]"
                         "\tOxygen [ml/l]\tQV:BOGUS\tNitrate [umol/l]\tTemp\xE9rature [degC]\n" +
                         Place + "\t1\t5\t88\t50\t35\t6\t1\t4.5\t7\n");
    // Notes come in column order, counted from 1: the quality column at 6 precedes even the depth
    // at 7, so it has no parameter to qualify.
    EXPECT_EQ(
        r.notes,
        (std::vector<std::string>{
            "column 6 (\"QV:SEADATANET\"): no station parameter before it; ignored",
            "column 8 (\"OXSAT [%]\"): the P01 code OXYSSC01 is not one of the station "
            "parameters; ignored",
            "column 9 (\"Temperature [F]\"): the unit \"F\" is not converted to \xCB\x9A"
            "C; ignored",
            "column 10 (\"Salinity [g/kg]\"): the unit \"g/kg\" is not converted to PSU; ignored",
            "column 12 (\"QV:BOGUS\"): flags of the scheme \"BOGUS\" are not read (ODV, "
            "SEADATANET, WOD, IODE and ARGO are); the Oxygen values of column 11 are ignored",
            "column 14 (\"Temp\xC3\xA9rature [degC]\") is not one of the station parameters; "
            "ignored"}));
    // The oxygen of column 11 is dropped with its bogus scheme, leaving a null value and flag 0,
    // while the nitrate after it is still stored: "/0 4.5".
    EXPECT_EQ(column(r.db, "ifnull(TOTOXY, '') || '/' || qTOTOXY || ' ' || NO3N"),
              std::vector<std::string>{"/0 4.5"});
}

// Each case puts a depth or pressure column before a temperature and checks the stored depth; the
// values test trimming of leading and trailing spaces and a leading plus sign.
TEST(OdvExportConventions, DepthComesFromItsColumnOrFromPressure) {
    struct Case {
        std::string mapping, title, value;
        double depth;
    };
    // Pressure cases expect the TEOS-10 depth at Place's latitude 42; a pressure of 0 gives depth
    // 0.
    const Case cases[] = {
        {"", "DEPH [m]", "  12.5", 12.5},
        {"", "Sampling depth [m]", "+012.5", 12.5},
        {"", "Depth [m]:PRIMARYVAR:DOUBLE", "12.5 ", 12.5},
        {"", "Depth below sea surface", "12.5", 12.5},
        {"//SDN_parameter_mapping\n//<subject>SDN:LOCAL:Z</subject><object>SDN:P01::ADEPZZ01"
         "</object><units>SDN:P06::ULAA</units>\n",
         "Z [m]", "12.5", 12.5},
        {"", "ADEPZZ01 [m]", "12.5", 12.5},
        {"", "PRES [dbar]", "1000", teos10::depthFromPressure(1000, 42)},
        {"", "PRESPR01 [decibar=10000 pascals]", "2000", teos10::depthFromPressure(2000, 42)},
        {"", "Pressure [db]", "0", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        TempDir dir;
        const Converted r =
            convert(dir, c.mapping + Meta + "\t" + c.title + "\tTemperature [degC]\n" + Place +
                             "\t" + c.value + "\t4.25\n");
        EXPECT_NEAR(first(r.db, "ObsDep"), c.depth, 1e-9);
        // 4.25 is exact in binary, so equality is used here rather than a tolerance.
        EXPECT_EQ(first(r.db, "TEMP"), 4.25);
    }
    // Both columns: the depth is read, the pressure serves the density only.
    TempDir dir;
    // Pressure 100 and depth 99: the stored depth must be the 99 read, not one derived from the
    // pressure.
    const Converted r = convert(dir, Meta + "\tPRES [dbar]\tDepth [m]\tTemperature [degC]\n" +
                                         Place + "\t100\t99\t4.25\n");
    EXPECT_EQ(first(r.db, "ObsDep"), 99);
    // A pressure above the surface is refused naming line and column.
    expectRefused(
        Meta + "\tPRES [dbar]\tTemperature [degC]\n" + Place + "\t-1.5\t4.25\n",
        "line 2: column 6 (\"PRES [dbar]\"): \"-1.5\" is a negative pressure",
        [](const std::string& txt, const std::string& db) { convertOdvFile(txt, db, 1); });
}

TEST(OdvExportConventions, EachQualitySchemeMapsOntoTheStationFlags) {
    struct Case {
        std::string scheme;
        // codes are the cells of the quality column, one per sample; flags are the station flags
        // expected for them, position by position.
        std::vector<std::string> codes, flags; // flags 0: the value is not stored
    };
    // E.g. SeaDataNet 3 becomes station flag 9 and 4 becomes 0, so that sample stores no salinity;
    // an empty cell under plain QV counts as flag 1.
    const Case cases[] = {
        {"QV", {"0", "1", "4", "8", ""}, {"1", "1", "9", "0", "1"}},
        {"QV:SEADATANET",
         {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "A", "B", "Q"},
         {"1", "1", "1", "9", "0", "3", "7", "6", "4", "0", "9", "1", "5"}},
        {"QV:WOD", {"0", "1", "3", "9"}, {"1", "0", "0", "0"}},
        {"QV:IODE",
         {"0", "1", "2", "3", "4", "5", "8", "9"},
         {"1", "1", "1", "9", "0", "3", "4", "0"}},
        {"QV:ARGO", {"1", "4"}, {"1", "0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scheme);
        TempDir dir;
        std::string text = Meta + "\tDepth [m]\tSalinity [psu]\t" + c.scheme + "\n";
        // Only the first line carries Place; the rest start with five empty metadata cells, and
        // sample i sits at depth i so every line is a new sample of the same station.
        for (std::size_t i = 0; i < c.codes.size(); ++i)
            text +=
                (i ? "\t\t\t\t" : Place) + "\t" + std::to_string(i) + "\t7.5\t" + c.codes[i] + "\n";
        const Converted r = convert(dir, text);
        std::vector<std::string> expected;
        for (const std::string& f : c.flags)
            expected.push_back(f + ":" + (f == "0" ? "-" : "7.5"));
        EXPECT_EQ(column(r.db, "qSALIN || ':' || ifnull(SALIN, '-')"), expected);
    }
    // A flag the column's scheme does not have stops the import naming it.
    for (const auto& [scheme, code] : {std::pair<std::string, std::string>{"QV:ARGO", "7"},
                                       {"QV:SEADATANET", "C"},
                                       {"QV:WOD", "A"}})
        expectRefused(
            Meta + "\tDepth [m]\tSalinity [psu]\t" + scheme + "\n" + Place + "\t5\t7.5\t" + code +
                "\n",
            "line 2: column 8 (\"" + scheme + "\"): \"" + code + "\" is not a",
            [](const std::string& txt, const std::string& db) { convertOdvFile(txt, db, 1); });
}

TEST(OdvExportConventions, FlagsOfDepthPressureAndSampleActOnTheWholeSample) {
    TempDir dir;
    // Depth flagged bad (SeaDataNet 4): no value stored; the sample flagged questionable:
    // all its values questionable; pressure flags count where pressure gives the depth.
    Converted r =
        convert(dir, Meta +
                         "\tDepth [m]\tQV:SEADATANET\tTemperature [degC]\tQV:WOD"
                         "\tSalinity [psu]\tQV:ODV:SAMPLE\n" +
                         Place + "\t0\t1\t4.5\t0\t7.5\t0\n" +
                         "\t\t\t\t\t10\t4\t4.25\t0\t7.25\t0\n" + "\t\t\t\t\t20\t1\t4\t0\t7\t4\n");
    EXPECT_EQ(column(r.db, "qTEMP || qSALIN"), (std::vector<std::string>{"11", "00", "99"}));
    // Reuses dir, relying on convert deleting the first database; pressure flags 1, 3 and 9 give
    // 1, 9 and 0.
    r = convert(dir, Meta + "\tPRES [dbar]\tQV:SEADATANET\tTemperature [degC]\n" + Place +
                         "\t0\t1\t4.5\n\t\t\t\t\t10\t3\t4.25\n\t\t\t\t\t20\t9\t4\n");
    EXPECT_EQ(column(r.db, "qTEMP"), (std::vector<std::string>{"1", "9", "0"}));
}

TEST(OdvExportConventions, SeveralColumnsOfOneParameterFillEachOthersGaps) {
    TempDir dir;
    // Two local phosphate columns map to the same parameter; per sample, the second column's value
    // is taken where the first is empty (flag 9 here) or flagged bad (SeaDataNet 4).
    const Converted r =
        convert(dir, "//SDN_parameter_mapping\n"
                     "//<subject>SDN:LOCAL:PO4_ColAA</subject><object>SDN:P01::PHOSAADZ"
                     "</object><units>SDN:P06::UPOX</units>\n"
                     "//<subject>SDN:LOCAL:PO4_ColMan</subject><object>SDN:P01::PHOSMADZ"
                     "</object><units>SDN:P06::UPOX</units>\n" +
                         Meta +
                         "\tDepth [m]\tPO4_ColAA [umol/l]\tQV:SEADATANET\tPO4_ColMan "
                         "[umol/l]\tQV:SEADATANET\n" +
                         Place + "\t0\t0.5\t1\t0.75\t1\n" + "\t\t\t\t\t10\t\t9\t0.25\t2\n" +
                         "\t\t\t\t\t20\t0.125\t4\t0.375\t1\n");
    // Sample 1 has both columns good and keeps the first's 0.5; samples 2 and 3 take 0.25 and
    // 0.375 from the second column.
    EXPECT_EQ(column(r.db, "PO4P"), (std::vector<std::string>{"0.5", "0.25", "0.375"}));
}

// µmol per kilogram become per litre through the sample's in-situ density; an independent
// EOS-80 density of the fixture's water gives the expected value within its 0.003 kg/m³.
TEST(OdvExportConventions, PerKilogramValuesGoThroughTheSamplesDensity) {
    TempDir dir;
    // The second sample has pressure and salinity but an empty temperature, so its density cannot
    // be computed.
    const Converted r =
        convert(dir, Meta +
                         "\tPRES [dbar]\tTEMP [degC]\tPSAL [psu]\tDOX2 [micromole/kg]\t"
                         "Nitrate [umol/kg]\n" +
                         Place + "\t100\t10\t35\t250\t20\n" + "\t\t\t\t\t200\t\t35\t250\t20\n");
    // Density of the first sample's water, S 35, t 10 °C, 100 dbar, used to build the expected
    // per-litre values.
    const double rho = 1027.404021664827; // S 35, t 10 °C, 100 dbar
    // 250 µmol/kg × 1.027404 kg/l ≈ 256.85 µmol/l, / 44.661 ≈ 5.751 ml/l; nitrate 20 × 1.027404 ≈
    // 20.548 µmol/l.
    EXPECT_NEAR(first(r.db, "TOTOXY"), 250 * rho / 1000 / 44.661, 1e-4);
    EXPECT_NEAR(first(r.db, "NO3N"), 20 * rho / 1000, 1e-4);
    // Without the sample's temperature there is no density: nothing stored.
    EXPECT_EQ(column(r.db, "qTOTOXY || qNO3N"), (std::vector<std::string>{"11", "00"}));
}

TEST(OdvExportConventions, EverySampleKeepsItsOwnTimeAndEachTimeIsAStation) {
    struct Case {
        std::string title, t1, t2;
    };
    // For the Julian days, 0.37880787 day × 86400 s ≈ 32729 s, or 09:05:29, and 0.41666667 day is
    // 36000 s, 10:00.
    const Case cases[] = {
        {"time_ISO8601 [YYYY-MM-DDThh:mm]", "2017-12-05T09:05:29.500", "2017-12-05T10:00"},
        {"DTUT8601", "2017-12-05T09:05:29Z", "2017-12-05T10:00:00.000"},
        // Chronological Julian Days: 2458093 begins on 2017-12-05
        {"Chronological Julian Date [days]", "2458093.37880787", "2458093.41666667"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        TempDir dir;
        // The date on the station line is overridden by each sample's own time; padded coordinates
        // "-010.700000" and "+38.433333 " read as -10.7 and 38.433333.
        const Converted r = convert(dir, "//<DataType>TimeSeries</DataType>\n" + Meta + "\t" +
                                             c.title + "\tDepth [m]\tTemperature [degC]\n" +
                                             "C\tS\t2017-12-01T00:00\t"
                                             "-010.700000\t+38.433333 \t" +
                                             c.t1 + "\t5\t4.5\n" + "\t\t\t\t\t" + c.t1 +
                                             "\t10\t4.25\n" + "\t\t\t\t\t" + c.t2 + "\t5\t4\n");
        // The first two samples share 09:05:29 and the station "S"; the third's new time makes a
        // new station whose name adds that time to "S". Fractions of a second and the Z suffix are
        // dropped.
        EXPECT_EQ(column(r.db, "id || '|' || ObsDate || '|' || Longitude || '|' || Latitude"),
                  (std::vector<std::string>{"S|2017-12-05 09:05:29|-10.7|38.433333",
                                            "S|2017-12-05 09:05:29|-10.7|38.433333",
                                            "S 2017-12-05 10:00:00|2017-12-05 10:00:00|-10.7|"
                                            "38.433333"}));
    }
    // 12.5 days falls far before year 1, so the Julian date is refused.
    expectRefused(
        Meta + "\tChronological Julian Date [days]\tDepth [m]\tTemperature [degC]\n" + Place +
            "\t12.5\t5\t4.5\n",
        "line 2: column 6 (\"Chronological Julian Date [days]\"): \"12.5\" is not a "
        "Chronological Julian Date of the years 1 to 9999",
        [](const std::string& txt, const std::string& db) { convertOdvFile(txt, db, 1); });
    // A decimal comma in a file that uses commas.
    TempDir dir;
    // Every number on the line uses a comma: longitude 18,5, Julian date 2458093,5 (noon) and
    // temperature 4,5.
    const Converted r = convert(dir, Meta +
                                         "\tChronological Julian Date [days]\tDepth "
                                         "[m]\tTemperature [degC]\n" +
                                         "C\tS\t2017-12-01\t18,5\t42\t2458093,5\t5\t4,5\n");
    EXPECT_EQ(column(r.db, "ObsDate || ' ' || TEMP"),
              std::vector<std::string>{"2017-12-05 12:00:00 4.5"});
}

TEST(OdvExportConventions, TheImportEndsWithWhatCameInAndRefusesAFileThatGivesNothing) {
    TempDir dir;
    // Two stations, S and T of cruise C; the two nitrate cells of S's first sample and of T are
    // empty, so only one nitrate value comes in.
    writeFile(dir.file("s.txt"), Meta + "\tDepth [m]\tTemperature [degC]\tNitrate [umol/l]\n" +
                                     Place + "\t5\t4.5\t\n\t\t\t\t\t10\t4.25\t1\n" +
                                     "C\tT\t2005-11-07\t18\t42\t5\t4\t\n");
    std::vector<std::string> notes;
    // The summary counts stations, samples and the values stored per parameter, empty cells
    // excluded.
    readOdvDataset(dir.file("s.txt"), 3, notes);
    EXPECT_EQ(notes,
              std::vector<std::string>{"2 stations, 3 samples; values: Temperature 3, Nitrate 1"});

    // Positions and depths but no value: nothing is written, and the message lists each
    // column with why it was not taken.
    expectRefused(
        Meta + "\tDepth [m]\tTemperature [degC]\tQV:WOD\tFluorescence [rfu]\n" + Place +
            "\t5\t4.5\t3\t0.5\n",
        "line 1: no parameter value would be stored, so nothing is imported; the "
        "columns:\ncolumn 9 (\"Fluorescence [rfu]\") is not one of the station "
        "parameters; ignored\ncolumn 7 (\"Temperature [degC]\"): Temperature, but no "
        "value is stored",
        [](const std::string& txt, const std::string& db) { convertOdvFile(txt, db, 1); });
}

} // namespace
