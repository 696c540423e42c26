// The analysis script commands headless: "calc" prints the dialog's lines, "supersede" chains
// and assigns, "newgrid" writes a region that reads back; bad arguments stop the script with
// a clear message. The volume of one layer is checked against GMT's grdvolume on the Surfer
// grid of its thickness.
#include "app/ScriptRunner.h"
#include "core/RegionFile.h"
#include "tests/app/FakeMainView.h"
#include "tests/support/GriddedSourceFile.h"
#include "tests/support/TestSupport.h"

#include <QGuiApplication>
#include <QProcess>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>

namespace quorlen {
namespace {

namespace fs = std::filesystem;

class AnalysisScriptTest : public ::testing::Test, protected test::ScriptedShell {
  protected:
    AnalysisScriptTest() {
        table = programScriptCommands();
        fs::copy_file(test::bundledData("tiny.rgn"), dir.file("tiny.rgn"));
        fs::copy_file(test::bundledData("bs9260.rgn"), dir.file("bs9260.rgn"));
    }
    // Runs the script; what "calc" printed is in `printed`.
    ScriptResult run(const std::string& text) {
        std::string path = dir.file("s.qs");
        test::writeFile(path, text);
        ScriptContext ctx{ws, msg, progress, logic};
        ::testing::internal::CaptureStdout();
        ScriptResult r = runScript(path, table, ctx, dir.path().string());
        printed = ::testing::internal::GetCapturedStdout();
        return r;
    }
    std::vector<std::string> printedLines() const {
        std::vector<std::string> lines;
        std::istringstream in(printed);
        for (std::string l; std::getline(in, l);)
            lines.push_back(l);
        return lines;
    }
    // The number after "Volume (km^3): " of the n-th printed block.
    double volume(int n = 0) const {
        const auto lines = printedLines();
        const std::string& l = lines.at(std::size_t(n) * 6);
        return std::stod(l.substr(l.find(": ") + 2));
    }
    std::string lastError() const { return msg.log.empty() ? "" : msg.log.back().text; }

