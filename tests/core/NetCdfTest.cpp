// netCDF-CF fields: write -> read round trips of every kind of grid and slot, what ncdump,
// xarray and GDAL see in a written file, foreign CF files, and files that cannot be read.
#include "core/FieldFile.h"
#include "core/FileError.h"
#include "core/NetCdfFile.h"
#include "core/NetCdfProbe.h"
#include "core/PackedChunks.h"
#include "tests/support/TestSupport.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <hdf5.h>
#include <memory>
#include <netcdf.h>
#include <sys/stat.h>
#include <vector>

namespace quorlen {
namespace {

// A projected grid with offsets: 3 x 2 cells near 54.5 N 12 E, boundaries 10 and 20.
constexpr const char* ProjectedField =
    "2005031512.5     1     3     1     2    3 -1852.0  9900.0     0.0  1253360.8  6047623.1 "
    " 'Temperature'  'Salinity' \r\n"
    "  10.00  20.00\r\n"
    "     1     1  25.00\r\n     2     1  15.00\r\n     3     2   5.00\r\n     4     3   0.50\r\n"
    "     1     1   3   0.000\r\n  10.25   7.00\r\n   9.50   7.50\r\n   8.00   8.00\r\n"
    "     2     1   2   0.000\r\n  11.00   6.00\r\n -999.90   6.50\r\n"
    "     3     2   1   0.000\r\n  12.00   5.00\r\n"
    " 99999 99999 99999 99.900\r\n";

// Runs a command through the shell, with its error output joined to standard output, and returns
// all the text it printed. If popen cannot start the shell, the result is an empty string. The
// tests use it to learn what ncdump, ncgen, gdalinfo and Python see in a file.
std::string run(const std::string& command) {
    std::string out;
    // The pclose deleter closes the pipe and waits for the command on every way out of this
    // function, the early return included.
    std::unique_ptr<FILE, int (*)(FILE*)> p(popen((command + " 2>&1").c_str(), "r"), pclose);
    if (!p) return out;
    char buf[4096];
    // fread returns 0 at the end of the command's output, which ends the loop. Each pass appends
    // only the n bytes actually read.
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p.get())) > 0;)
        out.append(buf, n);
    return out;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Reads a field file into a fresh workspace as it is constructed. A reader error leaves the
// constructor as an exception and fails the test. So the cases that expect a refusal construct
// Loaded from a sound file and then call readFields themselves.
struct Loaded {
    Workspace ws;
    test::ScriptedMessages msg;
    NoProgress progress;
    // All members are built before the body runs, so readFields gets a constructed workspace,
    // message log and progress object.
    explicit Loaded(const std::string& path) { readFields(ws, path, msg, progress); }
};

// Every value of every slot, cell and layer the two models hold, and their grids, equal.
void expectSameFields(const Model& a, const Model& b) {
    // The grid extents, geometry, minDel, time stamp and kind of file are compared first. A
    // difference there is reported, but the comparison goes on.
    EXPECT_EQ(a.iBegin, b.iBegin);
    EXPECT_EQ(a.iEnd, b.iEnd);
    EXPECT_EQ(a.jBegin, b.jBegin);
    EXPECT_EQ(a.jEnd, b.jEnd);
    EXPECT_EQ(a.nLayers, b.nLayers);
    EXPECT_DOUBLE_EQ(a.CellSize, b.CellSize);
    EXPECT_DOUBLE_EQ(a.LatOrigin, b.LatOrigin);
    EXPECT_DOUBLE_EQ(a.LonOrigin, b.LonOrigin);
    EXPECT_DOUBLE_EQ(a.XOffset, b.XOffset);
    EXPECT_DOUBLE_EQ(a.YOffset, b.YOffset);
    EXPECT_EQ(a.Projected, b.Projected);
    EXPECT_EQ(a.HasOffsets, b.HasOffsets);
    EXPECT_DOUBLE_EQ(a.minDel, b.minDel);
    EXPECT_DOUBLE_EQ(a.TimeStamp, b.TimeStamp);
    EXPECT_EQ(a.isModelResult, b.isModelResult);
    // The names are compared as one container. A slot named on one side only, or named
    // differently, shows up here even where the data loop below skips it.
    EXPECT_EQ(a.FieldNames, b.FieldNames);
    // Only the first nLayers boundaries of a are compared.
    for (int k = 0; k < a.nLayers; ++k)
        EXPECT_EQ(a.LayerDepth[std::size_t(k)], b.LayerDepth[std::size_t(k)]) << k;
    // Presence of data is compared only for the slots from FirstField to fSubstance that a names.
    // A slot left unnamed in a is skipped, whatever b holds there.
    for (int f = FirstField; f <= fSubstance; ++f) {
        if (!a.fieldName(f).empty()) {
            EXPECT_EQ(a.holdsData(f), b.holdsData(f)) << f;
        }
    }
    for (int i = a.iBegin; i <= a.iEnd; ++i)
        for (int j = a.jBegin; j <= a.jEnd; ++j) {
            // ASSERT returns from this function at the first cell whose layer counts differ. The
            // layer loop below therefore never indexes a layer that one of the models lacks.
            ASSERT_EQ(a.LayerCount(i, j), b.LayerCount(i, j)) << i << "," << j;
            EXPECT_EQ(a.Depth(i, j), b.Depth(i, j));
            for (int k = 1; k <= a.LayerCount(i, j); ++k) {
                // A field that is not allocated on either side is skipped, not compared, so a slot
                // one model never allocated passes.
                auto same = [&](const Field3D& x, const Field3D& y, const char* what) {
                    if (!x.allocated() || !y.allocated()) return;
                    const float u = x(i, j, k), v = y(i, j, k);
                    // A missing value stays missing; values come back as the same single.
                    if (isValue(u)) {
                        EXPECT_EQ(u, v) << what << " " << i << "," << j << "," << k;
                    } else {
                        EXPECT_FALSE(isValue(v)) << what << " " << i << "," << j << "," << k;
                    }
                };
                same(a.Temperature, b.Temperature, "temperature");
                same(a.Salinity, b.Salinity, "salinity");
                // Substance is compared only where a has one. The velocity components and their
                // speed are compared only for model results.
                if (a.SubstancePresent) same(a.Substance, b.Substance, "substance");
                if (a.isModelResult) {
                    same(a.UVel, b.UVel, "u");
                    same(a.VVel, b.VVel, "v");
                    same(a.Velocity, b.Velocity, "velocity");
                }
            }
            // The 2D fields of model results are compared only on cells with at least one layer,
            // so land cells are left out.
            if (a.isModelResult && a.LayerCount(i, j) > 0) {
                EXPECT_EQ(a.Level(i, j), b.Level(i, j));
                EXPECT_EQ(a.AirPressure(i, j), b.AirPressure(i, j));
                EXPECT_EQ(a.AirTemperature(i, j), b.AirTemperature(i, j));
                // The wind goes out as two components and comes back to its hundredth.
                EXPECT_NEAR(a.Wind(i, j), b.Wind(i, j), 1e-4) << i << "," << j;
            }
        }
}

// The parameter names a bundled test file, or is "projected", which first writes ProjectedField
// into the temporary folder.
class NetCdfRoundTrip : public ::testing::TestWithParam<std::string> {};

// Reads the source, writes it as netCDF and reads that file back into a second workspace. The
// second read must log no message, give the same model and record the netCDF path as the current
// field file.
TEST_P(NetCdfRoundTrip, ReadsBackTheSameSingles) {
    test::TempDir dir;
    std::string source = GetParam();
    if (source == "projected") {
        source = dir.file("projected.fld");
        test::writeFile(source, ProjectedField);
    } else {
        source = test::testData(source);
    }
    Loaded a(source);
    const std::string nc = dir.file("fields.nc");
    // The last argument is the writer text the header carries, which the header test below looks
    // for.
    writeNetCdf(a.ws, nc, "Quorlen 5.0");
    Loaded b(nc);
    EXPECT_TRUE(b.msg.log.empty());
    expectSameFields(a.ws.model, b.ws.model);
    EXPECT_EQ(b.ws.FieldFileName, nc);
}

// One grid from each bundled file, plus the projected grid with offsets.
INSTANTIATE_TEST_SUITE_P(Grids, NetCdfRoundTrip,
                         ::testing::Values("small.fld", "model.fld", "projected"));

