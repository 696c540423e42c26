// One 3D variable of a CF netCDF file from another tool (model output, a climatology) read as
// a source for laying onto the region: its latitudes and longitudes (1D or 2D, curvilinear
// too), its depth levels and one time step of values, in units this program uses.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace quorlen {

// A variable a file offers: over depth and the horizontal, with or without time.
struct GriddedVariable {
    std::string name, longName, units;
    std::size_t steps = 1;
};

// The variables of `path` that have a depth and a horizontal dimension. Throws FileError when
// the file cannot be read.
std::vector<GriddedVariable> griddedVariables(const std::string& path);

// The part of the world a source is read for: a source larger than the region is read only
// around it.
struct LatLonBox {
    double latMin, latMax, lonMin, lonMax;
};

struct GriddedSource {
    std::size_t nx = 0, ny = 0, nz = 0;
    std::vector<double> lat, lon; // [y * nx + x], degrees; longitudes within one 360° turn
    std::vector<double> depth;    // [z], metres downwards, increasing; empty: see levelDepth
    // Terrain-following levels (sigma and s-coordinates through their CF formula terms): the
    // depth of every level and point, as `values`, shallowest first; empty for depth levels.
    std::vector<float> levelDepth;
    std::vector<float> values;   // [(z * ny + y) * nx + x]; NaN: land or below the bottom
    std::string longName, units; // units after the conversion to this program's

    float value(std::size_t z, std::size_t y, std::size_t x) const {
        return values[(z * ny + y) * nx + x];
    }
    double depthAt(std::size_t z, std::size_t y, std::size_t x) const {
        return levelDepth.empty() ? depth[z] : double(levelDepth[(z * ny + y) * nx + x]);
    }
};

// `lon` moved by whole turns to within half a turn of `centre`, so that a source in 0..360
// and a region west of Greenwich meet.
double longitudeNear(double lon, double centre);

// Reads time step `step` (0 = the first) of `variable`, the horizontal cut down to the points
// around `around` when given. Kelvin become degrees Celsius. Throws FileError naming what is
// missing or wrong: no such variable, no depth coordinate or one in unknown units, latitudes
// or longitudes out of range, a step past the last, a variable without units.
GriddedSource readGriddedSource(const std::string& path, const std::string& variable,
                                std::size_t step, const std::optional<LatLonBox>& around = {});

} // namespace quorlen
