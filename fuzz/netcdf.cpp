// netCDF field files (".nc"): the bytes as a file the reader opens through the netCDF
// library, which has to turn whatever it finds into a FileError.
#include "core/FieldFile.h"
#include "fuzz/FuzzSupport.h"

#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorlen;
    Workspace ws;
    fuzz::SilentMessages msg;
    NoProgress progress;
    try {
        readFields(ws, fuzz::inputFile(data, size, ".nc"), msg, progress);
    } catch (const std::exception&) {
    }
    return 0;
}