TEST(NetCdf, HeaderCarriesCfAttributesCompressionAndProjection) {
    test::TempDir dir;
    test::writeFile(dir.file("p.fld"), ProjectedField);
    Loaded a(dir.file("p.fld"));
    writeNetCdf(a.ws, dir.file("p.nc"), "Quorlen 5.0");
    // -h makes ncdump print only the header, and -s adds the storage attributes that start with an
    // underscore. Each expected piece is searched for as plain text: the dimensions in the order
    // layer, y, x, the CF attributes, the parameters of crs, and chunks of one layer (1, 2, 3).
    const std::string h = run("ncdump -hs '" + dir.file("p.nc") + "'");
    for (const char* want :
         {"layer = 3 ;",
          "y = 2 ;",
          "x = 3 ;",
          ":Conventions = \"CF-1.10\"",
          "written by Quorlen 5.0",
          ":time_coverage_start = \"2005-03-15T12:30:00Z\"",
          "float temperature(layer, y, x)",
          "temperature:standard_name = \"sea_water_temperature\"",
          "temperature:units = \"degC\"",
          "temperature:long_name = \"Temperature\"",
          "temperature:coordinates = \"depth lat lon\"",
          "temperature:grid_mapping = \"crs\"",
          "salinity:standard_name = \"sea_water_practical_salinity\"",
          "sea_floor_depth:standard_name = \"sea_floor_depth_below_sea_surface\"",
          "depth:bounds = \"depth_bnds\"",
          "crs:grid_mapping_name = \"transverse_mercator\"",
          "crs:longitude_of_central_meridian = 15.8082777777778",
          "crs:false_easting = 1500000.",
          "crs:semi_major_axis = 6377397.155",
          "crs:inverse_flattening = 299.1528128",
          "x:standard_name = \"projection_x_coordinate\"",
          "lat:units = \"degrees_north\"",
          "temperature:_DeflateLevel = 4",
          "temperature:_Shuffle = \"true\"",
          "temperature:_ChunkSizes = 1, 2, 3",
          ":_Format = \"netCDF-4 classic model\""})
        EXPECT_TRUE(contains(h, want)) << want << "\n" << h;
    // Absent values and land are the fill value in the data.
    const std::string d = run("ncdump -v temperature '" + dir.file("p.nc") + "'");
    // In the first row of layer 1, cells (1, 1) and (2, 1) hold 10.25 and 11.00 in ProjectedField.
    // Cell (3, 1) has no depth line there, so it is land, and ncdump prints its fill value as _.
    EXPECT_TRUE(contains(d, "10.25, 11, _,")) << d;
}

TEST(NetCdf, SlotsHoldingOtherQuantitiesClaimNoStandardName) {
    test::TempDir dir;
    Loaded a(test::testData("small.fld"));
    // With the temperature slot renamed, the variable takes the new name in lower case and claims
    // no CF standard name.
    a.ws.model.fieldName(fTemperature) = "Oxygen";
    writeNetCdf(a.ws, dir.file("o.nc"), "Quorlen 5.0");
    const std::string h = run("ncdump -h '" + dir.file("o.nc") + "'");
    EXPECT_TRUE(contains(h, "float oxygen(layer, y, x)")) << h;
    EXPECT_FALSE(contains(h, "sea_water_temperature")) << h;
    // It still comes back into the slot it came from.
    Loaded b(dir.file("o.nc"));
    // The long name read back puts the values into the temperature slot again, under the given
    // name.
    EXPECT_EQ(b.ws.model.fieldName(fTemperature), "Oxygen");
    expectSameFields(a.ws.model, b.ws.model);
}

TEST(NetCdf, XarrayDecodesTheTemperatureAtADepthAndPosition) {
    test::TempDir dir;
    Loaded a(test::testData("model.fld"));
    const std::string nc = dir.file("m.nc");
    writeNetCdf(a.ws, nc, "Quorlen 5.0");
    // Cell (2, 1) at 12.5 m is its second layer.
    const Model& m = a.ws.model;
    // The latitude and longitude of cell (2, 1) through the workspace's projection. They are
    // passed to the script as text by std::to_string, which gives six decimals.
    auto [lat, lon] = latLonOf(m, a.ws.projection, 2, 1);
    // The bounds 1 and nLayers + 1 let LayerOfDepth choose from every layer; at 12.5 m it gives
    // layer 2.
    const double want = *m.cellValue(fTemperature, 2, 1, m.LayerOfDepth(12.5, 1, m.nLayers + 1));
    // The script loads the file and takes the layer whose depth_bnds interval, open above and
    // closed below, holds 12.5 m. It picks the grid point nearest the given position by squared
    // distance in degrees. It prints the value, its units and the stored type, then whether xarray
    // decodes the third layer of cell (2, 1) as NaN.
    const std::string out =
        run("/usr/bin/python3 -c '\n"
            "import sys, numpy as np, xarray as xr\n"
            "ds = xr.open_dataset(sys.argv[1]).load()\n"
            "lat, lon, z = float(sys.argv[2]), float(sys.argv[3]), 12.5\n"
            "b = ds.depth_bnds.values\n"
            "k = int(np.nonzero((b[:, 0] < z) & (z <= b[:, 1]))[0][0])\n"
            "d = (ds.lat - lat) ** 2 + (ds.lon - lon) ** 2\n"
            "y, x = np.unravel_index(int(d.argmin()), d.shape)\n"
            "t = ds.temperature.isel(layer=k, y=y, x=x)\n"
            "print(repr(float(t)), t.attrs[\"units\"], str(ds.temperature.dtype))\n"
            "print(bool(np.isnan(ds.temperature.isel(layer=2, y=0, x=1))))\n"
            "' '" +
            nc + "' " + std::to_string(lat) + " " + std::to_string(lon));
    // 10.5 is what model.fld holds in that cell and layer, and the script must print the same from
    // the file.
    EXPECT_DOUBLE_EQ(want, 10.5);
    // float32 shows the values are stored as singles. True shows that a layer below the cell's
    // bottom is written as the fill value, which xarray turns into NaN.
    EXPECT_EQ(out, "10.5 degC float32\nTrue\n") << out;
}

// A file of this program cut or turned over in xarray keeps the program's grid attributes,
// which then no longer describe it: its latitudes and longitudes place it.
TEST(NetCdf, OwnFilesEditedByOtherToolsArePlacedByTheirCoordinates) {
    test::TempDir dir;
    Loaded a(test::testData("small.fld"));
    const std::string own = dir.file("own.nc");
    writeNetCdf(a.ws, own, "Quorlen 5.0");
    // The script writes three edits of the file: one without the first column, one with its rows
    // turned over, and that turned one with the x and y coordinate variables dropped.
    const std::string out = run("/usr/bin/python3 -c '\n"
                                "import sys, xarray as xr\n"
                                "ds = xr.open_dataset(sys.argv[1])\n"
                                "ds.isel(x=slice(1, None)).to_netcdf(sys.argv[2])\n"
                                "north = ds.isel(y=slice(None, None, -1))\n"
                                "north.to_netcdf(sys.argv[3])\n"
                                "north.drop_vars([\"x\", \"y\"]).to_netcdf(sys.argv[4])\n"
                                "' '" +
                                own + "' '" + dir.file("cut.nc") + "' '" + dir.file("north.nc") +
                                "' '" + dir.file("north-latlon.nc") + "'");
    // Any text from Python, such as a warning or a traceback, fails the test before the files are
    // read.
    ASSERT_TRUE(out.empty()) << out;
    const Model& m = a.ws.model;
    // Without x and y the latitudes and longitudes tell.
    for (const char* name : {"cut.nc", "north.nc", "north-latlon.nc"}) {
        SCOPED_TRACE(name);
        Loaded b(dir.file(name));
        const Model& e = b.ws.model;
        // The cut file lost one of the three columns.
        EXPECT_EQ(e.iEnd - e.iBegin + 1, std::string(name) == "cut.nc" ? 2 : 3);
        int wet = 0;
        for (int i = e.iBegin; i <= e.iEnd; ++i)
            for (int j = e.jBegin; j <= e.jEnd; ++j) {
                // Each cell read back is placed on the original grid by its latitude and
                // longitude. gridColumn and gridRow give fractional positions, rounded to the
                // nearest cell, which must lie inside the original grid.
                auto [lat, lon] = latLonOf(e, b.ws.projection, i, j);
                const int oi = int(std::lround(gridColumn(m, a.ws.projection, lat, lon)));
                const int oj = int(std::lround(gridRow(m, a.ws.projection, lat, lon)));
                ASSERT_TRUE(oi >= m.iBegin && oi <= m.iEnd && oj >= m.jBegin && oj <= m.jEnd);
                EXPECT_EQ(e.Depth(i, j), m.Depth(oi, oj)) << i << "," << j;
                ASSERT_EQ(e.LayerCount(i, j), m.LayerCount(oi, oj));
                // wet counts every layer value compared. More than two are required, so a file
                // that comes back with almost no sea cannot pass on an empty loop.
                for (int k = 1; k <= e.LayerCount(i, j); ++k, ++wet)
                    EXPECT_EQ(e.cellValue(fTemperature, i, j, k),
                              m.cellValue(fTemperature, oi, oj, k));
            }
        EXPECT_GT(wet, 2);
    }
}

