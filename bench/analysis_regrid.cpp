// Laying a gridded source onto a region: a 1/12-degree source of 50 levels over the Baltic
// (a smooth temperature, a varying bottom, land where the bottom rises above the surface),
// read and laid onto the bundled region made four times finer in each direction. Writes the
// source and the wet layer-cells' positions for xarray, and our values beside them.
#include "analysis/Regrid.h"
#include "bench/BenchSupport.h"
#include "core/Coordinates.h"
#include "core/MemoryPolicy.h"
#include "core/RegionFile.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <netcdf.h>
#include <string>
#include <vector>

using namespace quorlen;

namespace {

constexpr double Step = 1.0 / 12;
constexpr std::size_t NLon = 265, NLat = 163, NDepth = 50; // 9..31 E, 53..66.5 N

double bottomAt(double lat, double lon) {
    return -30 + 280 * (0.5 + 0.5 * std::sin(lon * 0.7) * std::cos(lat * 0.9));
}

void check(int status) {
    if (status != NC_NOERR) {
        std::fprintf(stderr, "netCDF: %s\n", nc_strerror(status));
        std::exit(1);
    }
}

void writeSource(const std::string& path) {
    int nc = 0, dz = 0, dy = 0, dx = 0, vz = 0, vy = 0, vx = 0, v = 0;
    check(nc_create(path.c_str(), NC_NETCDF4 | NC_CLOBBER, &nc));
    check(nc_def_dim(nc, "depth", NDepth, &dz));
    check(nc_def_dim(nc, "lat", NLat, &dy));
    check(nc_def_dim(nc, "lon", NLon, &dx));
    check(nc_def_var(nc, "depth", NC_DOUBLE, 1, &dz, &vz));
    check(nc_put_att_text(nc, vz, "units", 1, "m"));
    check(nc_put_att_text(nc, vz, "positive", 4, "down"));
    check(nc_def_var(nc, "lat", NC_DOUBLE, 1, &dy, &vy));
    check(nc_put_att_text(nc, vy, "units", 13, "degrees_north"));
    check(nc_def_var(nc, "lon", NC_DOUBLE, 1, &dx, &vx));
    check(nc_put_att_text(nc, vx, "units", 12, "degrees_east"));
    const int dims[] = {dz, dy, dx};
    check(nc_def_var(nc, "thetao", NC_FLOAT, 3, dims, &v));
    check(nc_put_att_text(nc, v, "units", 4, "degC"));
    const float fill = 1e20f;
    check(nc_put_att_float(nc, v, "_FillValue", NC_FLOAT, 1, &fill));
    check(nc_enddef(nc));
    std::vector<double> depth(NDepth), lat(NLat), lon(NLon);
    for (std::size_t k = 0; k < NDepth; ++k)
        depth[k] = 0.5 + 0.12 * double(k * k); // 0.5 .. 288 m, finer near the surface
    for (std::size_t y = 0; y < NLat; ++y)
        lat[y] = 53 + Step * double(y);
    for (std::size_t x = 0; x < NLon; ++x)
        lon[x] = 9 + Step * double(x);
    std::vector<float> values;
    values.reserve(NDepth * NLat * NLon);
    for (double z : depth)
        for (double la : lat)
            for (double lo : lon)
                values.push_back(z > bottomAt(la, lo) ? fill
                                                      : float(4 + 12 * std::cos((la - 53) / 8) +
                                                              2 * std::sin(lo / 3) - 0.03 * z));
    check(nc_put_var_double(nc, vz, depth.data()));
    check(nc_put_var_double(nc, vy, lat.data()));
    check(nc_put_var_double(nc, vx, lon.data()));
    check(nc_put_var_float(nc, v, values.data()));
    check(nc_close(nc));
}

} // namespace

int main(int argc, char** argv) {
    keepFreedMemoryForReuse(); // as the program's main() does
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s REGION OUTDIR [time]\n", argv[0]);
        return 2;
    }
    const std::string out = argv[2];
    const std::string source = out + "/source.nc";
    bench::StderrMessages msg;
    Workspace coarse;
    loadRegion(coarse, argv[1], msg);
    Workspace ws;
    bench::finerRegion(coarse.model, ws.model, 4);
    ws.model.setDefaultFieldNames();
    const Model& m = ws.model;
    const RegridRequest request{source, "thetao", fTemperature, 0};
    // "time": only the timing, for rounds that alternate with xarray.
    if (argc > 3 && std::string(argv[3]) == "time") {
        double best = 1e30;
        for (int r = 0; r < 3; ++r) {
            const auto t0 = std::chrono::steady_clock::now();
            layGriddedField(ws, request, msg);
            best = std::min(
                best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        }
        std::printf("seconds=%.4f\n", best);
        return 0;
    }
    writeSource(source);
    if (!layGriddedField(ws, request, msg)) return 1;
    // Wet layer-cells: latitude, longitude, layer middle and our value, as doubles.
    std::ofstream pts(out + "/points.bin", std::ios::binary);
    long wet = 0;
    for (int i = 1; i <= m.iEnd; ++i)
        for (int j = 1; j <= m.jEnd; ++j) {
            const auto [la, lo] = latLonOf(m, ws.projection, i, j);
            for (int k = 1, n = m.LayerCount(i, j); k <= n; ++k) {
                const double top = m.LayerDepth[std::size_t(k - 1)];
                const double bottom = k < n ? m.LayerDepth[std::size_t(k)] : m.Depth(i, j);
                const double row[] = {la, lo, (top + bottom) / 2, m.Temperature(i, j, k)};
                pts.write(reinterpret_cast<const char*>(row), sizeof row);
                ++wet;
            }
        }
    std::printf("grid=%d x %d x %d\nwet=%ld\n", m.iEnd, m.jEnd, m.nLayers, wet);
    return 0;
}
