// Fields as netCDF-4 files (classic model) following the CF conventions, so that xarray,
// GDAL, Panoply and ocean models read them without a converter; and such files read back.
#pragma once

#include "core/Messages.h"
#include "core/Workspace.h"

#include <string>
#include <vector>

namespace quorlen {

// Writes every slot that holds data, the sea depth and the grid (x/y, 2D latitude and
// longitude, the layers with their bounds, the map projection of projected grids).
// `program` names the writer and its version for the "history" attribute. Throws FileError
// and keeps any previous file on failure.
void writeNetCdf(const Workspace& ws, const std::string& path, const std::string& program,
                 Progress* progress = nullptr);

// The time stamps (0 where unknown) of the steps of a netCDF file's time coordinate, so
// that a person can pick one; empty for a file of one step or none, or one that cannot be
// read (opening it then says why).
std::vector<double> netCdfTimeSteps(const std::string& path);

// Lower-case ".nc" (also ".nc4", ".cdf"): the extensions read as netCDF.
bool isNetCdfName(const std::string& path);

} // namespace quorlen