TEST(NetCdf, GdalReadsTheVariableAsARasterOfTheGrid) {
    test::TempDir dir;
    test::writeFile(dir.file("p.fld"), ProjectedField);
    Loaded a(dir.file("p.fld"));
    writeNetCdf(a.ws, dir.file("p.nc"), "Quorlen 5.0");
    // gdalinfo opens one variable of a netCDF file with the syntax NETCDF:"file":variable. The
    // double quotes around the path sit inside the shell's single quotes.
    const std::string info = run("gdalinfo 'NETCDF:\"" + dir.file("p.nc") + "\":temperature'");
    // GDAL gives the size as columns, then rows: 3 columns by 2 rows.
    EXPECT_TRUE(contains(info, "Size is 3, 2")) << info;
    // There is one band for each of the 3 layers, so band 3 exists and band 4 does not.
    EXPECT_TRUE(contains(info, "Band 3 ")) << info;
    EXPECT_FALSE(contains(info, "Band 4 ")) << info;
    // The offset of ProjectedField is 1253360.8, and half a cell is 926 m, so the corner of the
    // raster lies at x 1252434.8.
    EXPECT_TRUE(contains(info, "Transverse Mercator")) << info;
    // Cell centres 1852 m apart starting at the offsets: the corner is half a cell off.
    EXPECT_TRUE(contains(info, "Origin = (1252434.8")) << info;
}

// CDL of a CF file on the program's latitude/longitude grid (origin 54 N 12 E, cell 1852 m)
// written by another tool: 1D coordinates, no program attributes.
std::string foreignCdl(const std::string& extra = "") {
    // The grid has 3 longitudes, 2 latitudes and two layers, 0 to 10 m and 10 to 30 m. In h, -1 is
    // the fill value, so in the rows 25, 15, -1 and 8, -1, 40 the cells (3, 1) and (2, 2) are
    // land. t is packed: a stored 125 reads as 125 × 0.01 + 10 = 11.25, and -32767 (written _) is
    // no value. extra goes in just before the data section, so it can add attributes or variables.
    return "netcdf foreign {\n"
           "dimensions: z = 2 ; lat = 2 ; lon = 3 ; bnds = 2 ;\n"
           "variables:\n"
           "  double z(z) ; z:standard_name = \"depth\" ; z:bounds = \"z_bnds\" ;\n"
           "  double z_bnds(z, bnds) ;\n"
           "  double lat(lat) ; lat:standard_name = \"latitude\" ;\n"
           "  double lon(lon) ; lon:standard_name = \"longitude\" ;\n"
           "  float h(lat, lon) ; h:standard_name = \"sea_floor_depth_below_sea_surface\" ;\n"
           "    h:_FillValue = -1.f ;\n"
           "  short t(z, lat, lon) ; t:standard_name = \"sea_water_temperature\" ;\n"
           "    t:scale_factor = 0.01 ; t:add_offset = 10. ; t:_FillValue = -32767s ;\n" +
           extra +
           "data:\n"
           "  z = 5, 15 ; z_bnds = 0, 10, 10, 30 ;\n"
           "  lat = 54, 54.0166667 ;\n"
           "  lon = 12, 12.0333336, 12.0666672 ;\n"
           "  h = 25, 15, -1, 8, -1, 40 ;\n"
           "  t = 125, 150, _, 50, _, 0, -100, _, _, _, _, 20 ;\n"
           "}\n";
}

// Writes the CDL next to the netCDF file and runs ncgen with the given format kind, netCDF-4
// unless another is named. Any output from ncgen is reported as a failure, and the path is
// returned either way.
std::string makeNc(const test::TempDir& dir, const std::string& name, const std::string& cdl,
                   const std::string& kind = "nc4") {
    test::writeFile(dir.file(name + ".cdl"), cdl);
    const std::string nc = dir.file(name + ".nc");
    const std::string out =
        run("ncgen -k " + kind + " -o '" + nc + "' '" + dir.file(name + ".cdl") + "'");
    EXPECT_TRUE(out.empty()) << out;
    return nc;
}

TEST(NetCdf, ReadsAForeignCfFileOnTheProgramsGrid) {
    test::TempDir dir;
    Loaded b(makeNc(dir, "foreign", foreignCdl()));
    const Model& m = b.ws.model;
    EXPECT_EQ(m.iEnd, 3);
    EXPECT_EQ(m.jEnd, 2);
    EXPECT_NEAR(m.CellSize, 1852, 0.01);
    EXPECT_DOUBLE_EQ(m.LatOrigin, 54);
    EXPECT_FALSE(m.Projected);
    // LayerDepth[1] is the boundary between the two layers: the 10 in z_bnds.
    EXPECT_EQ(m.LayerDepth[1], 10.0f);
    EXPECT_EQ(m.fieldName(fTemperature), "Temperature");
    // The file holds no salinity, so that slot keeps no name.
    EXPECT_TRUE(m.fieldName(fSalinity).empty());
    EXPECT_EQ(m.LayerCount(3, 1), 0); // fill value: land
    // Cell (1, 1), 25 m deep, reaches into the second layer, which runs from 10 m to 30 m.
    EXPECT_EQ(m.LayerCount(1, 1), 2);
    // Unpacked: 125 * 0.01 + 10; the fill value is no value.
    EXPECT_FLOAT_EQ(m.Temperature(1, 1, 1), 11.25f);
    // Layer 2 starts at the seventh value of t. Cell (1, 1) holds -100, which gives -100 × 0.01 +
    // 10 = 9. Cell (2, 1) holds _, hence no value. Cell (3, 2) holds 20, which gives 10.2.
    EXPECT_FLOAT_EQ(m.Temperature(1, 1, 2), 9.0f);
    EXPECT_FALSE(m.cellValue(fTemperature, 2, 1, 2).has_value());
    EXPECT_FLOAT_EQ(m.Temperature(3, 2, 2), 10.2f);
}

