/*
 * Exercises readFields across the text field form (ordinary and model results), header variants,
 * layer-line sizes, damaged or truncated files, and the binary form built by FieldFixtures.h. The
 * file extension selects the form: .fld in any letter case is read as text, while .ufld, and here
 * even .txt, is read as binary. Recoverable damage is logged through ScriptedMessages and reading
 * continues. Fatal failures throw FileError carrying the path and a line number (0 where no line
 * applies) and leave the previously loaded region in place.
 */
#include "core/FieldFile.h"

#include "core/FileError.h"
#include "core/RegionFile.h"
#include "tests/core/FieldFixtures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace quorlen;

namespace {

// Bundles a fresh Workspace, a message recorder, a progress sink that does nothing and a temporary
// folder, so each test reads into clean state.
struct Reader {
    Workspace ws;
    test::ScriptedMessages msg;
    NoProgress progress;
    test::TempDir dir;

    // Reads `content` written to a file of the given name.
    void read(const std::string& content, const std::string& name = "f.fld") {
        std::string f = dir.file(name);
        test::writeFile(f, content);
        readFields(ws, f, msg, progress);
    }
    Model& m() { return ws.model; }
};

// First line of a text file over the 3 x 2 grid of the fixtures, with `rest` after the
// five integers.
std::string header(const std::string& rest) {
    // The integers are taken as i from 1 to 3, j from 1 to 2 and three layers, which is why the
    // second line carries the two inner boundaries 10 and 20.
    return "0.0 1 3 1 2 3" + rest + "\n10 20\n";
}
// Depth list and one cell (1,1) of three layers with the given layer lines.
std::string oneCell(const std::string& cellLine, const std::string& layers) {
    // The depth list gives cell (1,1) a depth of 25 m, which is three layers under the boundaries
    // 10 and 20. It closes with 4 3 99.9, a depth that leaves minDel alone. The last line,
    // starting 99999, ends the cell blocks.
    return "1 1 25\n4 3 99.9\n" + cellLine + "\n" + layers + "99999 99999 99999 99.9\n";
}

// `bytes` with the single at byte `at` replaced by `v`.
std::string patched(std::string bytes, std::size_t at, float v) {
    // The float is written little-endian, matching BinaryRecords, so one header or record value of
    // a valid binary file can be corrupted in place.
    const auto b = std::bit_cast<std::uint32_t>(v);
    for (std::size_t k = 0; k < 4; ++k)
        bytes[at + k] = char((b >> (8 * k)) & 255);
    return bytes;
}

} // namespace

TEST(FieldFile, ReadsTheOrdinaryTextForm) {
    Reader r;
    readFields(r.ws, test::testData("small.fld"), r.msg, r.progress);
    const Model& m = r.m();
    EXPECT_TRUE(r.msg.log.empty());
    EXPECT_TRUE(m.RegionLoaded);
    EXPECT_FALSE(m.isModelResult);
    EXPECT_EQ(r.ws.FieldFileName, test::testData("small.fld"));
    EXPECT_EQ(m.iEnd, 3);
    EXPECT_EQ(m.jEnd, 2);
    EXPECT_NEAR(m.LatOrigin, 55.2, 1e-12);
    EXPECT_NEAR(m.LonOrigin, 14.5, 1e-12);
    EXPECT_FLOAT_EQ(m.LayerDepth[2], 20);
    // The layer below the last boundary gets 999999.9 as its depth.
    EXPECT_FLOAT_EQ(m.LayerDepth[3], 999999.9f);
    EXPECT_DOUBLE_EQ(m.minDel, 0.5); // the end triple's depth below 99
    EXPECT_EQ(m.LayerCount(1, 1), 3);
    EXPECT_EQ(m.LayerCount(2, 1), 2);
    EXPECT_EQ(m.LayerCount(3, 2), 1);
    // Cell (3,1) is absent from the depth list, so it is land with no layers.
    EXPECT_EQ(m.LayerCount(3, 1), 0);
    EXPECT_FLOAT_EQ(m.Temperature(1, 1, 3), 8);
    EXPECT_FLOAT_EQ(m.Salinity(2, 1, 2), 6.5f);
    EXPECT_FLOAT_EQ(m.Temperature(3, 2, 1), 12);

    // Field ids start at 201, so names[f - 201] lines up. Depth has a name even though the file
    // names only the two text fields.
    const char* names[] = {"Sal", "Temp", "", "", "", "Depth", "", "", ""};
    for (int f = FirstField; f <= LastField; ++f)
        EXPECT_EQ(m.fieldName(f), names[f - 201]) << f;
    EXPECT_TRUE(m.holdsData(fTemperature));
    EXPECT_TRUE(m.holdsData(fSalinity));
    EXPECT_FALSE(m.holdsData(fSubstance));
    EXPECT_EQ(m.CurField, fSalinity); // the first named field, as the Fields menu selects
    EXPECT_EQ(m.CurLayer, 1);
    EXPECT_DOUBLE_EQ(r.ws.display.palette(fTemperature).max, 12); // display settings reset
}

