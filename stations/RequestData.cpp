// RequestData: local station files copied into the store with their values' types, the
// portal's answer through the row loader, then per-file counts and duplicate removal.
#include "stations/RequestData.h"

#include "core/FileError.h"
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
#include <optional>
#include <sqlite3.h>
#include <stdexcept>
#include <string_view>

namespace quorlen {

namespace {

// Time stamps go into the store as "yyyy-mm-dd hh:nn:ss", as station text lines carry
// them: one in that form already stays as it is, other texts are rewritten when they are
// dates at all, and anything else passes unchanged. An SQL function, so that both ways of
// copying rows below give the same values.
void sqlStationTimeStamp(sqlite3_context* ctx, int, sqlite3_value** v) {
    if (sqlite3_value_type(v[0]) != SQLITE_TEXT) {
        sqlite3_result_value(ctx, v[0]);
        return;
    }
    std::string_view text(reinterpret_cast<const char*>(sqlite3_value_text(v[0])),
                          std::size_t(sqlite3_value_bytes(v[0])));
    auto at = [&](std::size_t i, char c) { return text[i] == c; };
    bool canonical =
        text.size() == 19 && at(4, '-') && at(7, '-') && at(10, ' ') && at(13, ':') && at(16, ':');
    auto seconds = canonical ? std::nullopt : parseTimeStampSeconds(text);
    if (!seconds) {
        sqlite3_result_value(ctx, v[0]);
        return;
    }
    std::string t = formatDateTime(dateTimeOfSeconds(*seconds));
    sqlite3_result_text(ctx, t.c_str(), int(t.size()), SQLITE_TRANSIENT);
}

void registerTimeStamp(SQLite::Database& db) {
    db.createFunction("StationTimeStamp", 1, true, nullptr, &sqlStationTimeStamp);
}

// The matching rows of a station table in the column order of the store. The columns are
// named, so a file whose table has more of them still fits.
std::string selectRowsSql(const std::string& table) {
    std::string cols;
    for (int c = 0; c < nHydroChemColumns; ++c) {
        std::string name(HydroChemColumn[std::size_t(c)]);
        cols += (c ? ", " : "") + (name == "ObsDate" ? "StationTimeStamp(ObsDate)" : name);
    }
    return "select " + cols + " from " + table + " " + stationFilterWhere();
}

// True when no statement of the connection is in the middle of its rows: only then can a
// file be attached and detached again.
bool idle(SQLite::Database& db) {
    for (sqlite3_stmt* st = sqlite3_next_stmt(db.getHandle(), nullptr); st;
         st = sqlite3_next_stmt(db.getHandle(), st))
        if (sqlite3_stmt_busy(st)) return false;
    return true;
}

// One local station file, opened and its selection prepared before the store is emptied,
// so that a file that cannot be read, or has no station table, costs the store nothing.
class LocalSource {
  public:
    LocalSource(const std::string& path, const StationFilter& filter)
        // One thread uses the connection, so SQLite need not lock it for every call.
        : path_(path), filter_(filter),
          db_(openStationFile(path, SQLite::OPEN_READONLY | SQLite::OPEN_NOMUTEX)) {
        registerTimeStamp(db_);
        q_ = std::make_unique<SQLite::Statement>(db_, selectRowsSql("Hydrochem"));
        bindStationFilter(*q_, filter);
    }

    // Appends the selected rows to the store. Usually SQLite copies them itself from the
    // file attached to the store; while another statement of the store is reading, which
    // keeps a file from being detached, they go row by row through the store's insert.
    // Either way the values keep the types SQLite gives them, with no detour through text.
    void copyInto(SQLite::Database& store) {
        if (idle(store))
            copyAttached(store);
        else
            copyRows(store);
    }

  private:
    void copyAttached(SQLite::Database& store) {
        registerTimeStamp(store);
        {
            SQLite::Statement attach(store, "attach database ? as LocalStations");
            attach.bind(1, path_);
            attach.exec();
        } // finalized, or the file could not be detached
        try {
            SQLite::Transaction t(store);
            SQLite::Statement copy(store, "insert into main.HydroChem " +
                                              selectRowsSql("LocalStations.Hydrochem"));
            bindStationFilter(copy, filter_);
            copy.exec();
            t.commit();
        } catch (...) {
            store.exec("detach database LocalStations");
            throw;
        }
        store.exec("detach database LocalStations");
    }

    void copyRows(SQLite::Database& store) {
        SQLite::Transaction t(store);
        SQLite::Statement insert(store, HydroChemInsertSql);
        while (q_->executeStep()) {
            for (int c = 0; c < nHydroChemColumns; ++c) {
                SQLite::Column v = q_->getColumn(c);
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
                    insert.bindNoCopy(c + 1, v.getText()); // valid until the next step
                }
            }
            insert.exec();
            insert.reset();
        }
        t.commit();
    }

    std::string path_;
    StationFilter filter_;
    SQLite::Database db_;
    std::unique_ptr<SQLite::Statement> q_;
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
    if (in.sources.localFiles.empty() && in.sources.remote.empty())
        throw std::runtime_error("No database is checked: check a local station file or a "
                                 "database of the data portal in the accounts");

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
    long logLines = 0; // taken off the front of the answer with its marker
    if (!remote.empty()) {
        const std::size_t received = log.size();
        if (takeAnswerLog(remote, log)) logLines = long(log.size() - received) + 1;
        remoteEnd = findEndMarker(remote);
        // Without its closing marker an answer is cut short or is not station data at all:
        // refuse it before the store loses anything.
        if (remoteEnd < 0)
            throw std::runtime_error("The data portal's answer is not station data (it has no \"" +
                                     std::string(EndMarker) + "\" line)");
    }

    store.exec("delete from HydroChem");
    const std::string answer = "the data portal's answer";
    try {
        if (in.sources.localFiles.empty()) {
            // Only the portal's answer: without it there are no names and types lines.
            consumeHTTPdata(store, remote, remoteEnd - 1, answer);
        } else {
            for (auto& l : locals)
                l->copyInto(store);
            insertHydroChemLines(store, remote, 2, remoteEnd - 1, answer);
            createStationIndexes(store);
        }
    } catch (const FileError& e) {
        // A line of the answer is named as counted in the answer received.
        if (e.path() != answer || e.line() <= 0 || logLines == 0) throw;
        throw FileError(answer, e.line() + int(logLines), e.detail());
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
