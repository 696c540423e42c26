// The bytes a classic-format netCDF file (CDF-1, CDF-2, CDF-5) needs for its data, read from
// its header. The library reads values beyond the end of a cut classic file as fill values
// without an error, so a cut file would load as fields without values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quorlen::netcdf {

// Where the data of the file's last variable ends; nothing for a file of another format or
// a header this cannot follow (which the library then judges).
std::optional<std::uint64_t> classicDataEnd(const std::string& path);

} // namespace quorlen::netcdf