// The model form adds velocity, substance, level and wind. Per-cell surface values such as Level,
// AirPressure and Wind are indexed without a layer.
TEST(FieldFile, ReadsTheModelTextForm) {
    Reader r;
    readFields(r.ws, test::testData("model.fld"), r.msg, r.progress);
    const Model& m = r.m();
    EXPECT_TRUE(r.msg.log.empty());
    EXPECT_TRUE(m.isModelResult);
    EXPECT_TRUE(m.SubstancePresent);
    EXPECT_DOUBLE_EQ(m.TimeStamp, 2005031512.5);
    EXPECT_DOUBLE_EQ(m.minDel, 0.1); // end triple 99.9: unchanged
    EXPECT_EQ(m.fieldName(fVelocity), "Velocity");
    EXPECT_EQ(m.fieldName(fSubstance), "Oxygen");
    EXPECT_EQ(m.fieldName(fLevel), "Level");
    EXPECT_EQ(m.fieldName(fWind), "Wind");
    EXPECT_FLOAT_EQ(m.Level(2, 1), -0.05f);
    EXPECT_FLOAT_EQ(m.AirPressure(1, 1), 1013.5f);
    EXPECT_FLOAT_EQ(m.Wind(1, 1), 270.15f);
    EXPECT_FLOAT_EQ(m.UVel(1, 1, 2), -0.3f);
    EXPECT_FLOAT_EQ(m.Temperature(1, 1, 2), 9);
    EXPECT_FLOAT_EQ(m.Salinity(1, 1, 2), 7.5f);
    EXPECT_FLOAT_EQ(m.Velocity(1, 1, 2), 0.5f);
    EXPECT_FLOAT_EQ(m.Substance(1, 1, 2), 6.2f);
    EXPECT_TRUE(m.holdsData(fSubstance));
    // cellValue returns an optional, so it is dereferenced after the cell is known to be wet.
    EXPECT_NEAR(*m.cellValue(fVelocity, 1, 1, 1), 0.5, 1e-6);
}

