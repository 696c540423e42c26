// Area boundary files (".bnd"): the reader of their lines, and the area dialog's reading of
// them into its fields.
#include "analysis/AreaBoundaries.h"
#include "core/BoundaryFile.h"
#include "fuzz/FuzzSupport.h"

#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = quorlen::fuzz::inputFile(data, size, ".bnd");
    try {
        quorlen::readBoundaryFile(path, 4);
    } catch (const std::exception&) {
    }
    try {
        quorlen::readAreaBoundaries(path);
    } catch (const std::exception&) {
    }
    return 0;
}
