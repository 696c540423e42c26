// The portal's answers as the client reads them: the database list, the log part and the
// station lines through the row loader into a store in memory.
#include "fuzz/FuzzSupport.h"
#include "stations/HydroChemLoader.h"
#include "stations/PortalAnswer.h"
#include "stations/StationStore.h"
#include "stations/TextSplit.h"

#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorlen;
    std::string_view body = fuzz::bytes(data, size);
    for (const std::string& line : splitLines(decodeDatabaseListBody(body))) {
        try {
            parseDatabaseLine(line);
        } catch (const std::exception&) {
        }
    }
    static SQLite::Database store(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    static bool made = (createStationTables(store), true);
    (void)made;
    std::vector<std::string> lines = splitLines(body), log;
    takeAnswerLog(lines, log);
    long end = findEndMarker(lines);
    try {
        store.exec("delete from HydroChem");
        consumeHTTPdata(store, lines, end < 0 ? long(lines.size()) - 1 : end - 1);
    } catch (const std::exception&) {
    }
    return 0;
}