TEST(FieldFile, HeaderLineForms) {
    {
        // Without cell size and origin the reader warns and falls back to 9260 m and the origin
        // 53°50', 9°20'.
        SCOPED_TRACE("old form: no cell size and origin");
        Reader r;
        r.read(header(" 'T' 'S'") + oneCell("1 1 3 0", "1 2\n3 4\n5 6\n"));
        EXPECT_TRUE(r.msg.has("warning", "These fields have an old format"));
        EXPECT_DOUBLE_EQ(r.m().CellSize, 9260);
        EXPECT_NEAR(r.m().LatOrigin, 53 + 50 / 60.0, 1e-12);
        EXPECT_NEAR(r.m().LonOrigin, 9 + 20 / 60.0, 1e-12);
        EXPECT_EQ(r.m().fieldName(fTemperature), "T");
        EXPECT_EQ(r.m().fieldName(fSalinity), "S");
    }
    {
        // A negative cell size announces two offsets after the origin and is stored as its
        // magnitude. This origin, 9900 0, marks the grid as projected.
        SCOPED_TRACE("offsets and a projected grid");
        Reader r;
        r.read(header(" -5000 9900 0 1250000.5 -6e6 'T' 'S'") +
               oneCell("1 1 3 0", "1 2\n3 4\n5 6\n"));
        EXPECT_TRUE(r.msg.log.empty());
        EXPECT_TRUE(r.m().HasOffsets);
        EXPECT_TRUE(r.m().Projected);
        EXPECT_DOUBLE_EQ(r.m().CellSize, 5000);
        EXPECT_DOUBLE_EQ(r.m().XOffset, 1250000.5);
        EXPECT_DOUBLE_EQ(r.m().YOffset, -6e6);
    }
    {
        SCOPED_TRACE("negative cell size without its offsets");
        Reader r;
        // XOffset is preset to 77 to show that the partial read still overwrote it with 12.5 and
        // reset YOffset. The load goes on after the error.
        r.ws.model.XOffset = 77;
        r.read(header(" -5000 5350 920 12.5 'T' 'S'") + oneCell("1 1 3 0", "1 2\n3 4\n5 6\n"));
        EXPECT_TRUE(r.msg.has("error", "Something is wrong in the first line of .fld file"));
        EXPECT_DOUBLE_EQ(r.m().XOffset, 12.5); // as far as read
        EXPECT_DOUBLE_EQ(r.m().YOffset, 0);
        EXPECT_TRUE(r.m().RegionLoaded);
    }
    {
        // With three names plus a fourth, cell lines carry seven numbers and layer lines six: u,
        // v, temperature, salinity, velocity and substance. The name Tracer relabels the air
        // pressure slot.
        SCOPED_TRACE("a tracer makes the air pressure slot the sediments");
        Reader r;
        r.read(header(" 1000 5350 920 'T' 'S' 'V' 'Tracer'") +
               oneCell("1 1 3 0 0 0 0", "0 0 1 2 0 3\n0 0 3 4 0 3\n0 0 5 6 0 3\n"));
        EXPECT_EQ(r.m().fieldName(fSubstance), "Tracer");
        EXPECT_EQ(r.m().fieldName(fAirPressure), "Sediments");
    }
    {
        SCOPED_TRACE("names only within 255 characters; both empty means no fields");
        Reader r;
        // The 250 blanks push 'V' past the first 255 characters, so it is not read and the file is
        // not taken as model results. With both names empty, nothing holds data and the current
        // field falls back to Depth.
        r.read(header(" 1000 5350 920 '' ''" + std::string(250, ' ') + "'V'") +
               oneCell("1 1 3 0", "1 2\n3 4\n5 6\n"));
        EXPECT_FALSE(r.m().isModelResult);
        EXPECT_EQ(r.m().fieldName(fTemperature), "");
        EXPECT_FALSE(r.m().holdsData(fTemperature));
        EXPECT_FALSE(r.m().holdsData(fSalinity));
        EXPECT_EQ(r.m().CurField, fDepth);
    }
}

TEST(FieldFile, DepthListEndTripleSetsMinDelBelow99) {
    // Below 0.1 it is refused (with a warning) and the current one stays.
    for (auto [end, minDel] : {std::pair{"4 13 0.5", 0.5}, {"4 13 99.9", 0.1}, {"4 13 -1", 0.1}}) {
        // A fresh workspace starts with minDel 0.1, the value kept by the 99.9 and -1 cases.
        Reader r;
        r.read(header(" 1000 5350 920 'T' 'S'") + "1 1 25\n" + end +
               "\n1 1 1 0\n1 2\n99999 99999 99999 99.9\n");
        EXPECT_DOUBLE_EQ(r.m().minDel, minDel) << end;
    }
}