    test::TempDir dir;
    ScriptCommands table;
    std::string printed;
};

// Slot 1 := 7 and slot 2 := 3 everywhere, from the constant the result starts with.
const char* FillSlots = "supersede 3 3 + 0 3 Three 2\n"
                        "supersede 2 1 / 1 3 One 0\n"
                        "supersede 3 7 + 0 3 Seven 1\n";

TEST_F(AnalysisScriptTest, CalcPrintsTheDialogsResultLines) {
    ASSERT_TRUE(run(std::string("region tiny.rgn\n") + FillSlots +
                    "calc - -\n"
                    "calc 0 10 coef 2 0.5\n"
                    "calc - - 1 0 6\n")
                    .ok)
        << lastError();
    const auto lines = printedLines();
    ASSERT_EQ(lines.size(), 18u) << printed;
    EXPECT_EQ(lines[0].rfind("Volume (km^3): ", 0), 0u);
    EXPECT_EQ(lines[0].back(), ' '); // no sea level: the suffix is a blank
    EXPECT_EQ(lines[1].rfind("Bottom area (km^2): ", 0), 0u);
    EXPECT_EQ(lines[3], "Seven Mean value: 7.00");
    EXPECT_EQ(lines[5], "Three Mean value: 3.00");
    EXPECT_EQ(lines[2].rfind("Seven Amount (unit*km^3): ", 0), 0u);
    EXPECT_NE(lines[8].find(" * 2 = "), std::string::npos) << lines[8];
    EXPECT_NE(lines[10].find(" * 0.5 = "), std::string::npos) << lines[10];
    // Nothing lies in 0 .. 6 of slot 1 (all 7): no volume, blank means.
    EXPECT_DOUBLE_EQ(volume(2), 0);
    EXPECT_EQ(lines[15], "Seven Mean value: ");
    // The level slot holds the thickness of the last selection, and the menus show it.
    EXPECT_EQ(ws.model.fieldName(fLevel), "Thickness");
    EXPECT_EQ(logic.fieldItems()[4].caption, "Thickness");
    EXPECT_LT(volume(1), volume(0));
}

TEST_F(AnalysisScriptTest, SupersedeChainsAndAssigns) {
    ASSERT_TRUE(run(std::string("region tiny.rgn\n") + FillSlots +
                    "supersede 1 1 * 1 2 Product 0\n" // 21, kept only
                    "supersede 3 1 - 2 2 Less 1\n"    // 21 - 2 x 3 = 15
                    "supersede 1 1 / 1 2 Ratio 2\n")  // 15 / 3 = 5
                    .ok)
        << lastError();
    EXPECT_EQ(ws.model.fieldName(fSalinity), "Less");
    EXPECT_EQ(ws.model.fieldName(fTemperature), "Ratio");
    EXPECT_FLOAT_EQ(ws.model.Salinity(8, 5, 1), 15);
    EXPECT_FLOAT_EQ(ws.model.Temperature(8, 5, 2), 5);
    EXPECT_EQ(logic.fieldItems()[1].caption, "Ratio");

    // Division by zero is reported and the script goes on.
    msg.log.clear();
    ASSERT_TRUE(run("supersede 1 1 / 0 2 Empty 1\n").ok);
    EXPECT_TRUE(msg.has("error", " Divide by zero. Result values are marked as empty"));
    EXPECT_FLOAT_EQ(ws.model.Salinity(8, 5, 1), -500);
}

TEST_F(AnalysisScriptTest, RegridLaysAGriddedFileIntoTheSlotAndStopsOnBadInput) {
    test::Source src;
    src.nx = src.ny = 8;
    src.steps = 2;
    src.latLon = test::regular(55.1, 14.4, 0.05, 0.08);
    src.units = "K";
    src.longName = "Potential temperature";
    src.value = [](std::size_t t, double, double, double) { return 280.15 + double(t); };
    test::writeSource(dir, "woa", src);
    ASSERT_TRUE(run("region tiny.rgn\nregrid woa.nc temp 2 2\n").ok) << lastError();
    EXPECT_EQ(ws.model.fieldName(fTemperature), "Potential temperature (degC)");
    EXPECT_NEAR(ws.model.Temperature(8, 5, 1), 8, 1e-4);
    EXPECT_EQ(logic.fieldItems()[1].caption, "Potential temperature (degC)");

    struct Case {
        std::string line, says;
    } cases[] = {
        {"regrid woa.nc temp 4", "is no slot (1 first slot, 2 second slot, 3 substance)"},
        {"regrid woa.nc temp 1 3", "step 3 asked for, but temp holds 2 steps"},
        {"regrid woa.nc salt 1", "has no variable salt"},
    };
    for (const auto& c : cases) {
        msg.log.clear();
        EXPECT_FALSE(run(c.line + "\n").ok) << c.line;
        EXPECT_NE(lastError().find(c.says), std::string::npos) << c.line << " -> " << lastError();
        EXPECT_FALSE(ws.model.holdsData(fSalinity)) << c.line;
    }
}

TEST_F(AnalysisScriptTest, DeriveWritesTheQuantityIntoTheChosenSlot) {
    const std::string region = "region tiny.rgn\n";
    const std::string fill = "supersede 3 12 + 0 3 Temperature 2\n"
                             "supersede 2 1 / 1 2 One 0\n"
                             "supersede 3 7 + 0 3 Salinity 1\n";
    struct Case {
        std::string lines, says;
    } refused[] = {
        {region + "derive sigma0 3", "neither is loaded"},
        {region + "supersede 3 7 + 0 3 Salinity 1\nderive sigma0 3", "temperature is not loaded"},
        {region + fill + "derive sigma1 3",
         "'sigma1' is none of density, sigma0, theta, ct, n2, soundspeed, mld, maxn2depth"},
        {region + fill + "derive sigma0 0", "is no slot"},
    };
    for (const auto& c : refused) {
        msg.log.clear();
        EXPECT_FALSE(run(c.lines + "\n").ok) << c.lines;
        EXPECT_NE(lastError().find(c.says), std::string::npos) << c.lines << " -> " << lastError();
        EXPECT_FALSE(ws.model.holdsData(fSubstance)) << c.lines;
    }

    msg.log.clear();
    ASSERT_TRUE(run(region + fill + "derive sigma0 3\nderive mld 1\n").ok) << lastError();
    const Model& m = ws.model;
    EXPECT_EQ(m.fieldName(fSubstance), "Potential density anomaly (kg/m\u00b3)");
    EXPECT_EQ(logic.fieldItems()[0].caption, "Mixed-layer depth (m)");
    // 12 °C and 7 at the surface, the same all the way down: mixed to the bottom.
    EXPECT_NEAR(m.Substance(8, 5, 1), 4.931, 2e-3); // gsw.sigma0 near the surface
    EXPECT_EQ(m.Salinity(8, 5, 1), m.Depth(8, 5));
}

TEST_F(AnalysisScriptTest, NewgridWritesARegionThatReadsBack) {
    ASSERT_TRUE(run("region bs9260.rgn\n"
                    "newgrid 1 0.1 same.rgn\n"
                    "newgrid 3 0.5 coarse.rgn 1 57.5 19.5 1\n")
                    .ok)
        << lastError();
    Workspace back;
    loadRegion(back, dir.file("same.rgn"), msg);
    const Model &m = ws.model, &r = back.model;
    ASSERT_EQ(r.iEnd, m.iEnd);
    ASSERT_EQ(r.jEnd, m.jEnd);
    ASSERT_EQ(r.nLayers, m.nLayers);
    for (int k = 0; k <= m.nLayers; ++k)
        EXPECT_EQ(r.LayerDepth[std::size_t(k)], m.LayerDepth[std::size_t(k)]);
    for (int i = 1; i <= m.iEnd; ++i)
        for (int j = 1; j <= m.jEnd; ++j) {
            ASSERT_EQ(r.Depth(i, j), m.Depth(i, j)) << i << " " << j;
            ASSERT_EQ(r.LayerCount(i, j), m.LayerCount(i, j)) << i << " " << j;
        }
    loadRegion(back, dir.file("coarse.rgn"), msg);
    EXPECT_EQ(back.model.iEnd, 43); // round(127 / 3) + 1
    EXPECT_DOUBLE_EQ(back.model.CellSize, 3 * m.CellSize);
    EXPECT_DOUBLE_EQ(back.model.minDel, 0.5);
}

TEST_F(AnalysisScriptTest, BadArgumentsStopTheScriptAndWriteNothing) {
    ASSERT_TRUE(run(std::string("region tiny.rgn\n") + FillSlots).ok);
    struct Case {
        std::string line, says;
    } cases[] = {
        {"calc 20 10", "The upper horizontal surface (20 m) must lie above the lower one (10 m)"},
        {"calc 10 10", "must lie above the lower one"},
        {"calc - - 2 5 1", "The range of Three is inverted: 5 lies above 1"},
        {"calc - - 3 1 5", "is neither field 1 or 2 nor \"coef\""},
        {"calc - - 1 1", "a range needs FIELD LOW HIGH"},
        {"calc - - coef x 1", "'x' is not a valid"},
        {"supersede 1 x + 1 2 R 0", "'x' is not a valid"},
        {"supersede 1 1 % 1 2 R 0", "is no operation"},
        {"supersede 4 1 + 1 2 R 0", "is no operand"},
        {"supersede 1 1 + 1 2 \" \" 0", "You have to set result's name"},
        {"supersede 1 1 + 1 2 R 3", "is no slot"},
        {"newgrid 20 0.5 big.rgn", "larger than the area"},
        {"newgrid 1 0.5 lake.rgn 1 55.2 14.5", "lies on land in the new grid"},
        {"newgrid 1 0.5 lake.rgn 1 70 14.5", "lies outside the new grid"},
        {"newgrid 1 0.5 missing/x.rgn", "missing"},
    };
    for (const auto& c : cases) {
        msg.log.clear();
        ScriptResult r = run(c.line + "\n");
        EXPECT_FALSE(r.ok) << c.line;
        EXPECT_NE(lastError().find(c.says), std::string::npos) << c.line << " -> " << lastError();
    }
    for (const char* f : {"big.rgn", "lake.rgn"})
        EXPECT_FALSE(fs::exists(dir.file(f))) << f;

    // A slot without data cannot be an operand.
    ws.model.Temperature.presence() = NoDataMarker;
    EXPECT_FALSE(run("supersede 1 1 + 1 2 R 0\n").ok);
    EXPECT_NE(lastError().find("holds no data"), std::string::npos) << lastError();
}

// Runs GMT in `dir` (where it keeps its history file); its standard output, or a failure of
// the test when it did not run cleanly.
std::string gmt(const std::string& dir, const QStringList& args) {
    QProcess p;
    p.setWorkingDirectory(QString::fromStdString(dir));
    p.start("gmt", args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << "gmt " << args.join(' ').toStdString()
                      << " failed: " << p.readAllStandardError().toStdString()
                      << " (scripts/bootstrap installs Debian's gmt)";
        return {};
    }
    return p.readAllStandardOutput().toStdString();
}

// The thickness of the first layer (0 .. 5 m) of the Baltic is kept in the level slot by
// "calc", drawn and saved for Surfer. GMT converts that grid to metres: each node's value
// times the cosine of its latitude over the grid's fixed cos 60 deg of longitude, the nodes
// made cells of 9260 m; grdvolume then integrates it.
TEST_F(AnalysisScriptTest, LayerVolumeAgreesWithGmtGrdvolume) {
    ASSERT_TRUE(run(std::string("region bs9260.rgn\n") + FillSlots + "calc 0 5\n").ok)
        << lastError();
    const double ours = volume(0) * 1e9; // m^3
    logic.FieldItemClick(fLevel);
    ASSERT_TRUE(run("render fastcolour 640 720 thickness.png\nsurfer thickness.csv\n").ok)
        << lastError();
    const FieldView& v = *view.activeDrawing();
    ASSERT_EQ(v.CurPage.Field, fLevel);
    const QString grd = QString::fromStdString(dir.file("thickness.grd"));
    const QString clipped = QString::fromStdString(dir.file("clipped.nc"));
    const QString metres = QString::fromStdString(dir.file("metres.nc"));
    const std::string folder = dir.path().string();
    const double cell = ws.model.CellSize;
    const QString width = QString::number(ws.model.iEnd * cell, 'f', 1);
    const QString height = QString::number(ws.model.jEnd * cell, 'f', 1);
    // Cells without value hold twice the top of the drawing's range.
    gmt(folder, {"grdclip", grd + "=gd", "-Sa" + QString::number(1.5 * v.CurPage.zE) + "/NaN",
                 "-G" + clipped});
    gmt(folder, {"grdmath", clipped, "Y", "COSD", "MUL", "0.5", "DIV", "=", metres});
    gmt(folder, {"grdedit", metres, "-T"});
    gmt(folder, {"grdedit", metres, "-R0/" + width + "/0/" + height});
    std::istringstream out(gmt(folder, {"grdvolume", metres}));
    double contour = -1, area = 0, theirs = 0;
    out >> contour >> area >> theirs;
    ASSERT_GT(theirs, 0) << out.str();
    EXPECT_NEAR(theirs / ours, 1.0, 1e-3) << "GMT " << theirs << ", Quorlen " << ours;
}

} // namespace
} // namespace quorlen
