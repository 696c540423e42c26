// Area boundary files (".bnd").
#include "core/BoundaryFile.h"
#include "fuzz/FuzzSupport.h"

#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        quorlen::readBoundaryFile(quorlen::fuzz::inputFile(data, size, ".bnd"));
    } catch (const std::exception&) {
    }
    return 0;
}