// The same fields in the forms other tools write them: the reader takes each to the model
// the plain file gives.
TEST(NetCdf, ReadsTheFormsOtherToolsWrite) {
    test::TempDir dir;
    Loaded plain(makeNc(dir, "plain", foreignCdl()));
    // Applies each replacement once, to the first occurrence in a fresh copy of foreignCdl, and
    // reports any text it does not find.
    auto edited = [](std::initializer_list<std::pair<std::string, std::string>> edits) {
        std::string c = foreignCdl();
        for (const auto& [from, to] : edits) {
            EXPECT_NE(c.find(from), std::string::npos) << from;
            c.replace(c.find(from), from.size(), to);
        }
        return c;
    };
    // The temperatures as singles (the same values unpacked), chunked and filtered so.
    auto singlesBy = [&](const std::string& chunks, const std::string& filter) {
        return edited({{"short t(z, lat, lon)", "float t(z, lat, lon)"},
                       {"t:scale_factor = 0.01 ; t:add_offset = 10. ; t:_FillValue = -32767s ;",
                        "t:_FillValue = -32767.f ; t:_ChunkSizes = " + chunks +
                            " ; t:_DeflateLevel = 4 ; t:" + filter + " ;"},
                       {"t = 125, 150, _, 50, _, 0, -100, _, _, _, _, 20",
                        "t = 11.25, 11.5, _, 10.5, _, 10, 9, _, _, _, _, 10.2"}});
    };
    // Each form changes how the same fields are stored, not what they are. With Kelvin, 125 × 0.01
    // + 283.15 = 284.4 K, which is again 11.25 °C. With x before y, h runs column by column: (25,
    // 8), (15, -1), (-1, 40). The south form lists the second row first.
    const std::pair<const char*, std::string> forms[] = {
        // CF's own unit for sea water temperature.
        {"kelvin", edited({{"t:add_offset = 10.", "t:units = \"K\" ; t:add_offset = 283.15"}})},
        // A time of one step in front, as models and xarray write it.
        {"time", edited({{"bnds = 2 ;", "bnds = 2 ; time = UNLIMITED ;"},
                         {"short t(z, lat, lon)", "short t(time, z, lat, lon)"},
                         {"float h(lat, lon)", "float h(time, lat, lon)"}})},
        // x before y.
        {"xy", edited({{"float h(lat, lon)", "float h(lon, lat)"},
                       {"short t(z, lat, lon)", "short t(z, lon, lat)"},
                       {"h = 25, 15, -1, 8, -1, 40", "h = 25, 8, 15, -1, -1, 40"},
                       {"t = 125, 150, _, 50, _, 0, -100, _, _, _, _, 20",
                        "t = 125, 50, 150, _, _, 0, -100, _, _, _, _, 20"}})},
        // x before y with 2D latitudes and longitudes only.
        {"xy2d",
         edited({{"double lat(lat) ;", "double lat(lon, lat) ;"},
                 {"double lon(lon) ;", "double lon(lon, lat) ;"},
                 {"float h(lat, lon)", "float h(lon, lat)"},
                 {"short t(z, lat, lon)", "short t(z, lon, lat)"},
                 {"lat = 54, 54.0166667", "lat = 54, 54.0166667, 54, 54.0166667, 54, 54.0166667"},
                 {"lon = 12, 12.0333336, 12.0666672",
                  "lon = 12, 12, 12.0333336, 12.0333336, 12.0666672, 12.0666672"},
                 {"h = 25, 15, -1, 8, -1, 40", "h = 25, 8, 15, -1, -1, 40"},
                 {"t = 125, 150, _, 50, _, 0, -100, _, _, _, _, 20",
                  "t = 125, 50, 150, _, _, 0, -100, _, _, _, _, 20"}})},
        // Rows from north to south.
        {"south", edited({{"lat = 54, 54.0166667", "lat = 54.0166667, 54"},
                          {"h = 25, 15, -1, 8, -1, 40", "h = 8, -1, 40, 25, 15, -1"},
                          {"t = 125, 150, _, 50, _, 0, -100, _, _, _, _, 20",
                           "t = 50, _, 0, 125, 150, _, _, _, 20, -100, _, _"}})},
        // Text attributes of netCDF-4's string type, as h5netcdf writes them.
        {"strings", edited({{"; h:standard_name", "; string h:standard_name"},
                            {"; t:standard_name", "; string t:standard_name"},
                            {"; z:bounds", "; string z:bounds"}})},
        // Latitude and longitude known by their units only.
        {"units", edited({{"lat:standard_name = \"latitude\"", "lat:units = \"degrees_north\""},
                          {"lon:standard_name = \"longitude\"", "lon:units = \"degrees_east\""}})},
        // Singles stored by layers, deflated with and without shuffle, are inflated without
        // the library (also with a time in front and x before y); by two layers, with a
        // checksum or unfiltered they go through it.
        {"planes", singlesBy("1, 2, 3", "_Shuffle = \"true\"")},
        {"deflated", singlesBy("1, 2, 3", "_Shuffle = \"false\"")},
        {"twolayers", singlesBy("2, 2, 3", "_Shuffle = \"true\"")},
        {"checksum", singlesBy("1, 2, 3", "_Fletcher32 = \"true\"")},
        {"unfiltered", edited({{"short t(z, lat, lon)", "float t(z, lat, lon)"},
                               {"t:scale_factor = 0.01 ; t:add_offset = 10. ; t:_FillValue = "
                                "-32767s ;",
                                "t:_FillValue = -32767.f ; t:_ChunkSizes = 1, 2, 3 ;"},
                               {"t = 125, 150, _, 50, _, 0, -100, _, _, _, _, 20",
                                "t = 11.25, 11.5, _, 10.5, _, 10, 9, _, _, _, _, 10.2"}})},
        {"planestime",
         [&] {
             // The planes form with a time dimension of length 1 in front of t, chunked as 1, 1,
             // 2, 3.
             std::string c = singlesBy("1, 1, 2, 3", "_Shuffle = \"true\"");
             for (const auto& [from, to] :
                  {std::pair<std::string, std::string>{"bnds = 2 ;", "bnds = 2 ; time = 1 ;"},
                   {"float t(z, lat, lon)", "float t(time, z, lat, lon)"}})
                 c.replace(c.find(from), from.size(), to);
             return c;
         }()},
        {"planesxy",
         [&] {
             // Longitude before latitude in t, chunked as 1, 3, 2, with the first layer's values
             // listed in that order.
             std::string c = singlesBy("1, 3, 2", "_Shuffle = \"true\"");
             for (const auto& [from, to] :
                  {std::pair<std::string, std::string>{"float t(z, lat, lon)",
                                                       "float t(z, lon, lat)"},
                   {"t = 11.25, 11.5, _, 10.5, _, 10, 9, _, _, _, _, 10.2",
                    "t = 11.25, 10.5, 11.5, _, _, 10, 9, _, _, _, _, 10.2"}})
                 c.replace(c.find(from), from.size(), to);
             return c;
         }()},
    };
    // Each form is written by ncgen as netCDF-4, and must be read without a message into the model
    // of the plain file.
    for (const auto& [name, cdl] : forms) {
        SCOPED_TRACE(name);
        Loaded form(makeNc(dir, name, cdl));
        EXPECT_TRUE(form.msg.log.empty());
        expectSameFields(plain.ws.model, form.ws.model);
    }
    // The classic formats, the time as their record dimension.
    for (const char* kind : {"classic", "nc6", "cdf5"}) {
        SCOPED_TRACE(kind);
        Loaded form(makeNc(dir, "classic", forms[1].second, kind));
        expectSameFields(plain.ws.model, form.ws.model);
    }
    // Coordinates stored as singles are each a little off: the cell size is taken over the
    // whole run, not from the first step.
    Loaded singles(
        makeNc(dir, "singles",
               edited({{"lat = 2", "lat = 3"},
                       {"lat = 54, 54.0166667", "lat = 54, 54.016668, 54.0333333"},
                       {"h = 25, 15, -1, 8, -1, 40", "h = 25, 15, -1, 8, -1, 40, 1, 1, 1"},
                       {"t = 125, 150, _, 50, _, 0, -100, _, _, _, _, 20",
                        "t = 125, 150, _, 50, _, 0, 1, 1, 1, -100, _, _, _, _, 20, 1, "
                        "1, 1"}})));
    // With three latitudes the steps are 0.016668 and 0.0166653 degrees. At 111120 m a degree, the
    // first step alone gives about 1852.15 m. The whole run, (54.0333333 - 54) / 2, gives 1852 m
    // to within 0.002 m.
    EXPECT_NEAR(singles.ws.model.CellSize, 1852, 0.01);
}

