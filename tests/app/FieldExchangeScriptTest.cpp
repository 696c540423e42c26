// "savenc" and "palette" from a script: the fields written as netCDF read back, "File >
// Save as netCDF…" writes the same, palettes by name or file, and bad arguments stop the
// script with a message.
#include "app/ScriptRunner.h"
#include "core/NetCdfFile.h"
#include "core/Palette.h"
#include "tests/app/FakeMainView.h"
#include "tests/support/TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace quorlen {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh temporary working folder and a separate program folder, and the script
// runner is given the full table of program commands.
class FieldExchangeScriptTest : public ::testing::Test, protected test::ScriptedShell {
  protected:
    FieldExchangeScriptTest() {
        table = programScriptCommands();
        // Scripts name files relative to the working folder, so the sample field file is copied
        // there under the name the scripts open.
        fs::copy_file(test::testData("model.fld"), dir.file("model.fld"));
        // The program's folder: settings file beside it, palettes installed there.
        ws.settings.loadFile(program.file("quorlen.ini"), program.file("quorlen.servers"));
        // The three palettes are copied beside the settings file, which is where the script
        // command looks them up by name.
        for (const char* p : {"viridis.pal", "cividis.pal", "bluered.pal"})
            fs::copy_file(test::bundledData(p), program.file(p));
    }
    // Every call overwrites the same script file, so each run sees only the text passed in, while
    // the workspace, messages and dialogs carry over from earlier runs in the same test.
    ScriptResult run(const std::string& text) {
        std::string path = dir.file("s.qs");
        test::writeFile(path, text);
        ScriptContext ctx{ws, msg, progress, logic};
        return runScript(path, table, ctx, dir.path().string());
    }
    // The newest message of any kind, or an empty string when nothing was logged.
    std::string lastError() const { return msg.log.empty() ? "" : msg.log.back().text; }
    // Key colour k of the short palette of the given field; k is not range-checked here.
    KeyColour key(int field, int k) const {
        return ws.display.palette(field).MyShortPalette[std::size_t(k)];
    }

    // Both folders are removed when the fixture is destroyed.
    test::TempDir dir, program;
    ScriptCommands table;
};

// The model is copied before the second open so field names and sample cells can be compared
// against what the netCDF file brings back.
TEST_F(FieldExchangeScriptTest, SavencWritesWhatOpenReadsBack) {
    ASSERT_TRUE(run("open model.fld\nsavenc out.nc\n").ok) << lastError();
    const Model before = ws.model;
    ASSERT_TRUE(run("open out.nc\n").ok) << lastError();
    EXPECT_EQ(ws.model.FieldNames, before.FieldNames);
    EXPECT_EQ(ws.model.Temperature(1, 1, 2), before.Temperature(1, 1, 2));
    EXPECT_EQ(ws.model.UVel(2, 1, 1), before.UVel(2, 1, 1));
    EXPECT_TRUE(ws.model.isModelResult);

    // The menu command writes the same file through the save dialog.
    dialogs.choices.push_back(dir.file("menu.nc"));
    // The save dialog returns the one pushed choice, so this writes menu.nc without a script.
    logic.SaveAsNetCdf();
    EXPECT_EQ(dialogs.calls.back().title, "Save as netCDF");
    EXPECT_EQ(dialogs.calls.back().filter, "netCDF|*.nc|All files|*.*");
    EXPECT_TRUE(fs::exists(dir.file("menu.nc")));
    // An empty log shows that neither the script nor the menu path reported a problem.
    EXPECT_TRUE(msg.log.empty()) << lastError();
}

