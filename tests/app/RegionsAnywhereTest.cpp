// Seas of every quadrant and depth the whole way through a script: a region loaded, fields
// built from stations, drawn, cut by a section, exported, and saved in every file the
// program writes for a region, each read back to the same grid and values.
#include "app/ScriptRunner.h"
#include "app/StationMapContent.h"
#include "core/Coordinates.h"
#include "core/FileError.h"
#include "core/Format.h"
#include "core/RegionFile.h"
#include "core/SectionFiles.h"
#include "stations/StationBrowser.h"
#include "stations/StationSession.h"
#include "tests/app/FakeMainView.h"
#include "tests/support/TestSupport.h"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>

namespace quorlen {
namespace {

namespace fs = std::filesystem;

struct Sea {
    const char* name;
    const char* lat; // origin as written in the region file
    const char* lon;
    double deepest; // metres, in the region's south-east corner
};

constexpr int NI = 12, NJ = 10;

// 12 x 10 cells of 9260 m, land in the first column, deepening towards the south-east.
std::string regionText(const Sea& s) {
    std::string t = "12 10 5 9260 " + std::string(s.lat) + " " + s.lon + "\n10 100 1000 2500\n";
    for (int j = NJ; j >= 1; --j) {
        for (int i = 1; i <= NI; ++i)
            t += i == 1 ? " 0" : " " + fmtWD(s.deepest * (i + NJ - j) / (NI + NJ - 1), 1, 2);
        t += "\n";
    }
    return t;
}

class RegionsAnywhere : public ::testing::TestWithParam<Sea>, protected test::ScriptedShell {
  protected:
    RegionsAnywhere() {
        table = programScriptCommands();
        ws.settings.loadFile(dir.file("quorlen.ini"), dir.file("quorlen.servers"));
    }
    bool run(const std::string& text) {
        test::writeFile(dir.file("s.qs"), text);
        ScriptContext ctx{ws, msg, progress, logic};
        return runScript(dir.file("s.qs"), table, ctx, dir.path().string()).ok;
    }
    std::string lastError() const { return msg.log.empty() ? "" : msg.log.back().text; }

    // Stations at every third cell, sampled from the surface to the bottom.
    std::string stations() const {
        std::string t = "Cruise\tStation\tyyyy-mm-ddThh:mm:ss.sss\tLongitude [degrees_east]\t"
                        "Latitude [degrees_north]\tDepth [m]\tTemperature [degC]\tSalinity "
                        "[psu]\n";
        int n = 0;
        for (int i = 2; i <= NI; i += 3)
            for (int j = 1; j <= NJ; j += 3) {
                auto [lat, lon] = latLonOf(ws.model, ws.projection, i, j);
                ++n;
                const double bottom = ws.model.Depth(i, j);
                for (double z : {0.0, 5.0, 50.0, 500.0, 1500.0, 4000.0, 10000.0}) {
                    if (z > bottom) continue;
                    t += "C\tS" + std::to_string(n) + "\t2000-06-01T12:00\t" + fmtWD(lon, 1, 5) +
                         "\t" + fmtWD(lat, 1, 5) + "\t" + fmtWD(z, 1, 1) + "\t" +
                         fmtWD(12 - z / 1000 + i / 10.0, 1, 2) + "\t" + fmtWD(35 - j / 10.0, 1, 2) +
                         "\n";
                }
            }
        return t;
    }

