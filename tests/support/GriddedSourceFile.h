// Gridded sources as other tools write them, made with the netCDF library for the tests of
// laying such files onto a region: (time, depth, y, x) with 1D or 2D coordinates.
#pragma once

#include "tests/support/TestSupport.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <netcdf.h>
#include <string>
#include <vector>

namespace quorlen::test {

// Describes one gridded source to write: grid size, time steps, coordinates, depth axis, variable
// attributes and the function giving each value.
struct Source {
    std::size_t nx = 0, ny = 0, steps = 1;
    // Maps grid column x and row y to latitude and longitude; with 1D coordinates, only the first
    // column and the first row of its results are written.
    std::function<std::pair<double, double>(std::size_t x, std::size_t y)> latLon;
    bool twoD = false; // 2D latitude and longitude (a curvilinear grid)
    std::vector<double> depth{0, 7, 18, 45};
    bool withDepth = true;
    std::string depthUnits = "m", positive = "down";
    std::string units = "degC", longName = "Sea water temperature";
    // NaN: land (written as the fill value).
    std::function<double(std::size_t step, double z, double lat, double lon)> value;
    // Set: sigma levels (`depth` holds them, 0 to -1) over a sea this deep, its surface 0.5 m
    // above rest; the value function still receives depths.
    std::function<double(double lat, double lon)> seaDepth;
};

inline void ncOk(int status) {
    ASSERT_EQ(status, NC_NOERR) << nc_strerror(status);
}

inline void text(int nc, int var, const char* name, const std::string& value) {
    if (!value.empty()) ncOk(nc_put_att_text(nc, var, name, value.size(), value.c_str()));
}

// Writes the source as a netCDF-4 file named name.nc in the folder, holding a float variable
// "temp" over (time, depth, y, x), or over (time, y, x) when withDepth is false, and returns its
// path.
inline std::string writeSource(const TempDir& dir, const std::string& name, const Source& s) {
    const std::string path = dir.file(name + ".nc");
    int nc = 0, dt = 0, dz = 0, dy = 0, dx = 0, vt = 0, vz = 0, vlat = 0, vlon = 0, v = 0;
    ncOk(nc_create(path.c_str(), NC_NETCDF4 | NC_CLOBBER, &nc));
    ncOk(nc_def_dim(nc, "time", s.steps, &dt));
    if (s.withDepth) ncOk(nc_def_dim(nc, "depth", s.depth.size(), &dz));
    ncOk(nc_def_dim(nc, "y", s.ny, &dy));
    ncOk(nc_def_dim(nc, "x", s.nx, &dx));
    ncOk(nc_def_var(nc, "time", NC_DOUBLE, 1, &dt, &vt));
    text(nc, vt, "units", "hours since 2000-01-01 00:00:00");
    int vh = 0, veta = 0;
    // With seaDepth set, the depth axis is written as sigma levels, with a bathymetry "h" over (y,
    // x) and a surface elevation "zeta" over (time, y, x) named in formula_terms.
    if (s.withDepth && s.seaDepth) {
        ncOk(nc_def_var(nc, "depth", NC_DOUBLE, 1, &dz, &vz));
        text(nc, vz, "standard_name", "ocean_sigma_coordinate");
        text(nc, vz, "positive", "up");
        text(nc, vz, "formula_terms", "sigma: depth eta: zeta depth: h");
        const int yx2[] = {dy, dx}, tyx[] = {dt, dy, dx};
        ncOk(nc_def_var(nc, "h", NC_DOUBLE, 2, yx2, &vh));
        text(nc, vh, "units", "m");
        ncOk(nc_def_var(nc, "zeta", NC_DOUBLE, 3, tyx, &veta));
        text(nc, veta, "units", "m");
    } else if (s.withDepth) {
        ncOk(nc_def_var(nc, "depth", NC_DOUBLE, 1, &dz, &vz));
        text(nc, vz, "standard_name", "depth");
        text(nc, vz, "units", s.depthUnits);
        text(nc, vz, "positive", s.positive);
    }
    const int yx[] = {dy, dx};
    // 2D coordinates are named nav_lat and nav_lon over (y, x); 1D ones reuse the names of the y
    // and x dimensions.
    ncOk(nc_def_var(nc, s.twoD ? "nav_lat" : "y", NC_DOUBLE, s.twoD ? 2 : 1, s.twoD ? yx : &dy,
                    &vlat));
    ncOk(nc_def_var(nc, s.twoD ? "nav_lon" : "x", NC_DOUBLE, s.twoD ? 2 : 1, s.twoD ? yx : &dx,
                    &vlon));
    text(nc, vlat, "standard_name", "latitude");
    text(nc, vlon, "units", "degrees_east");
    std::vector<int> dims{dt};
    if (s.withDepth) dims.push_back(dz);
    dims.insert(dims.end(), {dy, dx});
    ncOk(nc_def_var(nc, "temp", NC_FLOAT, int(dims.size()), dims.data(), &v));
    text(nc, v, "units", s.units);
    text(nc, v, "long_name", s.longName);
    // Land cells are written as this value, which is also declared as the variable's _FillValue.
    const float fill = 1e20f;
    ncOk(nc_put_att_float(nc, v, "_FillValue", NC_FLOAT, 1, &fill));
    ncOk(nc_enddef(nc));

    // Coordinates are gathered row by row (y outer, x inner), the same order as the value loop and
    // the netCDF layout of (y, x).
    std::vector<double> lat, lon;
    for (std::size_t y = 0; y < s.ny; ++y)
        for (std::size_t x = 0; x < s.nx; ++x) {
            const auto [la, lo] = s.latLon(x, y);
            lat.push_back(la);
            lon.push_back(lo);
        }
    if (s.twoD) {
        ncOk(nc_put_var_double(nc, vlat, lat.data()));
        ncOk(nc_put_var_double(nc, vlon, lon.data()));
    } else {
        std::vector<double> la, lo;
        for (std::size_t y = 0; y < s.ny; ++y)
            la.push_back(lat[y * s.nx]);
        for (std::size_t x = 0; x < s.nx; ++x)
            lo.push_back(lon[x]);
        ncOk(nc_put_var_double(nc, vlat, la.data()));
        ncOk(nc_put_var_double(nc, vlon, lo.data()));
    }
    if (s.withDepth) ncOk(nc_put_var_double(nc, vz, s.depth.data()));
    std::vector<float> values;
    // Without a depth axis there is one level, and the value function receives depth 0.
    const std::vector<double> levels = s.withDepth ? s.depth : std::vector<double>{0};
    std::vector<double> h, eta;
    // The bathymetry is evaluated once per grid point and shared by every time step and level.
    for (std::size_t p = 0; p < lat.size() && s.seaDepth; ++p)
        h.push_back(s.seaDepth(lat[p], lon[p]));
    for (std::size_t t = 0; t < s.steps; ++t)
        for (double z : levels)
            for (std::size_t p = 0; p < lat.size(); ++p) {
                // Sigma levels: the depth of level z where the sea is h deep.
                const double depth = s.seaDepth ? -0.5 - z * (h[p] + 0.5) : z;
                const double f = s.value(t, depth, lat[p], lon[p]);
                values.push_back(std::isnan(f) ? fill : float(f));
            }
    if (s.seaDepth) {
        ncOk(nc_put_var_double(nc, vh, h.data()));
        // The elevation is 0.5 at every point of every step, matching the 0.5 used in the depth
        // formula.
        eta.assign(lat.size() * s.steps, 0.5);
        ncOk(nc_put_var_double(nc, veta, eta.data()));
    }
    ncOk(nc_put_var_float(nc, v, values.data()));
    ncOk(nc_close(nc));
    return path;
}

// A regular source from (lat0, lon0) with steps dLat, dLon.
inline std::function<std::pair<double, double>(std::size_t, std::size_t)>
regular(double lat0, double lon0, double dLat, double dLon) {
    // Column x steps longitude and row y steps latitude, so regular(50, 10, 0.5, 1) at x = 2, y =
    // 3 gives (51.5, 12).
    return [=](std::size_t x, std::size_t y) {
        return std::pair{lat0 + dLat * double(y), lon0 + dLon * double(x)};
    };
}

} // namespace quorlen::test
