// Reading a netCDF text attribute whichever way a tool wrote it: the classic character
// array, or netCDF-4's own string type (as h5netcdf and others write `units`, `standard_name`).
#pragma once

#include <optional>
#include <string>

namespace quorlen {

// The attribute `name` of variable `var` (NC_GLOBAL for the file's) of the open file `nc`;
// nothing when it is missing or not text. Trailing NUL characters are dropped.
std::optional<std::string> netCdfTextAttribute(int nc, int var, const char* name);

} // namespace quorlen
