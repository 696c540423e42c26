// RequestData: local station files copied row by row with their values' types, the portal's
// answer through the row loader, then per-file counts and duplicate removal.
#include "stations/RequestData.h"

#include "stations/Duplicates.h"
#include "stations/HydroChemLoader.h"
#include "stations/Parameters.h"
#include "stations/PortalAnswer.h"
#include "stations/StationFilter.h"
#include "stations/StationStore.h"
#include "stations/TextSplit.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <fmt/format.h>
#include <memory>
#include <sqlite3.h>
#include <stdexcept>

namespace quorlen {

namespace {

// The selection of one local station file, opened and prepared before the store is
// emptied. The columns are named, so a file whose table has more of them still fits.
class LocalSource {
  public:
    LocalSource(const std::string& path, const StationFilter& filter)
        // One thread uses the connection, so SQLite need not lock it for every call.
        : db_(openStationFile(path, SQLite::OPEN_READONLY | SQLite::OPEN_NOMUTEX)),
          q_(db_, selectSql()) {
        bindStationFilter(q_, filter);
    }
    // Appends the selected rows to the store through its prepared insert: values keep the
    // types SQLite gives them, with no detour through text.
    void copyInto(SQLite::Statement& insert) {
        while (q_.executeStep()) {
            for (int c = 0; c < nHydroChemColumns; ++c) {
                SQLite::Column v = q_.getColumn(c);
                switch (v.getType()) {
                case SQLITE_INTEGER:
                    insert.bind(c + 1, v.getInt64());
                    break;
                case SQLITE_FLOAT:
                    insert.bind(c + 1, v.getDouble());
                    break;
                case SQLITE_NULL:
                    insert.bind(c + 1);
                    break;
                default:
                    if (c == ObsDateColumn) {
                        bindTimeStamp(insert, c + 1, v.getText());
                        break;
                    }
                    insert.bindNoCopy(c + 1, v.getText()); // text, valid until the next step
                }
            }
            insert.exec();
            insert.reset();
        }
    }

  private:
    static constexpr int ObsDateColumn = 4;

    // Time stamps go in as "yyyy-mm-dd hh:nn:ss"; one in that form already is taken as it
    // is, others are rewritten when they are dates at all.
    static void bindTimeStamp(SQLite::Statement& insert, int index, std::string_view text) {
        auto at = [&](std::size_t i, char c) { return text[i] == c; };
        if (text.size() == 19 && at(4, '-') && at(7, '-') && at(10, ' ') && at(13, ':') &&
            at(16, ':')) {
            insert.bindNoCopy(index, text.data());
            return;
        }
        if (auto s = parseTimeStampSeconds(text))
            insert.bind(index, formatDateTime(dateTimeOfSeconds(*s)));
        else
            insert.bind(index, std::string(text));
    }
    static std::string selectSql() {
        std::string cols;
        for (int c = 0; c < nHydroChemColumns; ++c)
            cols += (c ? ", " : "") + std::string(HydroChemColumn[std::size_t(c)]);
        return "select " + cols + " from Hydrochem " + stationFilterWhere();
    }
    SQLite::Database db_;
    SQLite::Statement q_;
};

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

    // Each local file is opened and its selection prepared now, so a file that cannot be
    // read, or has no station table, stops the request before the store loses anything.
    std::vector<std::unique_ptr<LocalSource>> locals;
    for (const LocalStationFile& f : in.sources.localFiles)
        locals.push_back(std::make_unique<LocalSource>(f.path, filter));
    std::vector<std::string> remote;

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
    if (in.sources.localFiles.empty()) {
        // Only the portal's answer: without it there are no names and types lines.
        consumeHTTPdata(store, remote, remoteEnd - 1, "the data portal's answer");
    } else {
        {
            SQLite::Transaction t(store);
            SQLite::Statement insert(store, HydroChemInsertSql);
            for (auto& l : locals)
                l->copyInto(insert);
            t.commit();
        }
        insertHydroChemLines(store, remote, 2, remoteEnd - 1, "the data portal's answer");
        createStationIndexes(store);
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
