// The data request: stations of an area and period from the checked local station files
// and remote portal databases, merged into one list of text lines, loaded into the store,
// counted per local file and freed of duplicates, with a log of what happened.
#pragma once

#include "stations/PortalRequest.h"
#include "stations/Servers.h"
#include "stations/StationFilter.h"

#include <SQLiteCpp/Database.h>
#include <string>
#include <vector>

namespace quorlen {

struct LocalStationFile {
    int id = 0;
    std::string path;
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

// The whole request into `store`; `fetch` asks the portal (not called when no remote
// database is checked). `log` is cleared and refilled. Throws on every failure with the text
// to show: the store keeps its previous rows when a source fails before loading begins.
// Rows of local files go into the store first, in file order, then the portal's; the rows
// of local files are copied value by value rather than through text lines, which gives the
// same rows without formatting and parsing every number.
void RequestData(SQLite::Database& store, const RequestInput& in, const PortalFetch& fetch,
                 std::vector<std::string>& log);

} // namespace quorlen
