/*
 * Checks SaveSurfer's three outputs for a drawn field page. The ASCII grid has a DSAA header,
 * longitude and latitude extents, a value range, and rows running from south to north. The
 * blanking file holds one closed rectangle per land cell, and the CSV lists cell centres at the
 * given path. SmallPage draws a 3 x 2 page for exact text comparison, run feeds a zoomed page to
 * GDAL's command-line tools, and unwritable targets must leave no file behind.
 */
#include "display/SurferExport.h"

#include "core/Coordinates.h"
#include "core/FileError.h"
#include "core/Format.h"
#include "display/DrawCommands.h"
#include "display/FieldView.h"
#include "tests/display/DisplayTestSupport.h"
#include "tests/support/TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>

using namespace quorlen;
namespace fs = std::filesystem;

namespace {

// 3 x 2 cells at 54.5 N, 12 E with 1 km cells; (3, 1) is land. Temperature i + j / 10.
struct SmallPage {
    // Members initialise in declaration order, so the workspace and progress object exist before
    // the view that is built on them.
    std::unique_ptr<Workspace> ws =
        test::makeWorkspace(3, 2, 1, [](int i, int j) { return i == 3 && j == 1 ? 0.0 : 10.0; });
    NoProgress np;
    FieldView v{*ws, np};
    test::TempDir dir;

    SmallPage() {
        ws->model.LatOrigin = 54.5;
        ws->model.LonOrigin = 12;
        test::fillField(*ws, fTemperature, [](int i, int j, int) { return i + j / 10.0; });
        v.setPaintBoxSize(200, 150);
        v.InitChild();
        runDrawCommand(v, *findDrawCommand("fastcolour"));
    }
    std::string lonLat(double x, double y) const {
        auto [lat, lon] = latLonOf(ws->model, ws->projection, x, y);
        return fmtWD(lon, 3, 4) + "," + fmtWD(lat, 3, 4);
    }
};

// Runs a shell command with standard error merged into the output and expects exit status 0; a
// failed popen reads nothing and reports -1.
std::string run(const std::string& command) {
    std::string out;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    char buf[4096];
    for (std::size_t n; p && (n = fread(buf, 1, sizeof buf, p)) > 0;)
        out.append(buf, n);
    EXPECT_EQ(p ? pclose(p) : -1, 0) << command << "\n" << out;
    return out;
}

} // namespace

TEST(SurferExport, GridBlankingAndListOfASmallPage) {
    SmallPage s;
    // Given page.csv, SaveSurfer also writes page.grd and page.bln beside it.
    SaveSurfer(s.v, s.dir.file("page.csv"));
    auto [latB, lonB] = latLonOf(s.ws->model, s.ws->projection, 1, 1);
    auto [latE, lonE] = latLonOf(s.ws->model, s.ws->projection, 3, 2);
    // The z range is 1.1 to 3.2, and the land cell (3, 1) is written as 6.40, twice the top of
    // that range.
    EXPECT_EQ(test::readFile(s.dir.file("page.grd")),
              "DSAA\r\n   3   2\r\n" + fmtWD(lonB, 3, 4) + " " + fmtWD(lonE, 3, 4) + "\r\n" +
                  fmtWD(latB, 3, 4) + " " + fmtWD(latE, 3, 4) + "\r\n" +
                  "1.1000 3.2000\r\n"
                  " 1.10 2.10 6.40\r\n"
                  " 1.20 2.20 3.20\r\n");
    // The land cell: one closed rectangle from its south-west to its north-east corner.
    auto [latSW, lonSW] = latLonOf(s.ws->model, s.ws->projection, 2.5, 0.5);
    auto [latNE, lonNE] = latLonOf(s.ws->model, s.ws->projection, 3.5, 1.5);
    auto corner = [](double lon, double lat) {
        return fmtWD(lon, 3, 4) + "," + fmtWD(lat, 3, 4) + "\r\n";
    };
    // The header 5,1 precedes five corners: south-west, north-west, north-east, south-east, and
    // the first again.
    EXPECT_EQ(test::readFile(s.dir.file("page.bln")),
              "5,1\r\n" + corner(lonSW, latSW) + corner(lonSW, latNE) + corner(lonNE, latNE) +
                  corner(lonNE, latSW) + corner(lonSW, latSW));
    // The CSV lists every cell row by row, with land written as 0.0000.
    EXPECT_EQ(test::readFile(s.dir.file("page.csv")),
              s.lonLat(1, 1) + ",1.1000\r\n" + s.lonLat(2, 1) + ",2.1000\r\n" + s.lonLat(3, 1) +
                  ",0.0000\r\n" + s.lonLat(1, 2) + ",1.2000\r\n" + s.lonLat(2, 2) + ",2.2000\r\n" +
                  s.lonLat(3, 2) + ",3.2000\r\n");
}

