// RequestData: local station files copied into the store with their values' types, the
// portal's answer through the row loader, then per-file counts and duplicate removal.
#include "stations/RequestData.h"

#include "core/Coordinates.h"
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
#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fmt/format.h>
#include <map>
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
        : path_(path), filter_(filter), db_(openNamed(path)) {
        namingStationFile(path_, [&] {
            requireStationTable();
            registerTimeStamp(db_);
            q_ = std::make_unique<SQLite::Statement>(db_, selectRowsSql("Hydrochem"));
            bindStationFilter(*q_, filter);
        });
    }

    // Appends the selected rows to the store. Usually SQLite copies them itself from the
    // file attached to the store; while another statement of the store is reading, which
    // keeps a file from being detached, they go row by row through the store's insert.
    // Either way the values keep the types SQLite gives them, with no detour through text.
    void copyInto(SQLite::Database& store) {
        if (idle(store)) {
            namingStationFile(
                path_, [&] { copyAttached(store); }, true);
        } else {
            SQLite::Transaction t(store);
            copyRows(store);
            t.commit();
        }
    }

    // Appends the selected rows row by row within the caller's transaction, in which no
    // file can be attached.
    void copyRows(SQLite::Database& store) {
        namingStationFile(
            path_, [&] { copyRowsOf(store); }, true);
    }

  private:
    void copyRowsOf(SQLite::Database& store) {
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
    }

    // SQLite's own message ("unable to open database file") does not say which file.
    static SQLite::Database openNamed(const std::string& path) {
        try {
            return openStationFile(path, SQLite::OPEN_READONLY | SQLite::OPEN_NOMUTEX);
        } catch (const SQLite::Exception& e) {
            throw std::runtime_error("Cannot open the station file " + path + ": " + e.what());
        }
    }

    // Only a table is copied: a view could compute rows without end (a recursive one fills
    // the disk) and a virtual table could run anything.
    void requireStationTable() {
        SQLite::Statement q(db_, "select type, sql like 'create virtual%' from sqlite_master "
                                 "where name = 'HydroChem' collate nocase");
        std::string type = "missing";
        if (q.executeStep()) {
            type = q.getColumn(1).getInt() ? "a virtual table" : "a " + q.getColumn(0).getString();
            if (type == "a table") return;
        }
        throw std::runtime_error(path_ + " is not a station file: its HydroChem is " + type +
                                 ", not a table");
    }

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

    std::string path_;
    StationFilter filter_;
    SQLite::Database db_;
    std::unique_ptr<SQLite::Statement> q_;
};

// Whether a names or types line lists the 32 words of the store's columns, in their order.
bool listsColumnWords(std::string_view line,
                      const std::array<std::string_view, nHydroChemColumns>& words) {
    const std::vector<std::string> f = splitLenient(line);
    if (f.size() != words.size()) return false;
    for (std::size_t c = 0; c < f.size(); ++c)
        if (!std::equal(f[c].begin(), f[c].end(), words[c].begin(), words[c].end(),
                        [](char x, char y) {
                            return std::tolower(static_cast<unsigned char>(x)) ==
                                   std::tolower(static_cast<unsigned char>(y));
                        }))
            return false;
    return true;
}