TEST(NetCdf, FilesThatCannotBeReadSayWhyAndLoadNothing) {
    test::TempDir dir;
    Loaded good(test::testData("model.fld"));
    const std::string nc = dir.file("good.nc");
    writeNetCdf(good.ws, nc, "Quorlen 5.0");
    const std::string whole = test::readFile(nc);
    // The first half of a file this program wrote.
    test::writeFile(dir.file("cut.nc"), whole.substr(0, whole.size() / 2));
    // The library reads what is missing of a cut classic file as fill values, silently.
    const std::string classic = test::readFile(makeNc(dir, "classic", foreignCdl(), "classic"));
    // A classic copy of foreignCdl with its last 8 bytes removed.
    test::writeFile(dir.file("classic-cut.nc"), classic.substr(0, classic.size() - 8));
    test::writeFile(dir.file("text.nc"), "Temperature 10.5\n");

    // The base text for the edits below; each lambda copies it and changes one thing. The
    // replacement lengths are those of the texts replaced: 33 for
    // sea_floor_depth_below_sea_surface and 21 for sea_water_temperature.
    const std::string noDepth = foreignCdl();
    struct Case {
        std::string file, why;
    } cases[] = {
        // A header on which the library damages its own memory (found by fuzzing): refused
        // before the library opens it in this process, which goes on reading the files
        // below.
        {test::testData("damaged-header.nc"), "netCDF"},
        // A classic header with counts of billions: the library either gives up at once or
        // stays busy allocating for them past the time limit, as the machine's memory has it;
        // refused either way (the limit itself is tested on a pipe below).
        {test::testData("slow-header.nc"), "netCDF"},
        {dir.file("text.nc"), "not a readable netCDF file"},
        {dir.file("cut.nc"), "a netCDF file that is damaged or cut short"},
        {dir.file("classic-cut.nc"), "a netCDF file that is damaged or cut short (it has"},
        {dir.file("missing.nc"), "not a readable netCDF file"},
        {makeNc(dir, "nodepth",
                [&] {
                    std::string c = noDepth;
                    c.replace(c.find("sea_floor_depth_below_sea_surface"), 33, "height");
                    c.replace(c.find("sea_water_temperature"), 21, "sea_water_potential_temp");
                    return c;
                }()),
         "it has no sea depth (a variable with standard_name sea_floor_depth_below_sea_surface"},
        {makeNc(dir, "nodata",
                [&] {
                    std::string c = noDepth;
                    c.replace(c.find("sea_water_temperature"), 21, "sea_water_potential_temp");
                    return c;
                }()),
         "neither sea water temperature nor salinity"},
        {makeNc(dir, "irregular",
                [&] {
                    std::string c = noDepth;
                    // The last longitude moves from 12.0666672 to 12.0999999, so the steps become
                    // about 0.0333 and 0.0667 degrees.
                    c.replace(c.find("12.0666672"), 10, "12.0999999");
                    return c;
                }()),
         "longitudes are not equally spaced"},
        {makeNc(dir, "othergrid",
                [&] {
                    std::string c = noDepth;
                    // The longitudes now fall westward, from 12 to 11.9333328.
                    c.replace(c.find("lon = 12, 12.0333336, 12.0666672"), 32,
                              "lon = 12, 11.9666664, 11.9333328");
                    return c;
                }()),
         "do not grow north and east"},
        {makeNc(dir, "othermap",
                foreignCdl("  int crs ; crs:grid_mapping_name = \"lambert_conformal_conic\" ;\n"
                           "  h:grid_mapping = \"crs\" ;\n")),
         "is not the transverse Mercator projection"},
        {makeNc(dir, "bounds",
                [&] {
                    std::string c = noDepth;
                    // With bnds at 3, z_bnds holds 2 × 3 = 6 values, where 2 layers of 2 bounds
                    // make 4.
                    c.replace(c.find("bnds = 2 ;"), 10, "bnds = 3 ;");
                    c.replace(c.find("z_bnds = 0, 10, 10, 30 ;"), 24,
                              "z_bnds = 0, 10, 0, 10, 30, 0 ;");
                    return c;
                }()),
         "its variable z_bnds holds 6 values where the grid needs 4"},
        {makeNc(dir, "shape",
                [&] {
                    std::string c = noDepth;
                    // The dimensions of t are put in another order, so they no longer match those
                    // of h with the layer in front.
                    c.replace(c.find("short t(z, lat, lon)"), 20, "short t(lat, z, lon)");
                    return c;
                }()),
         "the variable t lies on (lat 2, z 2, lon 3), not on the grid of the sea depth (z 2, "
         "lat 2, lon 3)"},
        {makeNc(dir, "steps",
                [&] {
                    std::string c = noDepth;
                    // Two time steps: twelve new values come first as step one, then the original
                    // twelve as step two.
                    c.replace(c.find("bnds = 2 ;"), 10, "bnds = 2 ; time = 2 ;");
                    c.replace(c.find("short t(z, lat, lon)"), 20, "short t(time, z, lat, lon)");
                    c.replace(c.find("t = 125,"), 8,
                              "t = 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 125,");
                    return c;
                }()),
         "the variable t holds 2 steps of \"time\"; this program reads one"},
        {makeNc(dir, "furlongs", foreignCdl("  t:units = \"furlongs\" ;\n")),
         "its variable t is in \"furlongs\", which this program cannot convert to \"degC\""},
    };
    // Each case starts from a workspace holding small.fld. The reader must throw a FileError whose
    // text names both the reason and the file. It must leave the model and the current file name
    // as they were.
    for (const Case& c : cases) {
        Loaded before(test::testData("small.fld"));
        Workspace& ws = before.ws;
        const Model copy = ws.model;
        try {
            readFields(ws, c.file, before.msg, before.progress);
            ADD_FAILURE() << c.file << " was read";
        } catch (const FileError& e) {
            EXPECT_TRUE(contains(e.what(), c.why)) << c.file << ": " << e.what();
            EXPECT_TRUE(contains(e.what(), c.file)) << e.what();
        }
        // The previous fields are untouched.
        expectSameFields(copy, ws.model);
        EXPECT_EQ(ws.FieldFileName, test::testData("small.fld"));
    }
    // After all the refusals, the reader still opens a sound netCDF file and makes it the current
    // field file.
    readFields(good.ws, nc, good.msg, good.progress);
    EXPECT_EQ(good.ws.FieldFileName, nc);
}

// A file of this program with one grid attribute, layer boundary or the whole sea depth
// made absurd: each is refused naming what is wrong, where it would otherwise open and give
// fields that no file can hold (a field file with "nan", or one that cannot be read back).
TEST(NetCdf, AbsurdGridValuesAreRefusedNamingThem) {
    test::TempDir dir;
    Loaded a(test::testData("small.fld"));
    writeNetCdf(a.ws, dir.file("own.nc"), "Quorlen 5.0");
    const std::string own = test::readFile(dir.file("own.nc"));
    const double nan = std::nan(""), inf = HUGE_VAL;
    // Edits a copy through the library, as another tool would.
    int copies = 0;
    // Copies the good file under a new numbered name, opens it for writing and enters define mode,
    // so an edit can change attributes. Closing the file writes the change.
    auto edited = [&](const std::function<void(int nc)>& edit) {
        const std::string path = dir.file("edited" + std::to_string(++copies) + ".nc");
        test::writeFile(path, own);
        int nc = -1;
        EXPECT_EQ(nc_open(path.c_str(), NC_WRITE, &nc), NC_NOERR);
        EXPECT_EQ(nc_redef(nc), NC_NOERR);
        edit(nc);
        EXPECT_EQ(nc_close(nc), NC_NOERR);
        return path;
    };
    // Sets one global attribute to a single double, replacing the value the program wrote.
    auto attribute = [&](const char* att, double v) {
        return edited([&](int nc) {
            EXPECT_EQ(nc_put_att_double(nc, NC_GLOBAL, att, NC_DOUBLE, 1, &v), NC_NOERR);
        });
    };
    // Leaves define mode before writing data, then overwrites the whole variable with the given
    // floats.
    auto variable = [&](const char* var, const std::vector<float>& values) {
        return edited([&](int nc) {
            int id = -1;
            EXPECT_EQ(nc_enddef(nc), NC_NOERR);
            EXPECT_EQ(nc_inq_varid(nc, var, &id), NC_NOERR);
            EXPECT_EQ(nc_put_var_float(nc, id, values.data()), NC_NOERR);
        });
    };
    auto all = [&](float v) { return std::vector<float>(6, v); };
    // Each file carries one edit, and says is a piece of the expected message. The depth written
    // as 1e30f appears as 1.000000015e+30: the single nearest to 1e30, printed to ten significant
    // digits.
    struct Case {
        std::string file, says;
    } cases[] = {
        {attribute("quorlen_cell_size", 1e308),
         "the attribute quorlen_cell_size 1e+308 is not a cell size in metres"},
        {attribute("quorlen_cell_size", 0.01), "quorlen_cell_size 0.01 is not a cell size"},
        {attribute("quorlen_x_offset", inf), "the attribute quorlen_x_offset inf is not an offset"},
        {attribute("quorlen_y_offset", -inf), "the attribute quorlen_y_offset -inf"},
        {attribute("quorlen_latitude_origin", nan),
         "the attribute quorlen_latitude_origin nan is not a latitude"},
        {attribute("quorlen_latitude_origin", 95), "quorlen_latitude_origin 95 is not a latitude"},
        {attribute("quorlen_longitude_origin", -200),
         "the attribute quorlen_longitude_origin -200 is not a longitude"},
        {attribute("quorlen_first_column", 1e300), "the attribute quorlen_first_column 1e+300"},
        {attribute("quorlen_first_row", nan), "the attribute quorlen_first_row nan"},
        {attribute("quorlen_time_stamp", inf), "the attribute quorlen_time_stamp inf"},
        {variable("depth_bnds", {0, 10, 10, float(nan), float(nan), 1e30f}),
         "the lower boundary in depth_bnds of layer 2 (nan m)"},
        {variable("depth_bnds", {0, 10, 10, 5, 5, 1e30f}),
         "the lower boundary in depth_bnds of layer 2 (5 m) does not lie below"},
        {variable("sea_floor_depth", all(float(nan))), "its sea depth has no cell of sea"},
        {variable("sea_floor_depth", all(-5)), "its sea depth has no cell of sea"},
        {variable("sea_floor_depth", all(1e30f)), "the sea depth 1.000000015e+30 m of cell (1, 1)"},
    };
    // As with the damaged files, each refusal must keep the small.fld model and its file name.
    for (const Case& c : cases) {
        Loaded before(test::testData("small.fld"));
        const Model copy = before.ws.model;
        try {
            readFields(before.ws, c.file, before.msg, before.progress);
            ADD_FAILURE() << c.file << " was read";
        } catch (const FileError& e) {
            EXPECT_TRUE(contains(e.what(), c.says)) << c.file << ": " << e.what();
        }
        expectSameFields(copy, before.ws.model);
        EXPECT_EQ(before.ws.FieldFileName, test::testData("small.fld"));
    }
}