TEST(SurferExport, GdalReadsSizeExtentAndValues) {
    // A zoomed page of a larger region: columns 3..12, rows 2..8, land in column 5.
    auto ws = test::makeWorkspace(14, 10, 1, [](int i, int) { return i == 5 ? 0.0 : 10.0; });
    ws->model.LatOrigin = 54.5;
    ws->model.LonOrigin = 12;
    test::fillField(*ws, fTemperature, [](int i, int j, int) { return i * 0.5 + j * 0.25; });
    NoProgress np;
    FieldView v(*ws, np);
    v.setPaintBoxSize(300, 200);
    v.InitChild();
    v.ReqPage.xB = 3;
    v.ReqPage.xE = 12;
    v.ReqPage.yB = 2;
    v.ReqPage.yE = 8;
    runDrawCommand(v, *findDrawCommand("fastcolour"));
    test::TempDir dir;
    SaveSurfer(v, dir.file("zoom.csv"));
    const std::string grd = dir.file("zoom.grd");

    std::istringstream info(run("gdalinfo '" + grd + "'"));
    std::string text = info.str();
    EXPECT_NE(text.find("Driver: GSAG/Golden Software ASCII Grid"), std::string::npos) << text;
    // Columns 3 to 12 and rows 2 to 8 give 10 by 7 cells.
    EXPECT_NE(text.find("Size is 10, 7"), std::string::npos) << text;
    // Cell centres of the first and last column and row, as the header gives them.
    auto [latB, lonB] = latLonOf(ws->model, ws->projection, 3, 2);
    auto [latE, lonE] = latLonOf(ws->model, ws->projection, 12, 8);
    const double dx = (lonE - lonB) / 9, dy = (latE - latB) / 6;
    const std::string origin = "Origin = (" + fmtWD(lonB - dx / 2, 1, 6);
    // The header holds cell centres, so GDAL's origin lies half a cell west of lonB; the last two
    // characters are dropped to allow for rounding.
    EXPECT_NE(text.find(origin.substr(0, origin.size() - 2)), std::string::npos) << origin << "\n"
                                                                                 << text;

    // Values row by row (GDAL lists the northern row first); land is twice the range top.
    std::istringstream xyz(run("gdal_translate -q -of XYZ '" + grd + "' /vsistdout/"));
    const double blank = 2 * v.CurPage.zE;
    int count = 0;
    for (double x, y, z; xyz >> x >> y >> z; ++count) {
        // GDAL lists northern rows first, so count 0 is (3, 8) and count 10 is (3, 7).
        const int col = 3 + count % 10, row = 8 - count / 10;
        const double want = col == 5 ? blank : col * 0.5 + row * 0.25;
        EXPECT_NEAR(z, want, 0.006) << col << "," << row;
        EXPECT_NEAR(x, lonB + (col - 3) * dx, 1e-3);
        EXPECT_NEAR(y, latB + (row - 2) * dy, 1e-3);
    }
    EXPECT_EQ(count, 70);
}

TEST(SurferExport, UnwritableTargetLeavesNoFiles) {
    SmallPage s;
    EXPECT_THROW(SaveSurfer(s.v, s.dir.file("missing/page.csv")), FileError);
    // The grid cannot replace a folder of its name: none of the three files appears.
    fs::create_directory(s.dir.file("page.grd"));
    EXPECT_THROW(SaveSurfer(s.v, s.dir.file("page.csv")), FileError);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(s.dir.path()))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"page.grd"});
}
