/*
 * Exercises writeFields and writeModelInput, which save the text field form. Outputs are compared
 * byte for byte with fixture files, and save-then-open round trips run over a bundled region and
 * over offset and projected grids. Model-input headers, name cleaning and failed saves are also
 * covered. Round trips compare through expectSameFields, whose 0.0051 tolerance allows for values
 * written with two decimals. Failed saves throw FileError and leave any earlier file as it was.
 */
#include "core/FieldFile.h"
#include "core/FileError.h"
#include "core/ModelInput.h"
#include "core/RegionFile.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace quorlen;

namespace {

// Like the reader fixture: a fresh Workspace, message recorder, progress sink and temporary
// folder, where open loads a path into the workspace.
struct Instance {
    Workspace ws;
    test::ScriptedMessages msg;
    NoProgress progress;
    test::TempDir dir;
    void open(const std::string& path) { readFields(ws, path, msg, progress); }
};

// Every value a save keeps: grid, origin, layers, depths, temperatures and salinities.
void expectSameFields(const Model& a, const Model& b) {
    EXPECT_EQ(a.iBegin, b.iBegin);
    EXPECT_EQ(a.iEnd, b.iEnd);
    EXPECT_EQ(a.jBegin, b.jBegin);
    EXPECT_EQ(a.jEnd, b.jEnd);
    EXPECT_EQ(a.nLayers, b.nLayers);
    EXPECT_DOUBLE_EQ(a.CellSize, b.CellSize);
    EXPECT_NEAR(a.LatOrigin, b.LatOrigin, 1e-9);
    EXPECT_NEAR(a.LonOrigin, b.LonOrigin, 1e-9);
    // Only the inner boundaries 1 to nLayers - 1 are compared. The bottom layer's value is not
    // written as a boundary.
    for (int k = 1; k < a.nLayers; ++k)
        EXPECT_NEAR(a.LayerDepth[k], b.LayerDepth[k], 0.0051) << k;
    for (int i = a.iBegin; i <= a.iEnd; ++i)
        for (int j = a.jBegin; j <= a.jEnd; ++j) {
            // ASSERT stops the comparison once a cell's layer count differs, because the layer
            // loop below would otherwise index layers only one side has.
            ASSERT_EQ(a.LayerCount(i, j), b.LayerCount(i, j)) << i << "," << j;
            if (a.LayerCount(i, j) == 0) continue;
            EXPECT_NEAR(a.Depth(i, j), b.Depth(i, j), 0.0051);
            for (int k = 1; k <= a.LayerCount(i, j); ++k) {
                EXPECT_NEAR(a.Temperature(i, j, k), b.Temperature(i, j, k), 0.0051);
                EXPECT_NEAR(a.Salinity(i, j, k), b.Salinity(i, j, k), 0.0051);
            }
        }
}

} // namespace

// Saving small.fld with time stamp 0 and its own names reproduces it exactly. The model-input
// writer has its own expected fixture.
TEST(FieldWriter, WritesTheTextLayoutByteForByte) {
    Instance s;
    s.open(test::testData("small.fld"));
    std::string out = s.dir.file("out.fld");
    writeFields(s.ws, out, 0, "Temp", "Sal");
    EXPECT_EQ(test::readFile(out), test::readFile(test::testData("small.fld")));

    std::string input = s.dir.file("input.fld");
    writeModelInput(s.ws, input);
    EXPECT_EQ(test::readFile(input), test::readFile(test::testData("small-input.fld")));
}

TEST(FieldWriter, SaveThenOpenGivesTheSameFields) {
    Instance a;
    loadRegion(a.ws, test::bundledData("bs9260.rgn"), a.msg);
    Model& m = a.ws.model;
    for (int i = 1; i <= m.iEnd; ++i)
        for (int j = 1; j <= m.jEnd; ++j)
            for (int k = 1; k <= m.LayerCount(i, j); ++k) {
                m.Temperature(i, j, k) = float(20 - 0.1 * k + 0.01 * i);
                m.Salinity(i, j, k) = float(3 + 0.2 * k - 0.013 * j);
            }
    // Presence is reset to 0 on both fields before the save.
    m.Temperature.presence() = m.Salinity.presence() = 0;
    std::string f = a.dir.file("baltic.fld");
    writeFields(a.ws, f, 2005031512.5, "Temperature", "Salinity");

    // 15 layers: the boundary line breaks after the twelfth value.
    std::string text = test::readFile(f);
    // Lines end with CRLF, so the second line starts two characters past the first break.
    std::size_t second = text.find("\r\n") + 2;
    // Fifteen layers give fourteen boundaries, each 7 characters wide. Twelve fill the first line
    // (84 characters plus CRLF) and two more the next (14 plus CRLF), 102 characters in all.
    EXPECT_EQ(text.substr(second, 12 * 7 + 2 + 2 * 7 + 2),
              "   5.00  10.00  15.00  20.00  25.00  30.00  40.00  50.00  60.00  70.00  80.00 "
              "100.00\r\n 125.00 150.00\r\n");

    Instance b;
    b.open(f);
    expectSameFields(m, b.ws.model);
    EXPECT_EQ(b.ws.model.fieldName(fTemperature), "Temperature");
    EXPECT_EQ(b.ws.model.fieldName(fSalinity), "Salinity");
    EXPECT_DOUBLE_EQ(b.ws.model.TimeStamp, 2005031512.5);
    EXPECT_FALSE(b.ws.model.isModelResult);
}