TEST(NetCdf, AHeaderTheLibraryNeverFinishesIsGivenUp) {
    test::TempDir dir;
    // Opening a pipe nobody writes to blocks the library for good, as a header it spends
    // minutes on would.
    const std::string pipe = dir.file("pipe.nc");
    // A FIFO with no writer: opening it for reading blocks until a writer appears.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // headerFault returns a description of what stops the header from being read, or nothing for a
    // readable file. Here the five-second limit runs out.
    const auto fault = netcdf::headerFault(pipe);
    ASSERT_TRUE(fault.has_value());
    EXPECT_TRUE(contains(*fault, "did not finish reading its header in 5 seconds")) << *fault;
    // A sound file in the same directory is still read.
    Loaded good(test::testData("model.fld"));
    writeNetCdf(good.ws, dir.file("good.nc"), "Quorlen 5.0");
    // After the timed-out header, a sound file in the same folder gives no fault.
    EXPECT_FALSE(netcdf::headerFault(dir.file("good.nc")).has_value());
}

// The program's own files are inflated layer by layer without the library, which must give
// the library's values; a layer whose stored bytes are damaged is refused by name.
TEST(NetCdf, LayersAreReadAsStoredAndADamagedOneIsRefused) {
    test::TempDir dir;
    Loaded good(test::testData("model.fld"));
    const Model& m = good.ws.model;
    // The columns and rows of the grid: the last two dimensions of each layer of temperature.
    const std::size_t nx = std::size_t(m.iEnd - m.iBegin + 1),
                      ny = std::size_t(m.jEnd - m.jBegin + 1);
    const std::string nc = dir.file("good.nc");
    writeNetCdf(good.ws, nc, "Quorlen 5.0");
    {
        // takesPlanes tells whether this reader can deliver a variable layer by layer from its
        // stored chunks.
        PackedChunkReader packed(nc);
        EXPECT_FALSE(packed.takesPlanes("depth_bnds")); // not chunked
        EXPECT_FALSE(packed.takesPlanes("nosuch"));
        ASSERT_TRUE(packed.takesPlanes("temperature"));
        int id = -1, var = -1;
        ASSERT_EQ(nc_open(nc.c_str(), NC_NOWRITE, &id), NC_NOERR);
        ASSERT_EQ(nc_inq_varid(id, "temperature", &var), NC_NOERR);
        std::vector<float> ours(ny * nx), library(ny * nx);
        for (std::size_t k = 0; k < std::size_t(m.nLayers); ++k) {
            // One layer of temperature(layer, y, x): start at layer k, with a count of 1 × ny ×
            // nx.
            const std::size_t start[] = {k, 0, 0}, count[] = {1, ny, nx};
            ASSERT_EQ(nc_get_vara_float(id, var, start, count, library.data()), NC_NOERR);
            // The leading index {k} picks the layer, and ours receives its ny × nx values.
            packed.readPlane("temperature", {k}, ours);
            // memcmp compares the bit patterns, so fill values and any NaN must match exactly,
            // which == on floats would not check.
            EXPECT_EQ(std::memcmp(ours.data(), library.data(), ours.size() * sizeof(float)), 0)
                << "layer " << k;
        }
        nc_close(id);
    }

    // Bytes in the middle of the first layer's stored stream overwritten.
    haddr_t where = 0;
    hsize_t size = 0;
    {
        const hid_t file = H5Fopen(nc.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
        const hid_t set = H5Dopen2(file, "temperature", H5P_DEFAULT);
        const hid_t space = H5Dget_space(set);
        hsize_t offset[3];
        unsigned mask = 0;
        ASSERT_GE(H5Dget_chunk_info(set, space, 0, offset, &mask, &where, &size), 0);
        H5Sclose(space);
        H5Dclose(set);
        H5Fclose(file);
    }
    std::string bytes = test::readFile(nc);
    // The chunk must lie wholly inside the file before its bytes are overwritten.
    ASSERT_LT(where + size, bytes.size());
    // Writes eight bytes of 0xA5 into the middle of the compressed stream, and saves the result as
    // a separate copy.
    bytes.replace(std::size_t(where + size / 2), 8, std::string(8, '\xa5'));
    test::writeFile(dir.file("damaged.nc"), bytes);
    Loaded before(test::testData("small.fld"));
    const Model copy = before.ws.model;
    try {
        readFields(before.ws, dir.file("damaged.nc"), before.msg, before.progress);
        ADD_FAILURE() << "a damaged layer was read";
    } catch (const FileError& e) {
        EXPECT_TRUE(
            contains(e.what(), "cannot read temperature (is the file damaged or cut short?)"))
            << e.what();
    }
    // The refused read leaves the small.fld model unchanged.
    expectSameFields(copy, before.ws.model);
}

TEST(NetCdf, FailedWriteKeepsThePreviousFile) {
    test::TempDir dir;
    Loaded a(test::testData("small.fld"));
    test::writeFile(dir.file("keep.nc"), "old");
    // With no region loaded the write fails, and keep.nc must still hold "old" afterwards.
    a.ws.model.RegionLoaded = false;
    EXPECT_THROW(writeNetCdf(a.ws, dir.file("keep.nc"), "Quorlen"), FileError);
    EXPECT_EQ(test::readFile(dir.file("keep.nc")), "old");
    a.ws.model.RegionLoaded = true;
    // A target folder that does not exist also ends in FileError.
    EXPECT_THROW(writeNetCdf(a.ws, dir.file("no/such/folder.nc"), "Quorlen"), FileError);
}

} // namespace
} // namespace quorlen

