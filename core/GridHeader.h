// What a region or field file says about its grid, checked before anything is allocated,
// and how it becomes the model's grid. Shared by the region and field file readers.
#pragma once

#include "core/Messages.h"
#include "core/Model.h"

#include <string>

namespace quorlen {

// Bounds beyond these are not a sea region but a damaged file; they also keep every index
// below 99999, the end marker of the field files.
inline constexpr long long MaxGridIndex = 50000;
inline constexpr long long MaxGridCells = 25'000'000; // (iEnd + 1) * (jEnd + 1)

struct GridHeader {
    long long iBegin = 1, iEnd = 0, jBegin = 1, jEnd = 0, nLayers = 0;
    double cellSize = 0;                // as written: negative when offsets follow
    double latitude = 0, longitude = 0; // degrees * 100 + minutes
};

// Throws FileError(path, line) unless the bounds, the layer count, the cell size and the
// origin describe a grid the model can hold.
void checkGrid(const GridHeader& g, const std::string& path, int line);

// The limits of the grid values the program can hold, write and read back. Cell sizes
// below a tenth of a metre do not survive the files' one decimal; offsets and depths past
// these are no place on Earth.
inline constexpr double MinCellSize = 0.1;
inline constexpr double MaxCellSize = 1'000'000;
inline constexpr double MaxOffset = 100'000'000;
inline constexpr double MaxSeaDepth = 12'000; // deeper than the deepest trench
// Longitudes east or west of Greenwich, or counted to 360 east.
inline constexpr double MinLongitude = -180, MaxLongitude = 360;
// A latitude above 90 marks a projected grid (the files write 99 degrees); none goes past
// this.
inline constexpr double MaxProjectedMark = 100;

// How a file names the grid values, for the messages.
struct GridValueNames {
    std::string cellSize = "the cell size";
    std::string latitude = "the latitude of the origin";
    std::string longitude = "the longitude of the origin";
    std::string xOffset = "the x offset";
    std::string yOffset = "the y offset";
};

// Throws FileError(path, line) naming the first value of the model's grid (cell size,
// origin, offsets) that is not a number within the limits above, or when the grid reaches
// across the 180° meridian (checkLongitudeSpan).
void checkGridValues(const Model& m, const std::string& path, int line,
                     const GridValueNames& names = {});
// Throws FileError(path, line) unless LayerDepth[1..nLayers - 1] grow downwards from the
// surface and stay within MaxSeaDepth.
void checkLayerBoundaries(const Model& m, const std::string& path, int line,
                          const std::string& name = "the lower boundary");

// Throws FileError(path, 0) naming the first cell whose depth is not a number or deeper
// than any sea; with `requireSea`, also when no cell is sea at all.
void checkSeaDepth(const Model& m, const std::string& path, bool requireSea);

// The model's grid from a checked header: bounds, nLayers, CellSize (positive),
// HasOffsets, LatOrigin/LonOrigin in degrees, Projected. Layer boundaries are cleared
// (LayerDepth[0] = 0); offsets are left to the caller.
void applyGrid(Model& m, const GridHeader& g);

// Throws FileError(path, line) when a latitude/longitude grid, with its offsets in place,
// reaches across the 180° meridian: its columns could not be told from one another's
// positions on either side, and stations there would be placed half a world away.
void checkLongitudeSpan(const Model& m, const std::string& path, int line);

// The thinnest layer part that counts as water. A smaller minDel (a negative one above
// all) would turn land wet and ask for layers without end.
inline constexpr double MinMinDel = 0.1;

// Takes `v`, read from `path`, as minDel; a value below MinMinDel (or not a number) is
// refused with a warning naming it, and the current minDel stays. Returns whether taken.
bool takeMinDel(Model& m, double v, const std::string& path, Messages& msg);

// A number read from a file narrowed to the model's single precision; values beyond the
// single range become the largest single of their sign (still "no value" for the model).
float toSingle(double v);

} // namespace quorlen
