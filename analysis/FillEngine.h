// The interpolation engine: spreads block means from the cell-data file through the water
// of the request area in six independent passes, averages and smooths their results and
// writes them into a field, reporting the cells that stay empty.
#pragma once

#include "analysis/CellData.h"
#include "core/Messages.h"

#include <string>

namespace quorlen {

struct Model;

// All in metres.
struct FillDistances {
    double InterpolDistance = 0, ExtrapolDistance = 0;
    double VertInterpolDistance = 0, VertExtrapolDistance = 0;
};

// The request area cut to the region's cells; empty (iB > iE or jB > jE) when they do not
// meet.
RequestArea clipToRegion(const Model& m, RequestArea a);
inline bool isEmptyArea(const RequestArea& a) {
    return a.iB > a.iE || a.jB > a.jE;
}

// One pass: loads `data` into F, then sweeps in direction order p (1..6) until a sweep fills
// nothing (at most 501 sweeps). `progress`, when given, is stepped once per grid line
// scanned (all its layers together) and per row of columns, often enough for a window to
// stay responsive and seldom enough not to slow the sweeps; the pass cannot be stopped.
// Returns the number of sweeps made.
int FillPass(const Model& m, Field3D& F, const CellData& data, const FillDistances& dist, int p,
             Progress* progress = nullptr);

struct FillOptions {
    bool BatchMode = false; // no closing warning about empty cells
    // Threads the six passes may use: 0 = as many as the machine has (at most six), 1 = all
    // on the calling thread. The result is the same bit for bit whatever the number.
    unsigned threads = 0;
};

struct FillResult {
    RequestArea area;    // as read from the cell-data file
    long emptyCells = 0; // water cells of the area left empty
};

// The engine run into F (allocated on the model's layout when it is not yet): reads the
// cell-data file at `cellDataPath` (FileError when it is missing or malformed, F untouched
// then), runs the six passes, and writes the smoothed average inside the request area and
// empty values elsewhere. Every empty cell is offered to `msg` as a question until it is
// answered No; unattended runs answer No.
FillResult FillField(const Model& m, Field3D& F, const std::string& cellDataPath,
                     const FillDistances& dist, Messages& msg, Progress& progress,
                     const FillOptions& options = {});
// The same from data already read.
FillResult FillField(const Model& m, Field3D& F, const CellData& data, const FillDistances& dist,
                     Messages& msg, Progress& progress, const FillOptions& options = {});

} // namespace quorlen