namespace quorlen {
namespace {

// Model output as ocean models and climatologies write it: three time steps (noleap
// calendar), levels as heights without bounds, potential temperature, absolute salinity,
// currents and sea level, float longitudes in the 0-360 form running across 0, no sea
// depth. Column (c, r) holds levels[r * 3 + c] levels; a value is step * 100 + level * 10 +
// the column's number.
std::string modelOutputCdl(const std::string& extra = "", const std::string& extraData = "",
                           const std::string& lon = "359.f, 2.e-4f, 1.f") {
    // The number of levels per column, indexed by cell = row × 3 + column: the first row has 3, 2
    // and 0 levels, the second 1, 3 and 2. A cell is wet at level k when k is below its count.
    const int levels[] = {3, 2, 0, 1, 3, 2};
    std::string t, s, u, zos;
    for (int step = 0; step < 3; ++step) {
        for (int k = 0; k < 3; ++k)
            for (int cell = 0; cell < 6; ++cell) {
                const bool wet = k < levels[cell];
                // Temperature is step × 100 + k × 10 + cell, so step 1 at level 2 of cell 4 gives
                // 124. Salinity is 30 + cell, both currents are 0.25 m/s, and sea level is step +
                // 0.5 on cells with any level.
                const std::string v = wet ? std::to_string(step * 100 + k * 10 + cell) : "_";
                t += (t.empty() ? "" : ", ") + v;
                s += (s.empty() ? "" : ", ") + (wet ? std::to_string(30 + cell) : "_");
                u += std::string(u.empty() ? "" : ", ") + (wet ? "0.25" : "_");
            }
        for (int cell = 0; cell < 6; ++cell)
            zos += (zos.empty() ? "" : ", ") + (levels[cell] ? std::to_string(step) + ".5" : "_");
    }
    // Levels are heights, negative below the surface, with positive "up". In the noleap calendar,
    // days 0, 59 and 365 are 1 January, 1 March and the next 1 January.
    return "netcdf model {\n"
           "dimensions: time = UNLIMITED ; lev = 3 ; lat = 2 ; lon = 3 ;\n"
           "variables:\n"
           "  double time(time) ; time:units = \"days since 2000-01-01\" ;\n"
           "    time:calendar = \"noleap\" ;\n"
           "  float lev(lev) ; lev:units = \"m\" ; lev:positive = \"up\" ;\n"
           "  float lat(lat) ; lat:units = \"degrees_north\" ;\n"
           "  float lon(lon) ; lon:units = \"degrees_east\" ;\n"
           "  float thetao(time, lev, lat, lon) ; thetao:_FillValue = 1.e20f ;\n"
           "    thetao:standard_name = \"sea_water_potential_temperature\" ;\n"
           "    thetao:long_name = \"Temperature\" ; thetao:units = \"degC\" ;\n"
           "  float so(time, lev, lat, lon) ; so:_FillValue = 1.e20f ;\n"
           "    so:standard_name = \"sea_water_absolute_salinity\" ; so:units = \"g kg-1\" ;\n"
           "  float uo(time, lev, lat, lon) ; uo:_FillValue = 1.e20f ;\n"
           "    uo:standard_name = \"eastward_sea_water_velocity\" ; uo:units = \"m s-1\" ;\n"
           "  float vo(time, lev, lat, lon) ; vo:_FillValue = 1.e20f ;\n"
           "    vo:standard_name = \"northward_sea_water_velocity\" ; vo:units = \"m s-1\" ;\n"
           "  float zos(time, lat, lon) ; zos:_FillValue = 1.e20f ;\n"
           "    zos:standard_name = \"sea_surface_height_above_geoid\" ; zos:units = \"m\" ;\n" +
           extra +
           "data:\n"
           "  time = 0, 59, 365 ;\n"
           "  lev = -0.5, -10, -30 ;\n"
           "  lat = 10, 10.5 ;\n"
           "  lon = " +
           lon +
           " ;\n"
           "  thetao = " +
           t + " ;\n  so = " + s + " ;\n  uo = " + u + " ;\n  vo = " + u + " ;\n  zos = " + zos +
           " ;\n" + extraData + "}\n";
}

// Everything in one file opens as a region: the step asked for, its time in the file's
// calendar, layers between the levels, the sea depth from the deepest level with a value.
TEST(NetCdfModelOutput, OpensAsTheRegionWithTheStepAskedFor) {
    test::TempDir dir;
    const std::string nc = makeNc(dir, "model", modelOutputCdl());
    Workspace ws;
    test::ScriptedMessages msg;
    NoProgress progress;
    // The last argument is the step, counted from 0. Step 1 is day 59, 1 March, hence the time
    // stamp 2000030100.
    readFields(ws, nc, msg, progress, 1);
    const Model& m = ws.model;
    EXPECT_EQ(m.iEnd, 3);
    EXPECT_EQ(m.jEnd, 2);
    // The rows lie 0.5 degrees of latitude apart, at 111120 m a degree.
    EXPECT_NEAR(m.CellSize, 0.5 * 111120, 1e-6);
    EXPECT_DOUBLE_EQ(m.LatOrigin, 10);
    EXPECT_NEAR(m.LonOrigin, -1, 1e-9); // across 0: west of Greenwich rather than past 360
    EXPECT_DOUBLE_EQ(m.TimeStamp, 2000030100);
    ASSERT_EQ(m.nLayers, 3);
    // The boundaries lie midway between the level depths: (0.5 + 10) / 2 = 5.25 and (10 + 30) / 2
    // = 20.
    EXPECT_EQ(m.LayerDepth[1], 5.25f);
    EXPECT_EQ(m.LayerDepth[2], 20.0f);
    // The deepest level's bottom: 30 m and as deep again below as its upper half above.
    const float depth[2][3] = {{40, 20, 0}, {5.25f, 40, 20}};
    // Cells with all three levels reach 30 + (30 - 20) = 40 m. Cells whose deepest level is at 10
    // m or 0.5 m end at the next boundary, 20 or 5.25. The cell without levels is 0.
    for (int j = 1; j <= 2; ++j)
        for (int i = 1; i <= 3; ++i)
            EXPECT_EQ(m.Depth(i, j), depth[j - 1][i - 1]) << i << "," << j;
    EXPECT_EQ(m.LayerCount(1, 1), 3);
    EXPECT_EQ(m.LayerCount(3, 1), 0);
    EXPECT_EQ(m.LayerCount(1, 2), 1);
    // Cell (2, 2) is file cell 4: step 1 at level index 2 gives 100 + 20 + 4. Cell (1, 1) at level
    // index 1 gives 110.
    EXPECT_EQ(m.Temperature(2, 2, 3), 100 + 20 + 4);
    EXPECT_EQ(m.Temperature(1, 1, 2), 100 + 10 + 0);
    // Cell (3, 2) is file cell 5, so its salinity is 30 + 5.
    EXPECT_EQ(m.Salinity(3, 2, 2), 35);
    // 0.25 m/s is 25 cm/s.
    EXPECT_FLOAT_EQ(m.UVel(1, 1, 1), 25); // cm/s
    EXPECT_FLOAT_EQ(m.VVel(2, 2, 3), 25);
    // The sea level of step 1 on a wet cell is 1.5 m.
    EXPECT_FLOAT_EQ(m.Level(2, 1), 1.5f);
    EXPECT_EQ(m.fieldName(fTemperature), "Potential temperature");
    EXPECT_EQ(m.fieldName(fSalinity), "Absolute salinity");
    EXPECT_EQ(m.fieldName(fVelocity), "Velocity");
    EXPECT_FALSE(m.fieldName(fLevel).empty());
    // The one message says that the sea depth came from the deepest level of thetao.
    ASSERT_EQ(msg.log.size(), 1u);
    EXPECT_TRUE(contains(msg.log[0].text, "deepest level of thetao")) << msg.log[0].text;

    // Without a step the first; a sea depth of its own wins over the levels.
    Workspace first;
    // msg still holds the first read's message, and only the model is checked here.
    readFields(first, nc, msg, progress);
    EXPECT_EQ(first.model.Temperature(2, 2, 3), 20 + 4);
    EXPECT_DOUBLE_EQ(first.model.TimeStamp, 2000010100);
    Workspace own;
    msg.log.clear();
    readFields(own,
               makeNc(dir, "deptho",
                      modelOutputCdl("  float deptho(lat, lon) ; deptho:units = \"m\" ;\n"
                                     "    deptho:_FillValue = 1.e20f ;\n",
                                     "  deptho = 35, 18, _, 6, 38, 19 ;\n")),
               msg, progress);
    // deptho gives cell (1, 1) 35 m, where its levels alone would give 40. Its 18 m on cell (2, 1)
    // lies between the boundaries 5.25 and 20, which makes two layers.
    EXPECT_EQ(own.model.Depth(1, 1), 35);
    EXPECT_EQ(own.model.Depth(3, 2), 19);
    EXPECT_EQ(own.model.LayerCount(2, 1), 2);
    ASSERT_EQ(msg.log.size(), 1u);
    EXPECT_TRUE(contains(msg.log[0].text, "the sea depth is deptho")) << msg.log[0].text;
}

// Cells of another shape than the region's (here as wide in degrees as high) are shown on
// square cells as small as the finer direction, each taking the nearest of the file's.
TEST(NetCdfModelOutput, OtherCellShapesShowEveryValueOnSquareCells) {
    test::TempDir dir;
    Workspace ws;
    test::ScriptedMessages msg;
    NoProgress progress;
    // The longitudes 359, 359.5 and 0 are 0.5 degrees apart, as far as the rows are.
    readFields(ws, makeNc(dir, "square", modelOutputCdl("", "", "359.f, 359.5f, 0.f")), msg,
               progress);
    const Model& m = ws.model;
    // The file's 3 × 2 values become 3 × 3 square cells.
    EXPECT_EQ(m.iEnd, 3);
    EXPECT_EQ(m.jEnd, 3);
    EXPECT_NEAR(m.CellSize, 0.25 * 111120, 0.01 * 111120);
    EXPECT_DOUBLE_EQ(m.LonOrigin, 359);
    // Region cell (2, 1) at layer 2 takes file cell 1 at step 0, giving 10 + 1. Region cell (2, 3)
    // at layer 3 takes file cell 4, giving 20 + 4. Region cell (1, 3) takes file cell 3, whose
    // single level gives a depth of 5.25.
    EXPECT_EQ(m.Temperature(2, 1, 2), 10 + 1);
    EXPECT_EQ(m.Temperature(2, 3, 3), 20 + 4);
    EXPECT_EQ(m.Depth(1, 3), 5.25f);
    // The one message reports the change to square cells.
    ASSERT_EQ(msg.log.size(), 1u);
    EXPECT_TRUE(contains(msg.log[0].text, "square cells")) << msg.log[0].text;
}

// Grids no region can be and files that do not say enough are refused, naming why and
// where such files go instead; the fields in memory stay.
TEST(NetCdfModelOutput, GridsThatAreNoRegionAreRefusedSayingWhy) {
    test::TempDir dir;
    // Replaces the first occurrence of from in a copy of c and reports a text it does not find.
    auto edited = [](std::string c, const std::string& from, const std::string& to) {
        EXPECT_NE(c.find(from), std::string::npos) << from;
        c.replace(c.find(from), from.size(), to);
        return c;
    };
    const std::string base = modelOutputCdl();
    // Latitudes and longitudes both lie on y and x, so the grid is curvilinear.
    const std::string curvilinear =
        "netcdf curved {\n"
        "dimensions: z = 1 ; y = 2 ; x = 2 ;\n"
        "variables:\n"
        "  float z(z) ; z:standard_name = \"depth\" ; z:units = \"m\" ;\n"
        "  float lat(y, x) ; lat:standard_name = \"latitude\" ;\n"
        "  float lon(y, x) ; lon:standard_name = \"longitude\" ;\n"
        "  float t(z, y, x) ; t:standard_name = \"sea_water_temperature\" ;\n"
        "data:\n  z = 5 ;\n  lat = 60, 60.2, 60.5, 60.7 ;\n  lon = 10, 10.5, 9.9, 10.4 ;\n"
        "  t = 1, 2, 3, 4 ;\n}\n";
    // Values on three nodes of a single dimension, with no grid.
    const std::string mesh = "netcdf mesh {\n"
                             "dimensions: z = 1 ; node = 3 ;\n"
                             "variables:\n"
                             "  float z(z) ; z:standard_name = \"depth\" ; z:units = \"m\" ;\n"
                             "  float lat(node) ; lat:standard_name = \"latitude\" ;\n"
                             "  float lon(node) ; lon:standard_name = \"longitude\" ;\n"
                             "  float t(z, node) ; t:standard_name = \"sea_water_temperature\" ;\n"
                             "data:\n  z = 5 ;\n  lat = 60, 60.2, 60.5 ;\n  lon = 10, 10.5, 9.9 ;\n"
                             "  t = 1, 2, 3 ;\n}\n";
    const struct {
        const char* name;
        std::string cdl;
        // The step to read, counted from 0. pastlast asks for step 3 of three, which the message
        // calls step 4.
        std::size_t step;
        std::string why;
    } cases[] = {
        {"curved", curvilinear, 0, "its lat is a 2D latitude of a curvilinear grid"},
        {"mesh", mesh, 0, "lies on the points of an unstructured mesh (node)"},
        {"sigma",
         edited(base, "lev:units", "lev:standard_name = \"ocean_sigma_coordinate\" ; lev:units"), 0,
         "its vertical coordinate lev (ocean_sigma_coordinate) follows the sea floor"},
        {"pastlast", base, 3, "it holds 3 time steps; step 4 is past the last"},
        {"dbar", edited(base, "lev:units = \"m\"", "lev:units = \"dbar\""), 0,
         "its depth coordinate lev is in \"dbar\"; this program needs depths in metres"},
        {"nolevels", edited(base, "lev:units = \"m\" ;", ""), 0,
         "its depth coordinate lev has no units"},
        {"nounits", edited(base, "thetao:units = \"degC\" ;", ""), 0,
         "its variable thetao has no units"},
        {"pole", edited(base, "lat = 10, 10.5", "lat = 90, 90.5"), 0,
         "its latitude 90.5 in lat is not a latitude"},
        {"nodepth",
         edited(
             edited(base, "  float lev(lev) ; lev:units = \"m\" ; lev:positive = \"up\" ;\n", ""),
             "  lev = -0.5, -10, -30 ;\n", ""),
         0, "it has no depth coordinate"},
    };
    // Each case again starts from small.fld and must leave it as it was.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded before(test::testData("small.fld"));
        const Model copy = before.ws.model;
        try {
            readFields(before.ws, makeNc(dir, c.name, c.cdl), before.msg, before.progress, c.step);
            ADD_FAILURE() << "read";
        } catch (const FileError& e) {
            EXPECT_TRUE(contains(e.what(), c.why)) << e.what();
            // Only the curved, mesh and sigma refusals point to the import command; the other
            // messages must not.
            const bool elsewhere = std::string(c.name) == "curved" ||
                                   std::string(c.name) == "mesh" || std::string(c.name) == "sigma";
            EXPECT_EQ(contains(e.what(), "File > Import gridded field"), elsewhere) << e.what();
        }
        expectSameFields(copy, before.ws.model);
    }
}

} // namespace
} // namespace quorlen

