// Grid header checks and their application to the model.
#include "core/GridHeader.h"

#include "core/Coordinates.h"
#include "core/FileError.h"
#include "core/Format.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <fmt/format.h>

namespace quorlen {

void checkGrid(const GridHeader& g, const std::string& path, int line) {
    auto bad = [&](const std::string& what) { throw FileError(path, line, what); };
    auto index = [&](long long lo, long long hi, const char* what) {
        // Indices start at 1; a single column or row (lo == hi) is allowed.
        if (lo < 1 || hi < lo || hi > MaxGridIndex)
            bad(std::string("the ") + what + " " + std::to_string(lo) + ".." + std::to_string(hi) +
                " do not describe a grid (1 to " + std::to_string(MaxGridIndex) + ")");
    };
    index(g.iBegin, g.iEnd, "columns");
    index(g.jBegin, g.jEnd, "rows");
    // The count includes index 0, so 100 x 200 counts 101 * 201 = 20301 cells.
    if ((g.iEnd + 1) * (g.jEnd + 1) > MaxGridCells)
        bad("a grid of " + std::to_string(g.iEnd) + " x " + std::to_string(g.jEnd) +
            " cells is larger than the program can hold");
    if (g.nLayers < 1 || g.nLayers > MaxLayers)
        bad("the number of layers " + std::to_string(g.nLayers) + " is not between 1 and " +
            std::to_string(MaxLayers));
    // A negative cell size is allowed because it marks a header with offsets, as applyGrid reads
    // it.
    if (!std::isfinite(g.cellSize) || g.cellSize == 0) bad("the cell size is not a length");
    // The origin is still in header notation here, so it is only bounded loosely; checkGridValues
    // checks degree ranges on the converted values.
    if (!std::isfinite(g.latitude) || !std::isfinite(g.longitude) || std::fabs(g.latitude) > 1e9 ||
        std::fabs(g.longitude) > 1e9)
        bad("the origin is not a latitude and longitude");
}

void checkGridValues(const Model& m, const std::string& path, int line,
                     const GridValueNames& names) {
    auto within = [&](double v, double lo, double hi, const std::string& name,
                      const std::string& what) {
        // Written as a negated range test so that NaN, which fails every comparison, is refused
        // too.
        if (!(v >= lo && v <= hi))
            throw FileError(
                path, line,
                fmt::format("{} {:.10g} is not {} ({:.10g} to {:.10g})", name, v, what, lo, hi));
    };
    within(m.CellSize, MinCellSize, MaxCellSize, names.cellSize, "a cell size in metres");
    // A latitude above 90 marks a projected grid (applyGrid sets Projected so), hence the wider
    // upper bound.
    within(m.LatOrigin, -90, m.Projected ? MaxProjectedMark : 90, names.latitude,
           m.Projected ? "a latitude or the mark of a projected grid" : "a latitude");
    within(m.LonOrigin, MinLongitude, MaxLongitude, names.longitude, "a longitude");
    within(m.XOffset, -MaxOffset, MaxOffset, names.xOffset, "an offset in metres");
    within(m.YOffset, -MaxOffset, MaxOffset, names.yOffset, "an offset in metres");
    checkLongitudeSpan(m, path, line);
}

void checkLayerBoundaries(const Model& m, const std::string& path, int line,
                          const std::string& name) {
    for (int k = 1; k < m.nLayers; ++k) {
        // LayerDepth[0] stays 0 from applyGrid, so the first boundary must be positive; 5, 10, 10
        // fails at layer 3. LayerDepth[nLayers] is not checked.
        const double above = m.LayerDepth[std::size_t(k - 1)], b = m.LayerDepth[std::size_t(k)];
        if (!(b > above && b <= MaxSeaDepth))
            throw FileError(path, line,
                            fmt::format("{} of layer {} ({:.10g} m) does not lie below the one "
                                        "above it ({:.10g} m) and within {:.10g} m",
                                        name, k, b, above, MaxSeaDepth));
    }
}

void checkSeaDepth(const Model& m, const std::string& path, bool requireSea) {
    bool sea = false;
    for (int i = m.iBegin; i <= m.iEnd; ++i)
        for (int j = m.jBegin; j <= m.jEnd; ++j) {
            const double d = m.Depth(i, j);
            // The negated test catches NaN and isfinite catches minus infinity; negative depths,
            // land, pass.
            if (!(d <= MaxSeaDepth) || !std::isfinite(d))
                throw FileError(
                    path, 0,
                    fmt::format("the sea depth {:.10g} m of cell ({}, {}) is not a depth "
                                "(at most {:.10g} m)",
                                d, i, j, MaxSeaDepth));
            // Only a positive depth counts as sea.
            sea = sea || d > 0;
        }
    if (requireSea && !sea)
        throw FileError(path, 0,
                        "its sea depth has no cell of sea: every depth is land, "
                        "missing or not a depth");
}

void applyGrid(Model& m, const GridHeader& g) {
    m.iBegin = int(g.iBegin);
    m.iEnd = int(g.iEnd);
    m.jBegin = int(g.jBegin);
    m.jEnd = int(g.jEnd);
    m.nLayers = int(g.nLayers);
    // The file's sign of the cell size says whether offsets follow; only its magnitude is the cell
    // size.
    m.HasOffsets = g.cellSize < 0;
    m.CellSize = std::fabs(g.cellSize);
    m.LatOrigin = degreesOfDDMM(g.latitude);
    m.LonOrigin = degreesOfDDMM(g.longitude);
    m.Projected = m.LatOrigin > 90;
    // Clears every boundary, so LayerDepth[0] is the surface at 0 before a reader fills
    // 1..nLayers-1.
    m.LayerDepth.fill(0);
}

void checkLongitudeSpan(const Model& m, const std::string& path, int line) {
    if (m.Projected) return;
    const Projection none; // latitude/longitude grids never ask for the projection
    double lo = 1e300, hi = -1e300;
    // Only the four corner cells are sampled for the longitude range.
    for (int i : {m.iBegin, m.iEnd})
        for (int j : {m.jBegin, m.jEnd}) {
            const double lon = longitudeOf(m, none, i, j);
            lo = std::min(lo, lon);
            hi = std::max(hi, lon);
        }
    // The test is strict: a region that ends exactly on a meridian does not cross it.
    const auto across = [&](double meridian) { return lo < meridian && hi > meridian; };
    if (!std::isfinite(lo) || !std::isfinite(hi) || across(-180) || across(180) || lo < -360 ||
        hi > 360)
        throw FileError(path, line,
                        "the region reaches across the 180\u00B0 meridian (longitudes " +
                            fmtWD(lo, 0, 2) + " to " + fmtWD(hi, 0, 2) +
                            "); a region must lie on one side of it");
}

bool takeMinDel(Model& m, double v, const std::string& path, Messages& msg) {
    // NaN fails the first comparison and infinity fails isfinite; on refusal minDel keeps its
    // previous value.
    if (v >= MinMinDel && std::isfinite(v)) {
        m.minDel = v;
        return true;
    }
    msg.warning(path + ": minDel " + fmtGeneral(v, 6) + " is below " + fmtGeneral(MinMinDel, 2) +
                " and is not used; minDel stays " + fmtGeneral(m.minDel, 6));
    return false;
}

float toSingle(double v) {
    // Values beyond single range clamp to ±FLT_MAX instead of becoming infinite; NaN passes both
    // tests and stays NaN.
    if (v > FLT_MAX) return FLT_MAX;
    if (v < -FLT_MAX) return -FLT_MAX;
    return float(v);
}

} // namespace quorlen
