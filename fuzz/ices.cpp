// ICES exports as the import reads them: the bytes as a text file converted into a station
// file beside it (which a bad file must not leave).
#include "fuzz/FuzzSupport.h"
#include "stations/IcesImport.h"

#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorlen;
    const std::string path = fuzz::inputFile(data, size, ".txt");
    try {
        convertIcesFile(path, path + ".sqlite", 1);
    } catch (const std::exception&) {
    }
    return 0;
}
