// RequestData and the rendering of local station rows as station text lines.
#include "stations/RequestData.h"

#include "stations/Duplicates.h"
#include "stations/HydroChemLoader.h"
#include "stations/Parameters.h"
#include "stations/PortalAnswer.h"
#include "stations/StationFilter.h"
#include "stations/StationStore.h"
#include "stations/TextSplit.h"

#include <SQLiteCpp/Statement.h>
#include <fmt/format.h>
#include <sqlite3.h>
#include <stdexcept>

namespace quorlen {

namespace {

constexpr int ObsDateColumn = 4;

void appendQuoted(std::string& out, std::string_view text) {
    out += '"';
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

void appendCell(std::string& out, const SQLite::Column& col, int c) {
    switch (col.getType()) {
    case SQLITE_NULL:
        return;
    case SQLITE_INTEGER:
        fmt::format_to(std::back_inserter(out), "{}", col.getInt64());
        return;
    case SQLITE_FLOAT:
        fmt::format_to(std::back_inserter(out), "{}", col.getDouble());
        return;
    default: {
        const char* t = col.getText();
        std::string_view text(t, std::size_t(col.getBytes()));
        if (c == ObsDateColumn)
            if (auto s = parseTimeStampSeconds(text)) {
                appendQuoted(out, formatDateTime(dateTimeOfSeconds(*s)));
                return;
            }
        appendQuoted(out, text);
    }
    }
}

std::string quotedList(int n, const auto& words) {
    std::string s;
    for (int c = 0; c < n; ++c) {
        if (c) s += ',';
        appendQuoted(s, c < nHydroChemColumns ? std::string_view(words[std::size_t(c)])
                                              : std::string_view());
    }
    return s;
}

} // namespace

RequestSources checkedSources(const AccountsLogic& a) {
    RequestSources r;
    for (const ServerItem& item : a.listOfServers) {
        if (!item.checked) continue;
        const TServer* s = a.server(item.id);
        if (!s) continue;
        if (isLocalStationFile(*s))
            r.localFiles.push_back({item.id, s->name});
        else
            r.remote.push_back({item.id, s->username, s->password});
    }
    return r;
}

void localStationLines(const std::string& path, const StationFilter& filter, bool header,
                       std::vector<std::string>& lines) {
    SQLite::Database db = openStationFile(path);
    SQLite::Statement q(db, localStationQuery());
    bindStationFilter(q, filter);
    const int n = q.getColumnCount();
    if (header) {
        lines.push_back(quotedList(n, HydroChemColumn));
        lines.push_back(quotedList(n, HydroChemTypeWord));
    }
    std::string line;
    while (q.executeStep()) {
        line.clear();
        for (int c = 0; c < n; ++c) {
            if (c) line += ',';
            appendCell(line, q.getColumn(c), c);
        }
        lines.push_back(line);
    }
}

void RequestData(SQLite::Database& store, const RequestInput& in, const PortalFetch& fetch,
                 std::vector<std::string>& log) {
    StationFilter filter{in.LatBegin,
                         in.LatEnd,
                         in.LonBegin,
                         in.LonEnd,
                         in.DateBegin,
                         in.DateEnd,
                         seasonalWindow(in.DateBegin, in.DateEnd)};
    log.clear();

    std::vector<std::string> local, remote;
    for (const LocalStationFile& f : in.sources.localFiles)
        localStationLines(f.path, filter, local.empty(), local);

    if (!in.sources.remote.empty()) {
        StationRequest r;
        r.LatBegin = in.LatBegin;
        r.LatEnd = in.LatEnd;
        r.LonBegin = in.LonBegin;
        r.LonEnd = in.LonEnd;
        r.DateBegin = in.DateBegin;
        r.DateEnd = in.DateEnd;
        r.timeWindow = filter.timeWindow;
        r.includeCoastalStations = in.includeCoastalStations;
        r.setTimeout = in.options.setTimeout;
        r.connectTimeout = in.options.connectTimeout;
        r.readTimeout = in.options.readTimeout;
        r.removeDuplicates = in.options.checkRemoveDuplicates;
        r.diffTime = std::to_string(in.options.diffTime);
        r.diffCoordinates = std::to_string(in.options.diffCoordinates);
        r.databases = in.sources.remote;
        remote = splitLines(fetch(stationRequestUrl(in.options.dataPortal, r)));
    }
    long remoteEnd = -1;
    if (!remote.empty()) {
        takeAnswerLog(remote, log);
        remoteEnd = findEndMarker(remote);
        // Without its closing marker an answer is cut short or is not station data at all:
        // refuse it before the store loses anything.
        if (remoteEnd < 0)
            throw std::runtime_error("The data portal's answer is not station data (it has no \"" +
                                     std::string(EndMarker) + "\" line)");
    }

    store.exec("delete from HydroChem");
    if (remote.empty()) {
        consumeHTTPdata(store, local, long(local.size()) - 1, "local station files");
    } else if (local.empty()) {
        consumeHTTPdata(store, remote, remoteEnd - 1, "the data portal's answer");
    } else {
        if (remoteEnd > 2)
            local.insert(local.end(), std::make_move_iterator(remote.begin() + 2),
                         std::make_move_iterator(remote.begin() + remoteEnd));
        consumeHTTPdata(store, local, long(local.size()) - 1, "station data");
    }

    for (const LocalStationFile& f : in.sources.localFiles) {
        SQLite::Statement stations(store, "select count(*) as nStations from (select distinct id "
                                          " from HydroChem where server_id=?)");
        stations.bind(1, f.id);
        stations.executeStep();
        SQLite::Statement rows(store, "select count(*) as nRows from HydroChem where server_id=?");
        rows.bind(1, f.id);
        rows.executeStep();
        log.push_back(fmt::format("{:10d}/{} from {}", stations.getColumn(0).getInt64(),
                                  rows.getColumn(0).getInt64(), f.path));
    }
    int removed = removeDupicates(store, in.options.diffTime, in.options.diffCoordinates * 1852.0);
    log.push_back(fmt::format("Locally removed {} stations", removed));
}

} // namespace quorlen
