// A new region file for an area of the loaded region: blocks of n x n cells averaged into one,
// edited layer boundaries, water not connected to a chosen point (lakes) removed, optional
// smoothing and a new minimum layer thickness. The "Save bathymetry for current region"
// dialog and the "newgrid" script command share this.
#pragma once

#include "core/Messages.h"
#include "core/Workspace.h"

#include <optional>
#include <string>
#include <vector>

namespace quorlen {

// The old columns x0..x1 and rows y0..y1 the new grid covers.
struct NewGridArea {
    int x0 = 1, x1 = 1, y0 = 1, y1 = 1;
};

struct NewGridParams {
    int n = 1; // block side in old cells
    // Layer boundaries as the dialog's lines: the surface first, the last line skipped by
    // the reader.
    std::vector<std::string> boundaries;
    bool removeLakes = false;
    int xIndex = 0, yIndex = 0; // old column and row of a point of the main water body
    bool useTukey = false;
    double newMinDel = 0.1;
    std::string fileName;
};

inline constexpr double NewGridBottomLine = 9999.9;

// The boundary lines the dialog offers: the region's boundaries above the deepest point of
// the area (at least the surface), then 9999.9, each fixed with 1 decimal after 4 digits.
std::vector<std::string> newGridBoundaryLines(const Model& m, const NewGridArea& area);
// The message for every line that is not a number (empty when all are).
std::vector<std::string> boundaryLineErrors(const std::vector<std::string>& lines);
// The new minDel of a typed text: 0.1 with the information message when it is not a number,
// 0.1 silently when it is 0 or less.
double newMinDelOf(const std::string& text, Messages& msg);

// Columns and rows of the new grid: round((x1 - x0) / n) + 1, halves to even, at least 1.
int newGridSize(int from, int to, int n);

// The averaged depths (before lakes and smoothing), [p][q] for p < nI', q < nJ'.
Field2D averagedDepths(const Model& m, const NewGridArea& area, int n);
// Keeps only the water (depth >= 0.01) reachable from cell (p, q) through side neighbours;
// iterative, so any grid size is safe. False (nothing changed) when the cell is outside the
// grid or on land.
bool removeLakes(Field2D& D, int p, int q);

// Builds the new depths and writes the region file through a temporary file. Refuses
// (message, false, nothing written) a block larger than the area, boundary lines that are not
// numbers, and a lake point outside the new grid or on its land. File errors throw.
bool writeNewRegionGrid(const Workspace& ws, const NewGridArea& area, const NewGridParams& p,
                        Messages& msg);

} // namespace quorlen
