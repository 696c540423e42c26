// Region files (".rgn").
#include "core/RegionFile.h"
#include "fuzz/FuzzSupport.h"

#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorlen;
    // A fresh workspace for each input, so no region loaded from an earlier input is seen by the
    // next.
    Workspace ws;
    fuzz::SilentMessages msg;
    try {
        loadRegion(ws, fuzz::inputFile(data, size, ".rgn"), msg);
    } catch (const std::exception&) {
    }
    return 0;
}
