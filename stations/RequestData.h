// The data request: stations of an area and period from the checked local station files
// and remote portal databases, merged into one list of text lines, loaded into the store,
// counted per local file and freed of duplicates, with a log of what happened.
#pragma once

#include "stations/PortalRequest.h"
#include "stations/Servers.h"
#include "stations/StationFilter.h"

#include <SQLiteCpp/Database.h>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quorlen {

// A station file may hold several databases; checked under more than one of them it is
// read once, and the store counts the stations of each checked database apart.
struct LocalStationFile {
    int id = 0;
    std::string path;
    std::vector<int> moreIds = {}; // the other checked databases of the file, in list order
};

// What the databases of a request are: local files and the remote databases of the
// portal with their accounts, both in list order.
struct RequestSources {
    std::vector<LocalStationFile> localFiles;
    std::vector<RequestedDatabase> remote;
};
RequestSources checkedSources(const AccountsLogic& accounts);

struct RequestInput {
    double LatBegin = 0, LatEnd = 0, LonBegin = 0, LonEnd = 0;
    Date DateBegin, DateEnd;
    bool includeCoastalStations = true;
    RequestSources sources;
    PortalOptions options; // portal address, criteria, time limits
};

// Asks the portal for `url` and hands its answer to `sink` piece by piece as it arrives; a
// false from `sink` means it wants no more. HttpClient's streaming get() is the real one.
using PortalStream =
    std::function<void(const std::string& url, const std::function<bool(std::string_view)>& sink)>;
// A fetch of the whole answer as a stream of one piece.
PortalStream streamOf(PortalFetch fetch);

// A station answer may hold this much before its first end marker (its log); more means
// it is not station data.
inline constexpr std::size_t MaxAnswerLogBytes = std::size_t(4) << 20;
// The longest line of a station answer.
inline constexpr std::size_t MaxAnswerLineBytes = std::size_t(1) << 20;

// The whole request into `store`; `fetch` asks the portal (not called when no remote
// database is checked). `log` is cleared and refilled. Throws on every failure with the text
// to show: the store keeps its previous rows when a source fails before loading begins, and
// when the portal's answer breaks off, or any of its lines is not what it should be (the
// load is one transaction, committed once the whole answer has come). The answer is loaded
// line by line as it arrives, so memory stays bounded whatever its length; a malformed line
// names its line in the error. Rows of local files go into the store first,
// in file order, then the portal's; the rows of local files are copied value by value
// rather than through text lines, which gives the same rows without formatting and parsing
// every number. `stationsLeft` follows the duplicate removal (see removeDupicates).
void RequestData(SQLite::Database& store, const RequestInput& in, const PortalStream& fetch,
                 std::vector<std::string>& log,
                 const std::function<void(long stationsLeft)>& stationsLeft = {});
inline void RequestData(SQLite::Database& store, const RequestInput& in, const PortalFetch& fetch,
                        std::vector<std::string>& log) {
    RequestData(store, in, streamOf(fetch), log);
}

} // namespace quorlen
