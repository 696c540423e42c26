// Region files (".rgn"): grid size, cell size, origin, layer boundaries and depth rows.
#pragma once

#include "core/Messages.h"
#include "core/Workspace.h"

#include <string>

namespace quorlen {

// Replaces the model with the region in `path`: releases the model, reads the file, sets up
// the grid, names only "Depth" (CurField 206, CurLayer 1), resets the display settings and
// sets RegionLoaded. A missing or unreadable file throws FileError and leaves the model
// released. Closing child windows and rebuilding menus are the caller's part.
void loadRegion(Workspace& ws, const std::string& path, Messages& msg);

// The two halves of a load for callers that must know the file is good before they give
// up what shows the present region (its windows): readRegion reads the file into a model of
// its own and throws FileError without touching anything; takeRegion puts that model in
// place as loadRegion would.
Model readRegion(const Model& current, const std::string& path, Messages& msg);
void takeRegion(Workspace& ws, Model region, const std::string& path);

} // namespace quorlen
