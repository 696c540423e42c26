// Gridded sources from other tools laid onto a region: a field linear in longitude, latitude
// and depth comes out exact from coarser, finer and rotated sources; land never leaks into
// the sea; depth beyond the source's bottom stays empty; files that cannot be used are
// refused and leave the fields as they were.
#include "analysis/Regrid.h"

#include "core/Coordinates.h"
#include "tests/analysis/GridFixture.h"
#include "tests/support/TestSupport.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <netcdf.h>

namespace quorlen {
namespace {

// A source as another tool writes it: (time, depth, y, x) with 1D or 2D coordinates.
struct Source {
    std::size_t nx = 0, ny = 0, steps = 1;
    std::function<std::pair<double, double>(std::size_t x, std::size_t y)> latLon;
    bool twoD = false; // 2D latitude and longitude (a curvilinear grid)
    std::vector<double> depth{0, 7, 18, 45};
    bool withDepth = true;
    std::string depthUnits = "m", positive = "down";
    std::string units = "degC", longName = "Sea water temperature";
    // NaN: land (written as the fill value).
    std::function<double(std::size_t step, double z, double lat, double lon)> value;
};

void ok(int status) {
    ASSERT_EQ(status, NC_NOERR) << nc_strerror(status);
}

void text(int nc, int var, const char* name, const std::string& value) {
    if (!value.empty()) ok(nc_put_att_text(nc, var, name, value.size(), value.c_str()));
}

std::string write(const test::TempDir& dir, const std::string& name, const Source& s) {
    const std::string path = dir.file(name + ".nc");
    int nc = 0, dt = 0, dz = 0, dy = 0, dx = 0, vt = 0, vz = 0, vlat = 0, vlon = 0, v = 0;
    ok(nc_create(path.c_str(), NC_NETCDF4 | NC_CLOBBER, &nc));
    ok(nc_def_dim(nc, "time", s.steps, &dt));
    if (s.withDepth) ok(nc_def_dim(nc, "depth", s.depth.size(), &dz));
    ok(nc_def_dim(nc, "y", s.ny, &dy));
    ok(nc_def_dim(nc, "x", s.nx, &dx));
    ok(nc_def_var(nc, "time", NC_DOUBLE, 1, &dt, &vt));
    text(nc, vt, "units", "hours since 2000-01-01 00:00:00");
    if (s.withDepth) {
        ok(nc_def_var(nc, "depth", NC_DOUBLE, 1, &dz, &vz));
        text(nc, vz, "standard_name", "depth");
        text(nc, vz, "units", s.depthUnits);
        text(nc, vz, "positive", s.positive);
    }
    const int yx[] = {dy, dx};
    ok(nc_def_var(nc, s.twoD ? "nav_lat" : "y", NC_DOUBLE, s.twoD ? 2 : 1, s.twoD ? yx : &dy,
                  &vlat));
    ok(nc_def_var(nc, s.twoD ? "nav_lon" : "x", NC_DOUBLE, s.twoD ? 2 : 1, s.twoD ? yx : &dx,
                  &vlon));
    text(nc, vlat, "standard_name", "latitude");
    text(nc, vlon, "units", "degrees_east");
    std::vector<int> dims{dt};
    if (s.withDepth) dims.push_back(dz);
    dims.insert(dims.end(), {dy, dx});
    ok(nc_def_var(nc, "temp", NC_FLOAT, int(dims.size()), dims.data(), &v));
    text(nc, v, "units", s.units);
    text(nc, v, "long_name", s.longName);
    const float fill = 1e20f;
    ok(nc_put_att_float(nc, v, "_FillValue", NC_FLOAT, 1, &fill));
    ok(nc_enddef(nc));

    std::vector<double> lat, lon;
    for (std::size_t y = 0; y < s.ny; ++y)
        for (std::size_t x = 0; x < s.nx; ++x) {
            const auto [la, lo] = s.latLon(x, y);
            lat.push_back(la);
            lon.push_back(lo);
        }
    if (s.twoD) {
        ok(nc_put_var_double(nc, vlat, lat.data()));
        ok(nc_put_var_double(nc, vlon, lon.data()));
    } else {
        std::vector<double> la, lo;
        for (std::size_t y = 0; y < s.ny; ++y)
            la.push_back(lat[y * s.nx]);
        for (std::size_t x = 0; x < s.nx; ++x)
            lo.push_back(lon[x]);
        ok(nc_put_var_double(nc, vlat, la.data()));
        ok(nc_put_var_double(nc, vlon, lo.data()));
    }
    if (s.withDepth) ok(nc_put_var_double(nc, vz, s.depth.data()));
    std::vector<float> values;
    const std::vector<double> levels = s.withDepth ? s.depth : std::vector<double>{0};
    for (std::size_t t = 0; t < s.steps; ++t)
        for (double z : levels)
            for (std::size_t p = 0; p < lat.size(); ++p) {
                const double f = s.value(t, z, lat[p], lon[p]);
                values.push_back(std::isnan(f) ? fill : float(f));
            }
    ok(nc_put_var_float(nc, v, values.data()));
    ok(nc_close(nc));
    return path;
}

// 12 x 10 cells of 1852 m (a minute of latitude) from 54 N 12 E, layers 0-10-20-bottom, 40 m
// deep; the western column is land.
void makeRegion(Workspace& ws) {
    test::makeGrid(ws.model, 12, 10, 1852, {10, 20}, [](int i, int) { return i == 1 ? 0 : 40; });
    ws.model.LatOrigin = 54;
    ws.model.LonOrigin = 12;
}

double middle(const Model& m, int i, int j, int k) {
    const int n = m.LayerCount(i, j);
    const double bottom = k < n ? m.LayerDepth[std::size_t(k)] : m.Depth(i, j);
    return (m.LayerDepth[std::size_t(k - 1)] + bottom) / 2;
}

double linear(double z, double lat, double lon) {
    return 3 * lon - 2 * lat + 0.05 * z + 100;
}

// A regular source from (lat0, lon0) with steps dLat, dLon.
std::function<std::pair<double, double>(std::size_t, std::size_t)>
regular(double lat0, double lon0, double dLat, double dLon) {
    return [=](std::size_t x, std::size_t y) {
        return std::pair{lat0 + dLat * double(y), lon0 + dLon * double(x)};
    };
}

TEST(Regrid, ALinearFieldComesOutExactFromCoarserFinerAndRotatedSources) {
    test::TempDir dir;
    Workspace ws;
    makeRegion(ws);
    const double c = std::cos(0.5), s = std::sin(0.5);
    struct Case {
        const char* name;
        Source src;
    } cases[] = {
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
          [](std::size_t, double z, double la, double lo) { return linear(z, la, lo) + 273.15; }}},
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
          [](std::size_t, double z, double la, double lo) { return linear(-z / 100, la, lo); }}},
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
          }}},
    };
    for (auto& cs : cases) {
        SCOPED_TRACE(cs.name);
        const std::string path = write(dir, cs.name, cs.src);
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
    ASSERT_TRUE(layGriddedField(ws, {write(dir, "k", k), "temp", fSubstance, 0}, msg));
    EXPECT_EQ(ws.model.fieldName(fSubstance), "Sea water potential temperature (degC)");
    EXPECT_NEAR(ws.model.Substance(5, 5, 1), ws.model.Temperature(5, 5, 1) - 10, 2e-4);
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
    ASSERT_TRUE(layGriddedField(ws, {write(dir, "land", src), "temp", fTemperature, 0}, msg));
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
    ASSERT_TRUE(layGriddedField(ws, {write(dir, "far", far), "temp", fTemperature, 0}, msg));
    EXPECT_FLOAT_EQ(m.Temperature(3, 5, 1), 10);            // x = 1.6
    EXPECT_FLOAT_EQ(m.Temperature(10, 5, 3), MissingValue); // x = 3.6

    // Levels 0 and 7 hold water, 18 and 45 not: layer middles 5 (linear between) ... 15
    // and 30 lie below the source's bottom.
    Source shallow = src;
    shallow.value = [](std::size_t, double z, double, double) {
        return z > 10 ? double(NAN) : 10 + z;
    };
    ASSERT_TRUE(layGriddedField(ws, {write(dir, "shallow", shallow), "temp", fSalinity, 0}, msg));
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
    ASSERT_TRUE(layGriddedField(ws, {write(dir, "good", good), "temp", fTemperature, 0}, msg));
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
        EXPECT_FALSE(
            layGriddedField(ws, {write(dir, c.name, s), "temp", fTemperature, c.step}, msg));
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
    ASSERT_TRUE(layGriddedField(ws, {write(dir, "half", half), "temp", fTemperature, 0}, msg));
    ASSERT_EQ(msg.log.size(), 1u);
    EXPECT_EQ(msg.log[0].kind, "warning");
    EXPECT_NE(msg.log[0].text.find("of the region's 110 sea cells"), std::string::npos)
        << msg.log[0].text;
    EXPECT_FLOAT_EQ(ws.model.Temperature(12, 5, 1), 7);
    EXPECT_FLOAT_EQ(ws.model.Temperature(2, 5, 1), MissingValue);
}

} // namespace
} // namespace quorlen
