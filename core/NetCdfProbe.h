// A first look at a netCDF file in a process of its own. The netCDF library (through HDF5)
// can damage its own memory on a damaged file while opening it and fail only later, even
// when the program ends; a file is therefore opened here only once a child process opened
// it and read its whole header cleanly.
#pragma once

#include <optional>
#include <string>

namespace quorlen::netcdf {

// What is wrong with the file's header ("not a readable netCDF file (...)", the library
// failing on it or taking more than a few seconds over it), or nothing when the child read
// it cleanly or no child could be started.
std::optional<std::string> headerFault(const std::string& path);

// What every reader does before the library opens the file: throws FileError naming the path
// when it is not a regular file (the library would wait on a pipe until the child's time
// runs out) or its header has a fault.
void requireSoundHeader(const std::string& path);

} // namespace quorlen::netcdf
