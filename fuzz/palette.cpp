// Palette files (".pal") as the options dialog reads them.
#include "core/Palette.h"

#include "fuzz/FuzzSupport.h"

#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quorlen::Palette palette;
    try {
        quorlen::readPaletteFile(quorlen::fuzz::inputFile(data, size, ".pal"), palette);
    } catch (const std::exception&) {
    }
    return 0;
}
