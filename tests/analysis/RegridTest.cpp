// Gridded sources from other tools laid onto a region: a field linear in longitude, latitude
// and depth comes out exact from coarser, finer, rotated and sigma-level sources; land never leaks
// into the sea; depth beyond the source's bottom stays empty; files that cannot be used are refused
// and leave the fields as they were.
#include "analysis/Regrid.h"

#include "analysis/ImportGriddedLogic.h"
#include "core/Coordinates.h"
#include "tests/analysis/GridFixture.h"
#include "tests/support/GriddedSourceFile.h"

#include <cmath>
#include <gtest/gtest.h>

namespace quorlen {
namespace {

using test::regular;
using test::Source;

// 12 x 10 cells of 1852 m (a minute of latitude) from 54 N 12 E, layers 0-10-20-bottom, 40 m
// deep; the western column is land.
void makeRegion(Workspace& ws) {
    test::makeGrid(ws.model, 12, 10, 1852, {10, 20}, [](int i, int) { return i == 1 ? 0 : 40; });
    ws.model.LatOrigin = 54;
    ws.model.LonOrigin = 12;
    ws.model.setDefaultFieldNames();
}

double middle(const Model& m, int i, int j, int k) {
    const int n = m.LayerCount(i, j);
    const double bottom = k < n ? m.LayerDepth[std::size_t(k)] : m.Depth(i, j);
    return (m.LayerDepth[std::size_t(k - 1)] + bottom) / 2;
}

double linear(double z, double lat, double lon) {
    return 3 * lon - 2 * lat + 0.05 * z + 100;
}

TEST(Regrid, ALinearFieldComesOutExactFromCoarserFinerRotatedAndSigmaSources) {
    test::TempDir dir;
    Workspace ws;
    makeRegion(ws);
    const double c = std::cos(0.5), s = std::sin(0.5);
    struct Case {
        const char* name;
        Source src;
    } given[] = {
        // Three region cells per source cell, in kelvin.
        {"coarser",
         {7,
          7,
          1,
          regular(53.97, 11.95, 0.05, 0.08),
          false,
          {0, 7, 18, 45},
          true,
          "m",
          "down",
          "K",
          "Sea water potential temperature",
          [](std::size_t, double z, double la, double lo) { return linear(z, la, lo) + 273.15; },
          {}}},
        // Four source points per region cell, depths as heights (positive up) in centimetres.
        {"finer",
         {70,
          50,
          1,
          regular(53.98, 11.98, 0.005, 0.008),
          false,
          {0, -700, -1800, -4500},
          true,
          "cm",
          "up",
          "degC",
          "Temperature",
          [](std::size_t, double z, double la, double lo) { return linear(-z / 100, la, lo); },
          {}}},
        // Turned by half a radian about 54.08 N 12.1 E, with 2D coordinates.
        {"rotated",
         {30,
          30,
          2,
          [&](std::size_t x, std::size_t y) {
              const double u = (double(x) - 15) * 0.02, v = (double(y) - 15) * 0.016;
              return std::pair{54.08 + s * u + c * v, 12.1 + c * u - s * v};
          },
          true,
          {0, 7, 18, 45},
          true,
          "m",
          "down",
          "degC",
          "Temperature",
          [](std::size_t t, double z, double la, double lo) {
              return linear(z, la, lo) + 10 * double(t);
          },
          {}}},
    };
    // Sigma levels over a sea 40 to 70 m deep: the depths of the levels vary from point to
    // point.
    std::vector<Case> cases(std::begin(given), std::end(given));
    Source sigma = cases[1].src;
    sigma.depth = {0, -0.25, -0.6, -1};
    sigma.seaDepth = [](double la, double lo) { return 40 + 100 * (la - 54) + 50 * (lo - 12); };
    sigma.value = [](std::size_t, double z, double la, double lo) { return linear(z, la, lo); };
    cases.push_back({"sigma", sigma});
    // Longitudes counted on past 360, as models whose grid starts west of Greenwich count.
    Source past = cases[1].src;
    past.latLon = regular(53.98, 371.98, 0.005, 0.008);
    past.value = [](std::size_t, double z, double la, double lo) {
        return linear(-z / 100, la, lo - 360);
    };
    cases.push_back({"past 360", past});
    for (auto& cs : cases) {
        SCOPED_TRACE(cs.name);
        const std::string path = test::writeSource(dir, cs.name, cs.src);
        test::ScriptedMessages msg;
        ASSERT_TRUE(layGriddedField(ws, {path, "temp", fTemperature, cs.src.steps - 1}, msg))
            << (msg.log.empty() ? "" : msg.log.back().text);
        EXPECT_TRUE(msg.log.empty()) << msg.log.front().text;
        const Model& m = ws.model;
        for (int i = 2; i <= m.iEnd; ++i)
            for (int j = 1; j <= m.jEnd; ++j) {
                const auto [la, lo] = latLonOf(m, ws.projection, i, j);
                for (int k = 1; k <= m.LayerCount(i, j); ++k) {
                    const double want =
                        linear(middle(m, i, j, k), la, lo) + 10 * double(cs.src.steps - 1);
                    ASSERT_NEAR(m.Temperature(i, j, k), want, 2e-4) << i << " " << j << " " << k;
                }
            }
        EXPECT_TRUE(m.holdsData(fTemperature));
    }
    EXPECT_EQ(ws.model.fieldName(fTemperature), "Temperature (degC)");
    // Kelvin became degrees Celsius under the variable's long name.
    Source k = cases[0].src;
    test::ScriptedMessages msg;
    ASSERT_TRUE(layGriddedField(ws, {test::writeSource(dir, "k", k), "temp", fSubstance, 0}, msg));
    EXPECT_EQ(ws.model.fieldName(fSubstance), "Sea water potential temperature (degC)");
    EXPECT_NEAR(ws.model.Substance(5, 5, 1), ws.model.Temperature(5, 5, 1), 2e-4); // both exact
}

TEST(Regrid, LandNeverLeaksAndDepthBeyondTheBottomStaysEmpty) {
    test::TempDir dir;
    Workspace ws;
    makeRegion(ws);
    // Source points a tenth of a degree apart (about six region cells); the point x holds
    // 10 + x in the water. Land: the column x = 2, and x = 3 north of 54.0 below 10 m.
    Source src;
    src.nx = 6;
    src.ny = 4;
    src.latLon = regular(53.95, 11.9, 0.1, 0.1);
    src.value = [](std::size_t, double z, double la, double lo) {
        const long x = std::lround((lo - 11.9) / 0.1), y = std::lround((la - 53.95) / 0.1);
        if (x == 2 || (x == 3 && y >= 1 && z > 10)) return double(NAN);
        return 10.0 + double(x);
    };
    test::ScriptedMessages msg;
    ASSERT_TRUE(
        layGriddedField(ws, {test::writeSource(dir, "land", src), "temp", fTemperature, 0}, msg));
    const Model& m = ws.model;
    const Projection& p = ws.projection;
    int nearestTaken = 0;
    for (int i = 2; i <= m.iEnd; ++i)
        for (int j = 1; j <= m.jEnd; ++j) {
            const auto [la, lo] = latLonOf(m, p, i, j);
            const double x = (lo - 11.9) / 0.1;
            for (int k = 1; k <= m.LayerCount(i, j); ++k) {
                SCOPED_TRACE(testing::Message() << i << " " << j << " " << k);
                const float v = m.Temperature(i, j, k);
                // Only water values: the fill of land (1e20) never enters.
                EXPECT_TRUE(v >= 10 && v <= 15) << v;
                if (x < 2) {
                    EXPECT_FLOAT_EQ(v, 11); // bilinear over the water side only
                }
                if (x > 2 && x < 3 && k == 1) {
                    EXPECT_FLOAT_EQ(v, 13);
                }
                if (x > 2 && x < 3 && k == 3 && la > 54.05) {
                    // Four land points around: the nearest water point of the ring.
                    EXPECT_TRUE(v == 11 || v == 13 || v == 14) << v;
                    ++nearestTaken;
                }
            }
        }
    EXPECT_GT(nearestTaken, 0);

    // Water only at x = 0: cells between x = 1 and 2 take it (one source cell away), cells
    // further east stay empty.
    Source far = src;
    far.value = [](std::size_t, double, double, double lo) {
        return lo < 11.95 ? 10.0 : double(NAN);
    };
    ASSERT_TRUE(
        layGriddedField(ws, {test::writeSource(dir, "far", far), "temp", fTemperature, 0}, msg));
    EXPECT_FLOAT_EQ(m.Temperature(3, 5, 1), 10);            // x = 1.6
    EXPECT_FLOAT_EQ(m.Temperature(10, 5, 3), MissingValue); // x = 3.6

    // Levels 0 and 7 hold water, 18 and 45 not: layer middles 5 (linear between) ... 15
    // and 30 lie below the source's bottom.
    Source shallow = src;
    shallow.value = [](std::size_t, double z, double, double) {
        return z > 10 ? double(NAN) : 10 + z;
    };
    ASSERT_TRUE(layGriddedField(
        ws, {test::writeSource(dir, "shallow", shallow), "temp", fSalinity, 0}, msg));
    EXPECT_FLOAT_EQ(m.Salinity(5, 5, 1), 15);
    EXPECT_FLOAT_EQ(m.Salinity(5, 5, 2), MissingValue);
    EXPECT_FLOAT_EQ(m.Salinity(5, 5, 3), MissingValue);
    EXPECT_FALSE(m.cellValue(fSalinity, 5, 5, 2).has_value());
}

TEST(Regrid, UnusableFilesAreRefusedAndTheFieldsStayAsTheyWere) {
    test::TempDir dir;
    Workspace ws;
    makeRegion(ws);
    Source good;
    good.nx = good.ny = 8;
    good.latLon = regular(53.9, 11.9, 0.05, 0.08);
    good.value = [](std::size_t, double, double, double) { return 7.0; };
    test::ScriptedMessages msg;
    ASSERT_TRUE(
        layGriddedField(ws, {test::writeSource(dir, "good", good), "temp", fTemperature, 0}, msg));
    const std::string name = ws.model.fieldName(fTemperature);

    struct Case {
        const char* name;
        std::function<void(Source&)> spoil;
        std::size_t step;
        const char* says;
    } cases[] = {
        {"nodepth", [](Source& s) { s.withDepth = false; }, 0, "has no depth coordinate"},
        {"fathoms", [](Source& s) { s.depthUnits = "fathoms"; }, 0,
         "is in unknown units 'fathoms'"},
        {"lat", [](Source& s) { s.latLon = regular(85, 11.9, 1, 0.08); }, 0, "outside -90..90"},
        {"step", [](Source& s) { s.steps = 2; }, 2, "step 3 asked for, but temp holds 2 steps"},
        {"units", [](Source& s) { s.units = ""; }, 0, "has no units"},
        {"away", [](Source& s) { s.latLon = regular(40, -20, 0.05, 0.08); }, 0,
         "covers none of the region's 110 sea cells"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Source s = good;
        c.spoil(s);
        s.value = [](std::size_t, double, double, double) { return 99.0; };
        msg.log.clear();
        EXPECT_FALSE(layGriddedField(
            ws, {test::writeSource(dir, c.name, s), "temp", fTemperature, c.step}, msg));
        ASSERT_EQ(msg.log.size(), 1u);
        EXPECT_EQ(msg.log[0].kind, "error");
        EXPECT_NE(msg.log[0].text.find(c.says), std::string::npos) << msg.log[0].text;
        EXPECT_EQ(ws.model.fieldName(fTemperature), name);
        EXPECT_FLOAT_EQ(ws.model.Temperature(5, 5, 1), 7);
    }
    msg.log.clear();
    EXPECT_FALSE(layGriddedField(ws, {dir.file("good.nc"), "salt", fTemperature, 0}, msg));
    EXPECT_TRUE(msg.log.at(0).text.find("has no variable salt") != std::string::npos);

    // A source reaching over the eastern half only: the rest stays empty, and the message
    // says how much is covered.
    Source half = good;
    half.latLon = regular(53.9, 12.14, 0.05, 0.08);
    msg.log.clear();
    ASSERT_TRUE(
        layGriddedField(ws, {test::writeSource(dir, "half", half), "temp", fTemperature, 0}, msg));
    ASSERT_EQ(msg.log.size(), 1u);
    EXPECT_EQ(msg.log[0].kind, "warning");
    EXPECT_NE(msg.log[0].text.find("of the region's 110 sea cells"), std::string::npos)
        << msg.log[0].text;
    EXPECT_FLOAT_EQ(ws.model.Temperature(12, 5, 1), 7);
    EXPECT_FLOAT_EQ(ws.model.Temperature(2, 5, 1), MissingValue);
}

TEST(ImportGriddedLogic, OffersTheVariablesAndLaysTheChosenOneIntoTheChosenSlot) {
    test::TempDir dir;
    Workspace ws;
    makeRegion(ws);
    Source src;
    src.nx = src.ny = 8;
    src.steps = 3;
    src.latLon = regular(53.9, 11.9, 0.05, 0.08);
    src.units = "psu";
    src.longName = "Salinity";
    src.value = [](std::size_t t, double, double, double) { return 7.0 + double(t); };
    ImportGriddedLogic logic;
    test::ScriptedMessages msg;
    ASSERT_TRUE(logic.open(test::writeSource(dir, "so", src), ws.model, msg));
    EXPECT_EQ(logic.form.variables, std::vector<std::string>{"temp: Salinity (psu), 3 time steps"});
    EXPECT_EQ(logic.form.slotNames[0], "Slot 1 (Salinity)");
    EXPECT_EQ(logic.form.slotNames[2], "Slot 3 (Substance)");
    EXPECT_EQ(logic.form.slot, 0); // salinity goes where the program keeps it
    EXPECT_EQ(logic.form.steps, 3);

    logic.form.step = 4;
    EXPECT_FALSE(logic.ok(ws, msg));
    EXPECT_TRUE(msg.has("warning", "The time step must lie between 1 and 3"));
    EXPECT_FALSE(ws.model.holdsData(fSalinity));

    logic.form.step = 2;
    logic.form.slot = 2;
    ASSERT_TRUE(logic.ok(ws, msg));
    EXPECT_EQ(ws.model.fieldName(fSubstance), "Salinity (psu)");
    EXPECT_FLOAT_EQ(ws.model.Substance(5, 5, 2), 8);

    // A file with nothing over depth and the horizontal is refused before the dialog.
    Source flat = src;
    flat.withDepth = false;
    msg.log.clear();
    EXPECT_FALSE(logic.open(test::writeSource(dir, "flat", flat), ws.model, msg));
    EXPECT_TRUE(msg.has("error", dir.file("flat.nc") +
                                     ": holds no variable over depth, latitude and longitude"));
}

} // namespace
} // namespace quorlen
