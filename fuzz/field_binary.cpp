// Field files, binary form (".ufld").
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quorlen::fuzz::readFieldFile(data, size, ".ufld");
    return 0;
}