    test::TempDir dir;
    ScriptCommands table;
};

// A new grid keeps only the layers above its deepest point: `sameLayers` false skips them.
void expectSameGrid(const Model& a, const Model& b, bool sameLayers = true) {
    EXPECT_EQ(a.iEnd, b.iEnd);
    EXPECT_EQ(a.jEnd, b.jEnd);
    EXPECT_NEAR(a.LatOrigin, b.LatOrigin, 1e-4);
    EXPECT_NEAR(a.LonOrigin, b.LonOrigin, 1e-4);
    if (sameLayers) {
        EXPECT_EQ(a.nLayers, b.nLayers);
    }
    for (int k = 1; sameLayers && k < a.nLayers; ++k)
        EXPECT_FLOAT_EQ(a.LayerDepth[std::size_t(k)], b.LayerDepth[std::size_t(k)]);
    for (int i = 1; i <= NI; ++i)
        for (int j = 1; j <= NJ; ++j)
            EXPECT_NEAR(a.Depth(i, j), b.Depth(i, j), 0.005) << i << "," << j;
}

void expectSameFields(const Model& a, const Model& b) {
    for (int i = 1; i <= NI; ++i)
        for (int j = 1; j <= NJ; ++j)
            for (int k = 1; k <= a.LayerCount(i, j); ++k) {
                EXPECT_NEAR(a.Temperature(i, j, k), b.Temperature(i, j, k), 0.0051);
                EXPECT_NEAR(a.Salinity(i, j, k), b.Salinity(i, j, k), 0.0051);
            }
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

// The numbers of a line of blank- or comma-separated numbers; none when one is not a number.
std::optional<std::vector<double>> numbers(std::string line) {
    for (char& c : line)
        if (c == ',' || c == '\r') c = ' ';
    std::vector<double> v;
    std::istringstream in(line);
    for (std::string t; in >> t;) {
        auto x = parseReal(t);
        if (!x) return std::nullopt;
        v.push_back(*x);
    }
    return v;
}

TEST_P(RegionsAnywhere, BuildDrawSectionSaveAndReadBack) {
    const Sea& sea = GetParam();
    test::writeFile(dir.file("sea.rgn"), regionText(sea));
    ASSERT_TRUE(run("region sea.rgn\n")) << lastError();
    const Model region = ws.model;
    test::writeFile(dir.file("stations.txt"), stations());
    auto [latB, lonB] = latLonOf(ws.model, ws.projection, 1, 1);
    auto [latE, lonE] = latLonOf(ws.model, ws.projection, NI, NJ);
    const std::string area = fmtWD(latB - 1, 1, 4) + " " + fmtWD(latE + 1, 1, 4) + " " +
                             fmtWD(lonB - 1, 1, 4) + " " + fmtWD(lonE + 1, 1, 4);

    // A section between two vertices placed by their latitude and longitude.
    writeCSFile(dir.file("cut.cs"), {vertexAt(ws, 2, 2), vertexAt(ws, NI, NJ - 1)});
    ASSERT_TRUE(run("odv stations.txt 7\n"
                    "build " +
                    area +
                    " 2000-01-01 2000-12-31 TEMP SALIN 0 1 300000 300000 20000 "
                    "20000 20000\n"
                    "draw 1 1 0 20 2 240 200 1 t.png\n"
                    "section cut.cs 300 200 cut.png\n"
                    "surfer s.csv\n"
                    "save out.fld Temperature Salinity\n"
                    "savemodel model.fld\n"
                    "newgrid 1 0.5 new.rgn\n"))
        << lastError();
    ASSERT_TRUE(ws.model.holdsData(fTemperature));
    ASSERT_TRUE(ws.model.holdsData(fSalinity));
    EXPECT_GT(ws.model.Temperature(NI, NJ, 1), 0);
    const Model built = ws.model;

    // The station map places every station the build loaded on the region's grid.
    StationSession& session = *logic.openStationSession();
    const auto markers =
        stationMarkers(ws, session.MapPage, mapStations(session.store()), session.accounts);
    EXPECT_EQ(markers.size(), std::size_t(16));
    for (const MapMarker& m : markers) {
        EXPECT_NEAR(m.x, std::round(m.x), 1e-3); // positions stored with five decimals
        EXPECT_TRUE(m.x >= 2 && m.x <= NI && m.y >= 1 && m.y <= NJ) << m.x << " " << m.y;
    }
    for (const char* f : {"t.png", "cut.png"})
        EXPECT_GT(fs::file_size(dir.file(f)), 100u) << f;

    ASSERT_TRUE(run("open out.fld\n")) << lastError();
    expectSameGrid(ws.model, region);
    expectSameFields(ws.model, built);
    ASSERT_TRUE(run("open model.fld\n")) << lastError();
    EXPECT_TRUE(ws.model.isModelResult);
    expectSameGrid(ws.model, region);
    expectSameFields(ws.model, built);
    ASSERT_TRUE(run("region new.rgn\n")) << lastError();
    expectSameGrid(ws.model, region, false);

    // Surfer: a header of two sizes, then rows of NI values, and a list of three numbers
    // per cell, each position inside the region.
    const auto grd = lines(test::readFile(dir.file("s.grd")));
    ASSERT_EQ(grd.size(), std::size_t(5 + NJ));
    EXPECT_EQ(numbers(grd[1]), (std::vector<double>{NI, NJ}));
    for (std::size_t r = 2; r < grd.size(); ++r)
        EXPECT_EQ(numbers(grd[r]).value_or(std::vector<double>{}).size(), r < 5 ? 2u : NI)
            << grd[r];
    const auto list = lines(test::readFile(dir.file("s.csv")));
    ASSERT_EQ(list.size(), std::size_t(NI * NJ));
    for (const std::string& l : list) {
        auto v = numbers(l);
        ASSERT_TRUE(v && v->size() == 3u) << l;
        EXPECT_TRUE((*v)[0] > lonB - 0.1 && (*v)[0] < lonE + 0.1) << l;
        EXPECT_TRUE((*v)[1] > latB - 0.1 && (*v)[1] < latE + 0.1) << l;
    }

    // Section vertices and river points keep their positions.
    const auto cut = readCSFile(dir.file("cut.cs"), ws);
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_NEAR(cut[1].x, NI, 1e-2);
    EXPECT_NEAR(cut[1].y, NJ - 1, 1e-2);
    const CSVertex east = vertexAt(ws, NI, 3);
    writeRiverFile(dir.file("r.rvr"), {{1, NI, 3, east.lat, east.lon, 270}});
    const auto rivers = readRiverFile(dir.file("r.rvr"), ws);
    ASSERT_EQ(rivers.points.size(), 1u);
    EXPECT_EQ(rivers.points[0].i, NI);
    EXPECT_EQ(rivers.points[0].j, 3);
}

INSTANTIATE_TEST_SUITE_P(EveryQuadrant, RegionsAnywhere,
                         ::testing::Values(Sea{"NorthEastShallow", "5430", "1200", 90},
                                           Sea{"WestOfGreenwich", "5200", "-2000", 400},
                                           Sea{"SouthOfTheEquator", "-3512", "1830", 300},
                                           Sea{"DeepNorwegianSea", "6600", "0200", 3600},
                                           Sea{"Trench", "-4000", "-17030", 11000},
                                           Sea{"HighArctic", "7830", "1000", 2500},
                                           // Written east of 180; its stations are kept west.
                                           Sea{"EastOf180", "-2000", "19000", 4000}),
                         [](const auto& info) { return std::string(info.param.name); });

// A grid whose columns reach across the 180° meridian is refused with a message saying so.
TEST(RegionsAcross180, AreRefusedAtLoad) {
    test::TempDir dir;
    Workspace ws;
    test::ScriptedMessages msg;
    const std::string path = dir.file("across.rgn");
    test::writeFile(path, "3 1 1 100000 6000 17930\n5 5 5\n");
    try {
        loadRegion(ws, path, msg);
        ADD_FAILURE() << "loaded";
    } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find("across the 180\u00B0 meridian"), std::string::npos)
            << e.what();
    }
    EXPECT_FALSE(ws.model.RegionLoaded);
    // A region on either side of it loads.
    test::writeFile(path, "3 1 1 100000 6000 17500\n5 5 5\n");
    loadRegion(ws, path, msg);
    EXPECT_TRUE(ws.model.RegionLoaded);
}

} // namespace
} // namespace quorlen