// Two numbers are temperature and salinity. Four add u and v in front. In the model form a fifth
// is velocity and a sixth the substance. With eight numbers the first five are kept but the
// substance stays 0.
TEST(FieldFile, LayerLinesBySize) {
    struct Case {
        const char* line;
        bool model;
        bool error;
        float t, s, u, v, vel, sub; // expected in layer 1 (0: untouched)
    } cases[] = {
        {"  12.50    7.10", false, false, 12.5f, 7.1f, 0, 0, 0, 0},
        {"12.5 7.1", true, false, 12.5f, 7.1f, 0, 0, 0, 0},
        {"1 2 12.5 7.1", false, false, 12.5f, 7.1f, 0, 0, 0, 0},
        {"1 2 12.5 7.1 3", true, false, 12.5f, 7.1f, 1, 2, 3, 0},
        {"1 2 12.5 7.1 3 0.4", true, false, 12.5f, 7.1f, 1, 2, 3, 0.4f},
        {"1 2 12.5 7.1 3 0.4 9 9", true, false, 12.5f, 7.1f, 1, 2, 3, 0}, // extra numbers
        {"12.5\t7.1", false, true, 0, 0, 0, 0, 0, 0},                     // tabs do not separate
        {"12.5 x", false, true, 12.5f, 0, 0, 0, 0, 0},
        {"1 2 12.5 7.1", true, true, 12.5f, 7.1f, 1, 2, 0, 0}, // model line lacks velocity
        {"", false, true, 0, 0, 0, 0, 0, 0},
        {"12.5", false, true, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Reader r;
        // The model variant adds the 'V' name and three more numbers to the cell line.
        std::string names = c.model ? " 1000 5350 920 'T' 'S' 'V'" : " 1000 5350 920 'T' 'S'";
        std::string cellLine = c.model ? "1 1 3 0 0 0 0" : "1 1 3 0";
        r.read(header(names) + oneCell(cellLine, std::string(c.line) + "\n3 4\n5 6\n"));
        const Model& m = r.m();
        // A bad layer line logs one error naming its cell, and the values parsed before the
        // failure stay, as 12.5 does for "12.5 x".
        EXPECT_EQ(r.msg.has("error", "Error reading the column [1,1]"), c.error);
        EXPECT_FLOAT_EQ(m.Temperature(1, 1, 1), c.t);
        EXPECT_FLOAT_EQ(m.Salinity(1, 1, 1), c.s);
        EXPECT_FLOAT_EQ(m.Temperature(1, 1, 2), 3); // reading went on
        if (c.model) {
            EXPECT_FLOAT_EQ(m.UVel(1, 1, 1), c.u);
            EXPECT_FLOAT_EQ(m.VVel(1, 1, 1), c.v);
            EXPECT_FLOAT_EQ(m.Velocity(1, 1, 1), c.vel);
            EXPECT_FLOAT_EQ(m.Substance(1, 1, 1), c.sub);
        }
    }
}

TEST(FieldFile, ExcessIsIgnoredAndAnEarlyEndKeepsWhatWasRead) {
    {
        // Depth entries outside the 3 x 2 grid are skipped, as are cell blocks outside it together
        // with their layer lines, all without any message.
        SCOPED_TRACE("cells outside the grid and layers beyond the cell's");
        Reader r;
        r.read(header(" 1000 5350 920 'T' 'S'") + "1 1 25\n0 1 30\n2 9 30\n-5 -5 30\n4 3 99.9\n"
                                                  "1 1 5 0\n1 1\n2 2\n3 3\n4 4\n5 5\n"
                                                  "2 9 2 0\n9 9\n9 9\n"
                                                  "-3 1 1 0\n9 9\n"
                                                  "99999 99999 99999 99.9\n");
        const Model& m = r.m();
        EXPECT_TRUE(r.msg.log.empty());
        EXPECT_FLOAT_EQ(m.Temperature(1, 1, 3), 3);
        // Cell (1,1) declares five layer lines but has three layers by depth. The extra lines are
        // consumed without being stored.
        EXPECT_FLOAT_EQ(m.Temperature(1, 1, 4), 0); // index 4 = c + 1 is untouched
        EXPECT_EQ(m.LayerCount(2, 2), 0);
    }
    {
        SCOPED_TRACE("a file that ends inside the cell blocks");
        Reader r;
        // The file stops after the first of cell (2,1)'s two layer lines. The error is logged, but
        // the region stays loaded with every value read before the break.
        r.read(header(" 1000 5350 920 'T' 'S'") +
               "1 1 25\n2 1 15\n4 3 99.9\n1 1 3 0\n1 2\n3 4\n5 6\n2 1 2 0\n7 8\n");
        const Model& m = r.m();
        EXPECT_TRUE(r.msg.has("error", "This fields' file is corrupted"));
        EXPECT_TRUE(m.RegionLoaded);
        EXPECT_FLOAT_EQ(m.Temperature(1, 1, 3), 5);
        EXPECT_FLOAT_EQ(m.Temperature(2, 1, 1), 7);
        EXPECT_TRUE(m.holdsData(fTemperature));
    }
    {
        SCOPED_TRACE("a file that ends inside the depth list");
        Reader r;
        // The depth list breaks after (1,1), so that cell keeps its three layers. The end triple
        // is never reached, so minDel keeps 0.1.
        r.read(header(" 1000 5350 920 'T' 'S'") + "1 1 25\n2 1");
        EXPECT_TRUE(r.msg.has("error", "This fields' file is corrupted"));
        EXPECT_TRUE(r.m().RegionLoaded);
        EXPECT_EQ(r.m().LayerCount(1, 1), 3);
        EXPECT_DOUBLE_EQ(r.m().minDel, 0.1);
    }
    {
        // Each of the six cells appears three times with three unreadable layer lines, eighteen
        // damaged blocks in all, yet the log ends with ten messages.
        SCOPED_TRACE("one message per damaged cell, and only the first few");
        Reader r;
        std::string cells;
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 2; ++j)
                for (int rep = 0; rep < 3; ++rep)
                    cells += std::to_string(i) + " " + std::to_string(j) + " 3 0\nx\ny\nz\n";
        std::string depths;
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 2; ++j)
                depths += std::to_string(i) + " " + std::to_string(j) + " 30\n";
        r.read(header(" 1000 5350 920 'T' 'S'") + depths + "4 3 99.9\n" + cells + "99999 1 1 1\n");
        EXPECT_EQ(r.msg.log.size(), 10u);
    }
}

