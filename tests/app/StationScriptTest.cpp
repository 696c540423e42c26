// The "build" script command over the bundled demo stations, headless: a script that loads
// another region or field file and builds again works on the new grid, and a build keeps
// the field and layer chosen before it.
#include "app/ScriptRunner.h"
#include "stations/StationSession.h"
#include "tests/app/FakeMainView.h"
#include "tests/support/TestSupport.h"

#include <QImage>
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace quorlen {
namespace {

namespace fs = std::filesystem;

const char* Build =
    "build 53.8 66 9.3 30.6 1985-05-01 2004-09-30 TEMP SALIN 0 1 100000 30000 50 20 20000\n";

// A shell whose program folder checks the bundled station file as a local database.
struct BuildShell : test::ScriptedShell {
    explicit BuildShell(const test::ProgramFolder& dir) {
        test::writeFile(dir.file("quorlen.servers"),
                        "5,FF8C00,true," + test::bundledData("stations.sqlite") + ",,\r\n");
        logic.loadSettings(dir.exe);
        logic.FormCreate(dir.exe);
        logic.setScriptCommands(programScriptCommands());
        ws.StartupDir = dir.dir.path().string();
    }
    bool run(const test::ProgramFolder& dir, const std::string& text) {
        test::writeFile(dir.file("run.qs"), text);
        const bool ok = logic.runScriptFile(dir.file("run.qs"));
        for (const auto& m : msg.log)
            if (m.kind == "error") ADD_FAILURE() << m.text;
        return ok;
    }
};

// A text field file of 12 x 16 cells whose rows run 21..36, 30 m deep everywhere, two layers.
std::string fieldFileOfRows21To36() {
    std::string s = "     0.0     1    12    21    36    2  1852.0  5512.0  1430.0 'T'  'S' \r\n"
                    "  10.00\r\n";
    for (int i = 1; i <= 12; ++i)
        for (int j = 21; j <= 36; ++j)
            s += std::to_string(i) + " " + std::to_string(j) + " 30.0\r\n";
    s += "13 37 0.9\r\n";
    for (int i = 1; i <= 12; ++i)
        for (int j = 21; j <= 36; ++j)
            s += std::to_string(i) + " " + std::to_string(j) + " 2 0.0\r\n5 7\r\n4 7.5\r\n";
    return s + "99999 99999 99999 99.9\r\n";
}

TEST(StationScript, ASecondRegionInOneRunIsBuiltOverItsOwnGrid) {
    test::ProgramFolder dir;
    fs::copy_file(test::bundledData("tiny.rgn"), dir.file("tiny.rgn"));
    fs::copy_file(test::bundledData("bs9260.rgn"), dir.file("bs9260.rgn"));
    // tiny.rgn sets minDel, which stays for the next region: both runs load it first.
    std::string alone;
    {
        BuildShell s(dir);
        ASSERT_TRUE(s.run(dir, "region tiny.rgn\nregion bs9260.rgn\n" + std::string(Build) +
                                   "save alone.fld T S\n"));
        alone = test::readFile(dir.file("alone.fld"));
    }
    BuildShell s(dir);
    // The layer and field chosen before a build are the ones after it.
    ASSERT_TRUE(s.run(dir, "region tiny.rgn\n" + std::string(Build) + "region bs9260.rgn\n"));
    EXPECT_FALSE(s.logic.IsDatabaseOpen); // the region load closed the session
    s.logic.LayerItemClick(3);
    ASSERT_TRUE(s.run(dir, std::string(Build) + "save second.fld T S\n"));
    EXPECT_EQ(s.ws.model.CurLayer, 3);
    EXPECT_EQ(s.ws.model.CurField, fDepth);
    EXPECT_EQ(s.logic.currentFieldCaption(true), "Depth");
    const MenuItem* t = itemWithTag(s.logic.fieldItems(), fTemperature);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->visible);
    EXPECT_EQ(t->caption, s.ws.model.fieldName(fTemperature));
    EXPECT_FALSE(itemWithTag(s.logic.fieldItems(), fTemperature)->checked);
    EXPECT_TRUE(itemWithTag(s.logic.layerItems(), 3)->checked);
    const std::string second = test::readFile(dir.file("second.fld"));
    EXPECT_TRUE(second == alone) << "the second build differs from the same build alone";
    EXPECT_GT(std::count(second.begin(), second.end(), '\n'), 20000); // the Baltic's cells
    EXPECT_TRUE(s.logic.IsDatabaseOpen);
}

TEST(StationScript, AFieldFileOverOtherRowsThenASmallRegionBuildsWithoutHarm) {
    test::ProgramFolder dir;
    fs::copy_file(test::bundledData("tiny.rgn"), dir.file("tiny.rgn"));
    test::writeFile(dir.file("rows.fld"), fieldFileOfRows21To36());
    BuildShell s(dir);
    ASSERT_TRUE(s.run(dir, "open rows.fld\n" + std::string(Build) + "region tiny.rgn\n" +
                               std::string(Build) + "save tiny.fld T S\n"));
    EXPECT_EQ(s.ws.model.jEnd, 10);
    EXPECT_TRUE(s.ws.model.holdsData(fTemperature));
    // The request area is tiny's grid, not the field file's rows.
    EXPECT_EQ(s.logic.stationSession().requestArea, (RequestArea{1, 12, 1, 10}));
}

TEST(StationScript, TsDiagramDrawsTheRequestedStations) {
    test::ProgramFolder dir;
    fs::copy_file(test::bundledData("bs9260.rgn"), dir.file("bs9260.rgn"));
    BuildShell s(dir);
    test::writeFile(dir.file("early.qs"), "region bs9260.rgn\ntsdiagram early.png 400 300\n");
    EXPECT_FALSE(s.logic.runScriptFile(dir.file("early.qs")));
    EXPECT_NE(s.msg.log.back().text.find("no stations are loaded"), std::string::npos);
    s.msg.log.clear();

    const std::string build = "build 53.8 66 9.3 30.6 1985-05-01 2004-09-30 \"\" \"\" 0 1 "
                              "100000 30000 50 20 20000\n";
    ASSERT_TRUE(s.run(dir, "region bs9260.rgn\n" + build +
                               "tsdiagram ts.png 400 300\n"
                               "tsdiagram ts.eps 400 300 54 56 14 20\n"));
    const QImage png(QString::fromStdString(dir.file("ts.png")));
    EXPECT_EQ(png.size(), QSize(400, 300));
    std::vector<std::string> drawn;
    for (const auto& m : s.msg.log)
        if (m.text.find("samples drawn into") != std::string::npos) drawn.push_back(m.text);
    ASSERT_EQ(drawn.size(), 2u);
    // The area keeps fewer samples than the whole request.
    EXPECT_LT(std::stol(drawn[1]), std::stol(drawn[0]));
    EXPECT_GT(std::stol(drawn[1]), 0);
    EXPECT_TRUE(fs::exists(dir.file("ts.eps")));

    test::writeFile(dir.file("none.qs"), "tsdiagram none.png 400 300 10 11 10 11\n");
    EXPECT_FALSE(s.logic.runScriptFile(dir.file("none.qs")));
    EXPECT_NE(s.msg.log.back().text.find("no sample has both temperature and salinity"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(dir.file("none.png")));
}

} // namespace
} // namespace quorlen
