// Local CSV station tables as "Local tables > Read" takes them, into a store in memory that
// starts empty for every input.
#include "fuzz/FuzzSupport.h"
#include "stations/LocalTables.h"
#include "stations/StationStore.h"

#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorlen;
    const std::string path = fuzz::inputFile(data, size, ".csv");
    SQLite::Database store =
        openStationFile(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    createStationTables(store);
    std::vector<std::string> log;
    try {
        readLocalTable(store, path, log);
    } catch (const std::exception&) {
    }
    return 0;
}
