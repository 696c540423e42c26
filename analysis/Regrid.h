// Laying a gridded source (model output, a climatology) onto the region: bilinear in the
// horizontal over the source's water points, linear in depth between its levels, at every
// cell centre and layer middle. The "Import gridded field" dialog and the "regrid" script
// command share this.
#pragma once

#include "core/GriddedSource.h"
#include "core/Messages.h"
#include "core/Workspace.h"

#include <cstddef>
#include <string>

namespace quorlen {

// The latitudes and longitudes of the region's cell centres, one cell wider on each side.
LatLonBox regionBox(const Model& m, const Projection& p);

struct RegridResult {
    Field3D field;            // MissingValue where the source gives nothing
    std::size_t seaCells = 0; // cells with at least one layer
    std::size_t covered = 0;  // of them, those inside the source's extent
};

// The source at each sea cell and layer middle: each source column linear in depth (the
// top level's value above it, nothing below its deepest level holding a value), then
// bilinear over the corner columns holding water at that depth. Where none of the four does,
// the nearest water point at most one source cell away; else the cell stays empty. Cells
// outside the source stay empty: nothing is extrapolated.
RegridResult regrid(const Model& m, const Projection& p, const GriddedSource& s,
                    Progress* progress = nullptr);

// What a user asks for: `slot` is 201, 202 or 203; `step` counts from 0.
struct RegridRequest {
    std::string path, variable;
    int slot = fTemperature;
    std::size_t step = 0;
};

// Reads, lays onto the region and stores the result in the slot under the variable's long
// name and units. False with an error (the fields as they were) when the file cannot be used
// or covers none of the region; a source covering only part of it is taken with a warning
// saying how much.
bool layGriddedField(Workspace& ws, const RegridRequest& r, Messages& msg,
                     Progress* progress = nullptr);

} // namespace quorlen