bool blank(std::string_view line) {
    return std::all_of(line.begin(), line.end(),
                       [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

// The portal's station answer loaded as it arrives: its log (the lines before the first
// end marker), the names and types lines, then data lines up to the closing end marker,
// after which only blank lines may come. The store is emptied, the local files copied and
// the answer's rows added in one transaction that begins with the first data line and is
// committed only once the whole answer has come and proved sound: an answer that is not
// station data, breaks off, or has one line that is not what it should be leaves the store
// as it was.
class AnswerLoader {
  public:
    AnswerLoader(SQLite::Database& store, std::vector<std::unique_ptr<LocalSource>>& locals,
                 std::vector<std::string>& log, bool withLocalFiles, std::vector<int> serverIds)
        : store_(store), locals_(locals), log_(log),
          withLocalFiles_(withLocalFiles), rules_{true, std::move(serverIds)} {}

    // False once the answer has gone on too long after its closing end marker.
    bool feed(std::string_view piece) {
        try {
            lines_.feed(piece, [this](std::string_view line) { take(line); });
        } catch (const std::length_error&) {
            tooLong();
        }
        return true;
    }
    void finish() {
        lines_.finish([this](std::string_view line) { take(line); });
        if (phase_ == Phase::Done) {
            loader_.reset();
            transaction_->commit();
            return;
        }
        if (phase_ == Phase::Log)
            throw std::runtime_error("The data portal's answer is not station data (it has no \"" +
                                     std::string(EndMarker) + "\" line)");
        throw std::runtime_error("The data portal's answer broke off after " +
                                 std::to_string(lineNo_) + " lines, before its closing \"" +
                                 std::string(EndMarker) + "\" line");
    }

  private:
    enum class Phase { Log, Names, Types, Data, Done };
    static constexpr const char* Source = "the data portal's answer";

    [[noreturn]] void fail(const std::string& what) const {
        throw FileError(Source, int(lineNo_), what);
    }

    void take(std::string_view line) {
        ++lineNo_;
        // A NUL or a broken character means the text was damaged on its way, whatever
        // part of the answer it is in.
        if (line.find('\0') != std::string_view::npos) fail("the line holds a NUL byte");
        if (!isValidUtf8(line)) fail("the line is not UTF-8 text");
        const bool marker = line == EndMarker;
        switch (phase_) {
        case Phase::Log:
            if (marker) {
                phase_ = Phase::Names;
                return;
            }
            logBytes_ += line.size() + 1;
            if (logBytes_ > MaxAnswerLogBytes)
                throw std::runtime_error("The data portal's answer is not station data (no \"" +
                                         std::string(EndMarker) + "\" line in its first " +
                                         std::to_string(MaxAnswerLogBytes >> 20) + " MB)");
            log_.emplace_back(line);
            return;
        case Phase::Names:
        case Phase::Types:
            if (marker) {
                // Without its names and types lines an answer alone has no rows to give.
                if (!withLocalFiles_)
                    throw FileError(Source, 0,
                                    "the names and types lines of the station data are missing");
                begin();
                close();
                return;
            }
            // A row taken for the names would be lost without a word, and every later
            // field could be out of place.
            if (phase_ == Phase::Names) {
                if (!listsColumnWords(line, HydroChemColumn))
                    fail("the line is not the names line of the station data (the " +
                         std::to_string(nHydroChemColumns) + " column names)");
                phase_ = Phase::Types;
            } else {
                if (!listsColumnWords(line, HydroChemTypeWord))
                    fail("the line is not the types line of the station data (the " +
                         std::to_string(nHydroChemColumns) + " type words)");
                phase_ = Phase::Data;
            }
            return;
        case Phase::Data:
            if (!transaction_) begin();
            if (marker) {
                close();
                return;
            }
            loader_->insert(line, lineNo_);
            return;
        case Phase::Done:
            // A closing marker with rows after it is a stray one: taking the answer as
            // ended there would store part of it as if it were all.
            tailBytes_ += line.size() + 1;
            if (!blank(line))
                fail("the line comes after the closing \"" + std::string(EndMarker) +
                     "\" line (line " + std::to_string(closedAt_) + ")");
            if (tailBytes_ > MaxAnswerLineBytes)
                fail("the answer goes on with blank lines after its closing \"" +
                     std::string(EndMarker) + "\" line (line " + std::to_string(closedAt_) + ")");
            return;
        }
    }
    void begin() {
        transaction_ = std::make_unique<SQLite::Transaction>(store_);
        store_.exec("delete from HydroChem");
        for (auto& l : locals_)
            l->copyRows(store_);
        loader_ = std::make_unique<HydroChemRowLoader>(store_, Source, rules_);
    }
    void close() {
        phase_ = Phase::Done;
        closedAt_ = lineNo_;
    }
    [[noreturn]] void tooLong() {
        const std::string what = "line " + std::to_string(lineNo_ + 1) + " is longer than " +
                                 std::to_string(MaxAnswerLineBytes >> 20) + " MB";
        if (transaction_) throw FileError(Source, int(lineNo_ + 1), what);
        throw std::runtime_error("The data portal's answer is not station data (its " + what + ")");
    }

    SQLite::Database& store_;
    std::vector<std::unique_ptr<LocalSource>>& locals_;
    std::vector<std::string>& log_;
    bool withLocalFiles_;
    HydroChemRowRules rules_;
    LineSplitter lines_{MaxAnswerLineBytes};
    Phase phase_ = Phase::Log;
    long lineNo_ = 0;
    long closedAt_ = 0; // the line of the closing end marker
    std::size_t logBytes_ = 0, tailBytes_ = 0;
    // Rolls the store back when the loader is dropped before finish() has committed.
    std::unique_ptr<SQLite::Transaction> transaction_;
    std::unique_ptr<HydroChemRowLoader> loader_;
};

} // namespace

PortalStream streamOf(PortalFetch fetch) {
    return [fetch = std::move(fetch)](const std::string& url,
                                      const std::function<bool(std::string_view)>& sink) {
        const std::string body = fetch(url);
        sink(body);
    };
}

RequestSources checkedSources(const AccountsLogic& a) {
    RequestSources r;
    // A file listed under two checked IDs (one per database it holds) is read once: its rows
    // keep their own database IDs, and reading it twice would store every sample twice.
    std::map<std::string, std::size_t> files; // into r.localFiles
    for (const ServerItem& item : a.listOfServers) {
        if (!item.checked) continue;
        const TServer* s = a.server(item.id);
        if (!s) continue;
        if (isLocalStationFile(*s)) {
            std::error_code ec;
            const std::string key = std::filesystem::weakly_canonical(s->name, ec).string();
            auto [at, added] = files.emplace(ec ? s->name : key, r.localFiles.size());
            if (added)
                r.localFiles.push_back({item.id, s->name, {}});
            else
                r.localFiles[at->second].moreIds.push_back(item.id);
        } else
            r.remote.push_back({item.id, s->username, s->password});
    }
    return r;
}

void RequestData(SQLite::Database& store, const RequestInput& in, const PortalStream& fetch,
                 std::vector<std::string>& log,
                 const std::function<void(long stationsLeft)>& stationsLeft) {
    // Stores keep longitudes within -180..180: a range written east of 180 (190..230, as a
    // region's origin may be) asks for -170..-130.
    const bool eastOf180 = in.LonBegin > 180 && in.LonEnd > 180;
    const double lonBegin = eastOf180 ? stationLongitude(in.LonBegin) : in.LonBegin;
    const double lonEnd = eastOf180 ? stationLongitude(in.LonEnd) : in.LonEnd;
    StationFilter filter{in.LatBegin,
                         in.LatEnd,
                         lonBegin,
                         lonEnd,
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
    if (in.sources.remote.empty()) {
        store.exec("delete from HydroChem");
        for (auto& l : locals)
            l->copyInto(store);
    } else {
        StationRequest r;
        r.LatBegin = in.LatBegin;
        r.LatEnd = in.LatEnd;
        r.LonBegin = lonBegin;
        r.LonEnd = lonEnd;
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
        std::vector<int> asked;
        for (const RequestedDatabase& d : in.sources.remote)
            asked.push_back(d.id);
        AnswerLoader answer(store, locals, log, !in.sources.localFiles.empty(), std::move(asked));
        fetch(stationRequestUrl(in.options.dataPortal, r),
              [&](std::string_view piece) { return answer.feed(piece); });
        answer.finish();
    }

    // One pass over the rows finds the stations for the counts and the duplicate removal;
    // the indexes come last, built once over the rows that stay, so the deletions need not
    // keep five of them up to date. The store gets them when the removal fails too.
    try {
        StoreStations found(store);
        for (const LocalStationFile& f : in.sources.localFiles) {
            auto countLine = [&](int id) {
                auto [stations, rows] = found.countOf(id);
                log.push_back(fmt::format("{:10d}/{} from {}", stations, rows, f.path));
            };
            countLine(f.id);
            for (int id : f.moreIds)
                countLine(id);
        }
        int removed = removeDupicates(store, found, in.options.diffTime,
                                      in.options.diffCoordinates * 1852.0, stationsLeft);
        log.push_back(fmt::format("Locally removed {} stations", removed));
    } catch (...) {
        try {
            createStationIndexes(store);
        } catch (const SQLite::Exception&) {
            // a cancel stops this as well; the first failure is the one to tell
        }
        throw;
    }
    createStationIndexes(store);
}

} // namespace quorlen
