// The two forms of field file as the common field loader sees them: each form reader reads
// its header, names and grid through the shared steps below, then its depths and cells.
#pragma once

#include "core/Messages.h"
#include "core/Workspace.h"

#include <array>
#include <string>

namespace quorlen::fieldfile {

// Step "names and kinds": FieldNames, isModelResult and SubstancePresent from the names
// in the header (binary: always model results, the substance when the header is long).
void setNamesAndKinds(Model& m, const std::array<std::string, 4>& names, bool binary,
                      bool longHeader);

// Text form (".fld"). Messages of the partial-load table go to `msg`; a failure that stops
// the load throws FileError.
void readText(Model& m, const std::string& path, Messages& msg, Progress& progress);
// Binary model form. Every failure stops the load with FileError.
void readBinary(Model& m, const std::string& path, Messages& msg, Progress& progress);

// netCDF-CF form (".nc"). Every failure stops the load with FileError.
// `step` picks the time step (from 0) of a file holding several.
void readNetCdf(Model& m, const std::string& path, Messages& msg, Progress& progress,
                std::size_t step = 0);

// Markers [0][0][0] of named fields 201..203 := 0 (they hold data now).
void markPresentFields(Model& m);

} // namespace quorlen::fieldfile