// Each case loads a bundled region first, then a failing field file. The expected line is 1-based
// for text failures and 0 for missing files, binary files and checks made after parsing, such as a
// depth deeper than any sea.
TEST(FieldFile, FailuresStopTheLoadAndKeepThePreviousRegion) {
    struct Case {
        const char* name;
        std::string content; // empty: the file does not exist
        const char* fileName;
        int line;
    } cases[] = {
        {"missing text file", "", "none.fld", 0},
        {"missing binary file", "", "none.ufld", 0},
        {"truncated first line", "0.0 1 3 1", "a.fld", 1},
        {"truncated boundaries", "0.0 1 3 1 2 3 1000 5350 920 'T' 'S'\n10", "a.fld", 2},
        {"bad integer in a cell line",
         header(" 1000 5350 920 'T' 'S'") + "1 1 25\n4 3 99.9\n1 1 x 0\n", "a.fld", 5},
        {"bad depth", header(" 1000 5350 920 'T' 'S'") + "1 1 deep\n", "a.fld", 3},
        {"impossible grid", "0.0 5 3 1 2 3 1000 5350 920 'T' 'S'\n10 20\n", "a.FLD", 1},
        {"binary header of another length", test::BinaryRecords().i32(7).end().bytes(), "a.ufld",
         0},
        {"short binary file", test::binaryFieldFile(true).substr(0, 900), "a.ufld", 0},
        {"text read as binary", "0.0 1 3 1 2 3 1000 5350 920 'T' 'S'\n10 20\n", "a.txt", 0},
        // Values no region can have, refused as the region and netCDF readers refuse them.
        {"cell size beyond any region", header(" 1e308 5350 920 'T' 'S'") + oneCell("", ""),
         "a.fld", 1},
        {"latitude south of the pole", header(" 1852 -9500 920 'T' 'S'") + oneCell("", ""), "a.fld",
         1},
        {"offset beyond the Earth", header(" -1852 5350 920 0 -1e12 'T' 'S'") + oneCell("", ""),
         "a.fld", 1},
        {"boundaries that do not grow", "0.0 1 3 1 2 3 1852 5350 920 'T' 'S'\n20 10\n", "a.fld", 2},
        {"depth deeper than any sea",
         header(" 1852 5350 920 'T' 'S'") + "1 1 25\n2 1 1e30\n4 3 99.9\n", "a.fld", 0},
        {"binary cell size beyond any region", patched(test::binaryFieldFile(false), 32, 1e30f),
         "a.ufld", 0},
        {"binary boundaries that do not grow", patched(test::binaryFieldFile(false), 312, 5),
         "a.ufld", 0},
        {"binary depth deeper than any sea", patched(test::binaryFieldFile(false), 332, 1e30f),
         "a.ufld", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reader r;
        loadRegion(r.ws, test::bundledData("tiny.rgn"), r.msg);
        std::string f = r.dir.file(c.fileName);
        // An empty content string skips writing, so the file does not exist.
        if (!c.content.empty()) test::writeFile(f, c.content);
        try {
            readFields(r.ws, f, r.msg, r.progress);
            // Reaching this line means readFields returned instead of throwing.
            ADD_FAILURE() << "no error";
        } catch (const FileError& e) {
            EXPECT_EQ(e.path(), f);
            EXPECT_EQ(e.line(), c.line) << e.what();
        }
        // The region loaded before is untouched, down to its file names and display.
        EXPECT_TRUE(r.m().RegionLoaded);
        EXPECT_EQ(r.m().iEnd, 12);
        EXPECT_EQ(r.m().fieldName(fDepth), "Depth");
        EXPECT_TRUE(r.m().fieldName(fTemperature).empty());
        EXPECT_TRUE(r.m().Temperature.allocated());
        EXPECT_EQ(r.ws.FieldFileName, "");
    }
}

TEST(FieldFile, ReadsTheBinaryForms) {
    // The two binary header payloads are 296 bytes (an 8-byte time stamp, five 4-byte integers,
    // three floats and two 128-byte names) and 552 bytes with two more names.
    for (bool longHeader : {false, true}) {
        SCOPED_TRACE(longHeader ? "552" : "296");
        Reader r;
        r.m().XOffset = 42; // the binary header has no offsets
        r.read(test::binaryFieldFile(longHeader), "f.ufld");
        const Model& m = r.m();
        EXPECT_TRUE(r.msg.log.empty());
        EXPECT_TRUE(m.isModelResult);
        // The substance, and its values after each layer, appear only with the long header.
        EXPECT_EQ(m.SubstancePresent, longHeader);
        EXPECT_DOUBLE_EQ(m.XOffset, 42);
        EXPECT_DOUBLE_EQ(m.TimeStamp, 2005031512.5);
        EXPECT_NEAR(m.LatOrigin, 55.2, 1e-5);
        EXPECT_DOUBLE_EQ(m.minDel, 0.5);
        EXPECT_EQ(m.fieldName(fTemperature), "Temperature"); // blanks trimmed
        EXPECT_EQ(m.fieldName(fSalinity), "Salinity");
        EXPECT_EQ(m.fieldName(fVelocity), "Velocity");
        EXPECT_EQ(m.fieldName(fSubstance), longHeader ? "Oxygen" : "");
        EXPECT_EQ(m.holdsData(fSubstance), longHeader);
        // Without a Tracer substance, the slot keeps the name Air pressure.
        EXPECT_EQ(m.fieldName(fAirPressure), "Air pressure");
        EXPECT_FLOAT_EQ(m.Temperature(1, 1, 2), 9);
        EXPECT_FLOAT_EQ(m.UVel(1, 1, 2), -0.3f);
        EXPECT_FLOAT_EQ(m.Velocity(2, 1, 1), 1);
        EXPECT_FLOAT_EQ(m.Substance(2, 1, 2), longHeader ? 5.2f : 0);
        EXPECT_FLOAT_EQ(m.Wind(3, 2), 180.1f);
        EXPECT_FLOAT_EQ(m.Level(2, 1), -0.05f);
    }
    // An uppercase .UFLD extension is still read as binary.
    Reader r;
    r.read(test::binaryFieldFile(true, "Tracer"), "f.UFLD");
    EXPECT_EQ(r.m().fieldName(fAirPressure), "Sediments");
}

// An ordinary read resets the selection and display settings. With BatchDrawing set, a second file
// keeps the current field, the current layer and the palette step chosen before it.
TEST(FieldFile, BatchDrawingKeepsSelectionAndDisplaySettings) {
    Reader r;
    readFields(r.ws, test::testData("small.fld"), r.msg, r.progress);
    r.m().CurField = fTemperature;
    r.m().CurLayer = 2;
    r.ws.display.palette(fTemperature).zFillStep = 3;
    r.ws.BatchDrawing = true;
    readFields(r.ws, test::testData("model.fld"), r.msg, r.progress);
    EXPECT_EQ(r.m().CurField, fTemperature);
    EXPECT_EQ(r.m().CurLayer, 2);
    EXPECT_DOUBLE_EQ(r.ws.display.palette(fTemperature).zFillStep, 3);
    EXPECT_TRUE(r.m().isModelResult);
}
