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

} // namespace quorlen
