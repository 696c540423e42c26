// ODV spreadsheets as the import reads them: the bytes as a text file, told from ICES
// exports and converted into a station file beside it (which a bad file must not leave).
#include "fuzz/FuzzSupport.h"
#include "stations/OdvImport.h"

#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorlen;
    const std::string path = fuzz::inputFile(data, size, ".txt");
    (void)isOdvSpreadsheet(path);
    try {
        convertOdvFile(path, path + ".sqlite", 1, [](const std::string&) {});
    } catch (const std::exception&) {
    }
    return 0;
}
