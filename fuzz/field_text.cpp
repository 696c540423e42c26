// Field files, text form (".fld").
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quorlen::fuzz::readFieldFile(data, size, ".fld");
    return 0;
}