// A two-step netCDF file is built from CDL text so the test controls every value: step 1 holds t =
// 1..4 and step 2 holds t = 11..14, in lat-major, lon-fastest order.
TEST_F(FieldExchangeScriptTest, OpenPicksTheTimeStepOfANetCdfFile) {
    test::writeFile(dir.file("steps.cdl"),
                    "netcdf steps {\n"
                    "dimensions: time = 2 ; z = 1 ; lat = 2 ; lon = 2 ;\n"
                    "variables:\n"
                    "  double time(time) ; time:units = \"hours since 2020-05-01\" ;\n"
                    "  float z(z) ; z:standard_name = \"depth\" ; z:units = \"m\" ;\n"
                    "  double lat(lat) ; lat:standard_name = \"latitude\" ;\n"
                    "  double lon(lon) ; lon:standard_name = \"longitude\" ;\n"
                    "  float t(time, z, lat, lon) ; t:units = \"degC\" ;\n"
                    "    t:standard_name = \"sea_water_temperature\" ;\n"
                    "data:\n  time = 0, 6 ;\n  z = 5 ;\n  lat = 54, 54.0166667 ;\n"
                    "  lon = 12, 12.0333336 ;\n  t = 1, 2, 3, 4, 11, 12, 13, 14 ;\n}\n");
    // ncgen must be on the path; the paths are single-quoted for a POSIX shell, and a non-zero
    // exit stops the test.
    ASSERT_EQ(
        std::system(
            ("ncgen -o '" + dir.file("steps.nc") + "' '" + dir.file("steps.cdl") + "'").c_str()),
        0);
    // Steps are counted from 1 in scripts; in step 2 the cell at lon index 2, lat index 1 is the
    // second value, 12.
    ASSERT_TRUE(run("open steps.nc 2\n").ok) << lastError();
    EXPECT_EQ(ws.model.Temperature(2, 1, 1), 12);
    // The stamp is the time of step 2, six hours after the reference in the time units, packed as
    // year, month, day and hour digits.
    EXPECT_DOUBLE_EQ(ws.model.TimeStamp, 2020050106);
    // Both lines fail: step 3 is past the end and step 0 is below the first; the model keeps the
    // step-2 values throughout.
    for (const char* line : {"open steps.nc 3\n", "open steps.nc 0\n"}) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(run(line).ok);
        EXPECT_EQ(ws.model.Temperature(2, 1, 1), 12); // the fields read before stay
    }
    // Each failed run logs one error, so the message for step 3 is the next to last, just before
    // the one for step 0.
    EXPECT_NE(
        msg.log[msg.log.size() - 2].text.find("it holds 2 time steps; step 3 is past the last"),
        std::string::npos);
    EXPECT_NE(lastError().find("the time step must be 1 or more"), std::string::npos)
        << lastError();

    // "File > Open" asks which step, offering each with its time; cancelling reads nothing.
    view.timeStep = std::nullopt;
    // With the view answering "no step", the open is cancelled after the labels are offered.
    dialogs.choices.push_back(dir.file("steps.nc"));
    logic.FileOpen();
    EXPECT_EQ(view.timeStepLabels,
              (std::vector<std::string>{"1: 2020-05-01 00:00:00", "2: 2020-05-01 06:00:00"}));
    EXPECT_EQ(ws.model.Temperature(2, 1, 1), 12);
    // The view answers with a zero-based index, so 0 picks the first step, and the same cell then
    // reads 2 instead of 12.
    view.timeStep = 0;
    dialogs.choices.push_back(dir.file("steps.nc"));
    logic.FileOpen();
    EXPECT_EQ(ws.model.Temperature(2, 1, 1), 2);
}

// No region is loaded in this fixture, so savenc must refuse before creating the output file.
TEST_F(FieldExchangeScriptTest, SavencNeedsARegion) {
    ScriptResult r = run("savenc out.nc\n");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(lastError().find("Region is not defined"), std::string::npos) << lastError();
    EXPECT_FALSE(fs::exists(dir.file("out.nc")));
}

// The script stops at its last line because mine.pal does not exist yet; palette 202 also
// addresses temperature, so cividis replaces the viridis set just before.
TEST_F(FieldExchangeScriptTest, PaletteByNameByFileAndBack) {
    EXPECT_FALSE(run("open model.fld\npalette 1 viridis\npalette 202 cividis\n"
                     "palette 2 bluered\npalette 206 mine.pal\n")
                     .ok);
    // Lines before the failing one took effect: temperature is cividis, salinity blue-red.
    EXPECT_EQ(key(fTemperature, 0).r, 0);
    EXPECT_EQ(key(fTemperature, 0).b, 78);
    EXPECT_EQ(key(fSalinity, 13).r, 103);
    EXPECT_NE(lastError().find("mine.pal"), std::string::npos) << lastError();

    // A palette file is written from the default key colours with only the first key changed, so a
    // change can be seen on the very next run.
    Palette p;
    p.MyShortPalette = defaultKeyColours();
    p.MyShortPalette[0] = {1, 2, 3};
    savePaletteFile(dir.file("mine.pal"), p);
    // palette 3 reads the file for the substance field, and "default" puts temperature back to the
    // default key colours.
    ASSERT_TRUE(run("palette 3 mine.pal\npalette 1 default\n").ok) << lastError();
    EXPECT_EQ(key(fSubstance, 0).g, 2);
    // The expanded colour table starts with the first key colour, so it shows the file's colour as
    // well.
    EXPECT_EQ(ws.display.palette(fSubstance).table[0], rgb(1, 2, 3));
    EXPECT_EQ(ws.display.palette(fTemperature).MyShortPalette[0].b, 255);
}

// Each case must fail, name the reason in its last error, and leave the temperature palette's
// first key as it was after the open.
TEST_F(FieldExchangeScriptTest, PaletteRefusesUnknownNamesAndFields) {
    ASSERT_TRUE(run("open model.fld\n").ok);
    const auto before = ws.display.palette(fTemperature).MyShortPalette;
    struct Case {
        const char* line;
        const char* why;
    } cases[] = {
        {"palette 1 magma\n",
         "no palette named \"magma\" (known: default, bluered, cividis, viridis)"},
        {"palette 7 viridis\n", "the field 7 is neither"},
        {"palette 1\n", ""},
    };
    // The last case's expected text is empty, and find("") always returns 0, so that case checks
    // only that the run fails.
    for (const Case& c : cases) {
        EXPECT_FALSE(run(c.line).ok) << c.line;
        EXPECT_NE(lastError().find(c.why), std::string::npos) << lastError();
        EXPECT_EQ(ws.display.palette(fTemperature).MyShortPalette[0].b, before[0].b);
    }
}

} // namespace
} // namespace quorlen
