// netCDF field files (".nc"): the bytes as a file the reader opens through the netCDF
// library, which has to turn whatever it finds into a FileError.
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quorlen::fuzz::readFieldFile(data, size, ".nc");
    return 0;
}