namespace quorlen {
namespace {

// Levels of model output as compressed products keep them: the temperature packed into 16-bit
// integers, the salinity as singles, each level cut into chunks of 2 x 2 that the 3 x 5 plane
// does not fill at its edges; without them (`chunked` false) the library reads the file as it
// stands.
std::string tiledCdl(bool chunked) {
    // When chunked, each variable gets chunks of one time, one level and 2 × 2 cells, with deflate
    // level 1 and shuffle. Otherwise it gets no storage attributes.
    const auto stored = [&](const std::string& v) {
        return chunked ? "    " + v + ":_ChunkSizes = 1, 1, 2, 2 ; " + v + ":_DeflateLevel = 1 ; " +
                             v + ":_Shuffle = \"true\" ;\n"
                       : std::string();
    };
    std::string t, s;
    for (int k = 0; k < 2; ++k)
        for (int n = 0; n < 15; ++n) {
            // n runs over the 15 cells row by row. The fifth column (n % 5 == 4) is dry on both
            // levels, and on the second level each cell with n divisible by 3 is dry too.
            const bool wet = n % 5 != 4 && (k == 0 || n % 3 != 0);
            // The temperature is stored as k × 1000 + n × 37 - 300 and unpacked with scale 0.001
            // and offset 10. The salinity, 30 + k + n × 0.25, is stored as singles with NaN as its
            // fill value.
            t += std::string(t.empty() ? "" : ", ") +
                 (wet ? std::to_string(k * 1000 + n * 37 - 300) : "-32767s");
            s += std::string(s.empty() ? "" : ", ") +
                 (wet ? std::to_string(30 + k + n * 0.25) : "NaNf");
        }
    // 3 rows by 5 columns in chunks of 2 × 2, so the third row and the fifth column fill only part
    // of their chunks.
    return "netcdf tiled {\n"
           "dimensions: time = 1 ; depth = 2 ; lat = 3 ; lon = 5 ;\n"
           "variables:\n"
           "  double time(time) ; time:units = \"hours since 1950-01-01\" ;\n"
           "  float depth(depth) ; depth:units = \"m\" ; depth:standard_name = \"depth\" ;\n"
           "  float lat(lat) ; lat:units = \"degrees_north\" ;\n"
           "  float lon(lon) ; lon:units = \"degrees_east\" ;\n"
           "  short thetao(time, depth, lat, lon) ; thetao:_FillValue = -32767s ;\n"
           "    thetao:scale_factor = 0.001f ; thetao:add_offset = 10.f ;\n"
           "    thetao:units = \"degrees_C\" ;\n"
           "    thetao:standard_name = \"sea_water_potential_temperature\" ;\n" +
           stored("thetao") +
           "  float so(time, depth, lat, lon) ; so:_FillValue = NaNf ; so:units = \"1e-3\" ;\n"
           "    so:standard_name = \"sea_water_salinity\" ;\n" +
           stored("so") +
           "data:\n"
           "  time = 640572 ; depth = 1, 3 ; lat = 50, 50.1, 50.2 ;\n"
           "  lon = 0, 0.2, 0.4, 0.6, 0.8 ;\n"
           "  thetao = " +
           t + " ;\n  so = " + s + " ;\n}\n";
}

// Chunks inflated here, edge chunks cut to the plane and integers unpacked, give exactly
// what the library gives for the same numbers.
TEST(NetCdfModelOutput, LevelsKeptInCompressedChunksReadAsTheLibraryReadsThem) {
    test::TempDir dir;
    const std::string tiled = makeNc(dir, "tiled", tiledCdl(true));
    {
        PackedChunkReader packed(tiled);
        EXPECT_TRUE(packed.takesPlanes("thetao"));
        EXPECT_TRUE(packed.takesPlanes("so"));
    }
    // The reference holds the same values as a classic file with no storage attributes, which the
    // library reads as stored.
    Loaded fromChunks(tiled), asStored(makeNc(dir, "plain", tiledCdl(false), "classic"));
    const Model& m = fromChunks.ws.model;
    ASSERT_EQ(m.iEnd, 5);
    ASSERT_EQ(m.jEnd, 3);
    // Cell (4, 3) is n = 2 × 5 + 3 = 13, and 13 × 37 - 300 = 181, so the temperature is 10.181.
    EXPECT_FLOAT_EQ(m.Temperature(4, 3, 1), float(10 + 0.001 * (13 * 37 - 300)));
    // Cell (3, 2) is n = 7, at level 2: 30 + 1 + 1.75.
    EXPECT_FLOAT_EQ(m.Salinity(3, 2, 2), 30 + 1 + 7 * 0.25f);
    // Cell (5, 1) is n = 4, in the dry fifth column. Cell (1, 1) is n = 0, which is dry on level 2
    // since 0 is divisible by 3, so it has one layer.
    EXPECT_EQ(m.LayerCount(5, 1), 0);
    EXPECT_EQ(m.LayerCount(1, 1), 1);
    expectSameFields(fromChunks.ws.model, asStored.ws.model);
}

} // namespace
} // namespace quorlen