TEST(FieldWriter, GridKindsSurviveASave) {
    struct Kind {
        const char* name;
        const char* header;
    } kinds[] = {
        {"offsets", " -1852 5512 1430 2500.5 -300 'T' 'S'"},
        {"offsets from meridian 0", " -1852 5500 0 2500.5 -300 'T' 'S'"},
        {"projected", " -5000 9900 0 1253360.8 6047623.1 'T' 'S'"},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.name);
        Instance a;
        std::string src = a.dir.file("a.fld");
        // A 3 x 2 grid with two layers split at 10 m, wet only at (1,1), 20 m deep, and (3,2), 15
        // m deep.
        test::writeFile(src, std::string("0.0 1 3 1 2 2") + k.header +
                                 "\n10\n1 1 20\n3 2 15\n4 3 99.9\n1 1 2 0\n1 2\n3 4\n3 2 1 0\n5 6\n"
                                 "99999 99999 99999 99.9\n");
        a.open(src);
        std::string f = a.dir.file("b.fld");
        writeFields(a.ws, f, 0, "T", "S");
        Instance b;
        b.open(f);
        expectSameFields(a.ws.model, b.ws.model);
        // Every kind here uses a negative cell size, so offsets are written back and HasOffsets is
        // set again after reading.
        EXPECT_EQ(b.ws.model.HasOffsets, true);
        EXPECT_EQ(b.ws.model.Projected, a.ws.model.Projected);
        EXPECT_DOUBLE_EQ(b.ws.model.XOffset, a.ws.model.XOffset);
        EXPECT_DOUBLE_EQ(b.ws.model.YOffset, a.ws.model.YOffset);
        EXPECT_TRUE(b.msg.log.empty());
    }
}

// The model-input form writes fixed-width header numbers and always names the fields Temperature,
// Salinity and Velocity, whatever the source names were. Velocity is written as 0.
TEST(FieldWriter, ModelInputReadsBackAsModelResults) {
    Instance a;
    // Two layers: the boundary line holds one value.
    std::string src = a.dir.file("two.fld");
    test::writeFile(src, "0.0 1 3 1 2 2 1852 5512 1430 'T' 'S'\n10\n1 1 25\n3 2 5\n4 3 99.9\n"
                         "1 1 2 0\n10 7\n4.25 8.5\n3 2 1 0\n12 5\n99999 99999 99999 99.9\n");
    a.open(src);
    std::string f = a.dir.file("orvane.fld");
    writeModelInput(a.ws, f);
    std::string text = test::readFile(f);
    EXPECT_EQ(text.substr(0, text.find("\r\n")),
              "     0.0     1     3     1     2    2  1852.0 5512.00 1430.00 "
              "'Temperature' 'Salinity' 'Velocity' ");
    // One boundary for two layers: "  10.00" is 7 characters, followed by CRLF.
    EXPECT_EQ(text.substr(text.find("\r\n") + 2, 9), "  10.00\r\n");

    Instance b;
    b.open(f);
    const Model& m = b.ws.model;
    EXPECT_TRUE(b.msg.log.empty());
    EXPECT_TRUE(m.isModelResult);
    EXPECT_EQ(m.fieldName(fVelocity), "Velocity");
    EXPECT_EQ(m.cellValue(fVelocity, 1, 1, 1), 0.0);
    EXPECT_FLOAT_EQ(m.Temperature(1, 1, 2), 4.25f);
    EXPECT_FLOAT_EQ(m.Salinity(1, 1, 2), 8.5f);
    EXPECT_FLOAT_EQ(m.Temperature(3, 2, 1), 12);
    EXPECT_EQ(m.LayerCount(3, 1), 0); // land: in neither list
    expectSameFields(a.ws.model, m);
}

// For the bs9260 region, the first cell's position is written as 5350.00 and 0920.00 after the
// cell size of 9260.0.
TEST(FieldWriter, ModelInputOriginIsTheFirstCellInDegreesAndMinutes) {
    Instance s;
    loadRegion(s.ws, test::bundledData("bs9260.rgn"), s.msg);
    std::string f = s.dir.file("o.fld");
    writeModelInput(s.ws, f);
    std::string first = test::readFile(f).substr(0, 100);
    EXPECT_NE(first.find("  9260.0 5350.00 0920.00 'Temperature'"), std::string::npos) << first;
}

// Quotes and line breaks in a name are replaced by blanks, so a name can neither close its quoted
// field early nor split the header line.
TEST(FieldWriter, NamesCannotBreakTheHeader) {
    Instance s;
    s.open(test::testData("small.fld"));
    std::string f = s.dir.file("n.fld");
    writeFields(s.ws, f, 0, "O'Brien's", "line\nbreak");
    Instance b;
    b.open(f);
    EXPECT_EQ(b.ws.model.fieldName(fTemperature), "O Brien s");
    EXPECT_EQ(b.ws.model.fieldName(fSalinity), "line break");
}

TEST(FieldWriter, AFailedSaveKeepsThePreviousFile) {
    Instance s;
    s.open(test::testData("small.fld"));
    // A folder that cannot exist: its parent is a file.
    std::string blocker = s.dir.file("plain");
    test::writeFile(blocker, "x");
    EXPECT_THROW(writeFields(s.ws, blocker + "/f.fld", 0, "T", "S"), FileError);
    EXPECT_THROW(writeModelInput(s.ws, blocker + "/f.fld"), FileError);

    std::string f = s.dir.file("keep.fld");
    test::writeFile(f, "previous");
    Workspace empty; // no region: nothing to write, and the old file stays
    EXPECT_THROW(writeFields(empty, f, 0, "T", "S"), FileError);
    EXPECT_THROW(writeModelInput(empty, f), FileError);
    EXPECT_EQ(test::readFile(f), "previous");
    // No file whose name contains .tmp may remain in the folder after the failed saves.
    for (const auto& e : std::filesystem::directory_iterator(s.dir.path()))
        EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << e.path();
}
