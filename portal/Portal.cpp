// Station answers of the portal: credentials, coastal stations, duplicates and streaming.
#include "portal/Portal.h"

#include "portal/AnswerWriter.h"
#include "portal/PgBackend.h"
#include "portal/RequestText.h"
#include "portal/SqliteBackend.h"
#include "stations/Duplicates.h"
#include "stations/PortalAnswer.h"
#include "stations/StationDate.h"

#include <algorithm>
#include <fmt/format.h>
#include <numeric>
#include <thread>
#include <unordered_set>

namespace quorlen {

namespace {

// A soft limit: next() stops adding rows once `out` reaches it, so a chunk can end up one row line
// longer than this.
constexpr std::size_t ChunkBytes = 64 * 1024;

// "host:port" -> "host" (an IPv6 host keeps its colons).
std::string addressOf(const std::string& client) {
    auto colon = client.rfind(':');
    return colon == std::string::npos ? client : client.substr(0, colon);
}

// The station count is right-aligned in ten columns: countLine(12, 3400, "North") gives "
// 12/3400 from North".
std::string countLine(long stations, long rows, const std::string& name) {
    return fmt::format("{:>10}/{} from {}", stations, rows, name);
}

} // namespace

// config_ is declared before accounts_, so it already holds the moved-in config when the limit is
// computed: 8 threads give 2, and 1 to 7 threads give at least 1.
Portal::Portal(PortalConfig config, PortalLog& log)
    // A quarter of the threads may hash passwords; the rest keep serving.
    : config_(std::move(config)), log_(log),
      accounts_(AccountCheckLimits{std::max(1, config_.threads / 4)}) {
    // Names and colours are checked before any back end is opened, so a bad entry throws before a
    // file or server is touched.
    checkPortalConfig(config_);
    for (const auto& d : config_.databases) {
        std::string key = backendKey(d);
        // Entries with the same key share the first back end made for it, e.g. several database
        // numbers served from one station file.
        if (backends_.count(key)) continue;
        if (d.connections.empty())
            backends_[key] = std::make_unique<SqliteBackend>(d.file, config_.threads);
        else
            backends_[key] = std::make_unique<PgBackend>(
                PgBackendConfig{"database " + std::to_string(d.id) + " \"" + d.name + "\"",
                                d.connections, d.table, config_.threads, config_.backoff,
                                config_.pgTimeouts},
                log_);
    }
}

Portal::~Portal() = default;

// File databases are keyed by path alone, so every number drawn from one file shares a back end.
// PostgreSQL ones are keyed by number, table and every connection string, so two numbers never
// share one.
std::string Portal::backendKey(const DatabaseConfig& d) {
    if (d.connections.empty()) return "file " + d.file;
    // Each database has its own servers' state, so that the log names the one it concerns.
    std::string key = "database " + std::to_string(d.id) + " table " + d.table;
    for (const auto& c : d.connections)
        key += "\n" + c;
    return key;
}

// Linear search that returns the first match; readPortalConfig refuses a number defined twice.
const DatabaseConfig* Portal::database(int id) const {
    for (const auto& d : config_.databases)
        if (d.id == id) return &d;
    return nullptr;
}

std::string Portal::databaseList() const {
    std::string out;
    for (const auto& d : config_.databases)
        appendDatabaseLine(out, d);
    return out;
}

std::unique_ptr<StationAnswer> Portal::answer(const StationQuery& q, const std::string& client,
                                              const std::string& address) {
    auto a = std::make_unique<StationAnswer>();
    a->portal_ = this;
    a->client_ = client;
    a->filter_ = q.filter;
    std::vector<std::string> logLines;
    // Requested databases are handled in request order. An unknown or refused one adds log lines
    // but no part, so it sends no rows.
    for (const auto& r : q.databases) {
        const DatabaseConfig* d = database(r.id);
        if (!d) {
            logLines.push_back("Database " + std::to_string(r.id) + " is not served here");
            log_.line(client + " asked for database " + std::to_string(r.id) +
                      ", which is not served");
            continue;
        }
        if (!d->user.empty()) {
            auto outcome = accounts_.check(address.empty() ? addressOf(client) : address, d->id,
                                           d->user, d->passwordHash, r.user, r.password);
            if (outcome.verdict != AccountCheck::Verdict::Accepted) {
                logLines.push_back("Access to database " + std::to_string(d->id) + " (" + d->name +
                                   ") refused");
                // While an address is held back its refusals are not logged one by one.
                if (outcome.verdict == AccountCheck::Verdict::Refused)
                    log_.line(client + " refused for database " + std::to_string(d->id) +
                              " as user \"" + loggable(maskedUser(r.user), 64) + "\"");
                if (!outcome.logLine.empty()) log_.line(outcome.logLine);
                // A held-back client waits for its refusal too, so that it cannot repeat
                // its guesses at the speed of the network.
                if (outcome.verdict == AccountCheck::Verdict::Throttled)
                    std::this_thread::sleep_for(ThrottledAnswerDelay);
                continue;
            }
        }
        // A new part with an empty left-out set and zero counters.
        a->parts_.push_back({d, {}, 0, 0, 0, {}});
    }
    // Verbose alone also runs the search, because it writes the per-database station and row
    // counts.
    if (q.verbose || q.excludeCoastal || q.removeDuplicates) findLeftOut(q, *a, logLines);
    // Without verbose the head starts at the end marker, and the log lines gathered above are
    // dropped.
    if (q.verbose)
        for (const auto& l : logLines)
            a->head_ += l + "\r\n";
    a->head_ += std::string(EndMarker) + "\r\n";
    appendNamesLine(a->head_);
    if (q.printTypes) appendTypesLine(a->head_);
    // The first database's rows are opened now, so that a back end that cannot answer gives
    // an HTTP error instead of an answer broken off after its head.
    if (!a->parts_.empty())
        a->rows_ = backend(*a->parts_[0].db).rows(q.filter, a->parts_[0].db->sourceId());
    return a;
}

void Portal::findLeftOut(const StationQuery& q, StationAnswer& a,
                         std::vector<std::string>& logLines) {
    struct Group {
        std::size_t part;
        std::string id, obsDate;
        double lat, lon;
        long rows;
    };
    std::vector<Group> groups;
    // Per part and station: rows and deepest sample.
    std::vector<std::map<std::string, std::pair<long, double>>> stations(a.parts_.size());
    for (std::size_t i = 0; i < a.parts_.size(); ++i) {
        const DatabaseConfig& d = *a.parts_[i].db;
        for (StationGroup& s : backend(d).groups(q.filter, d.sourceId())) {
            Group g{i, std::move(s.id), std::move(s.ObsDate), s.Latitude, s.Longitude, s.rows};
            auto& st = stations[i][g.id];
            double deepest = s.deepest;
            // The first group of a station, seen while its row count is still 0, sets the depth
            // directly; later groups keep the maximum.
            st.second = st.first == 0 ? deepest : std::max(st.second, deepest);
            st.first += g.rows;
            groups.push_back(std::move(g));
        }
    }
    long coastal = 0;
    if (q.excludeCoastal)
        for (std::size_t i = 0; i < stations.size(); ++i)
            for (const auto& [id, st] : stations[i])
                if (st.second < config_.coastalDepth) {
                    a.parts_[i].leftOut.insert(id);
                    ++coastal;
                }
    long duplicates = 0;
    if (q.removeDuplicates) {
        std::vector<std::size_t> order;
        std::vector<TStation> list;
        HorizonCounts counts;
        // Group indices are stable-sorted by the date text, so groups with equal dates keep the
        // order their back ends gave.
        std::vector<std::size_t> byTime(groups.size());
        std::iota(byTime.begin(), byTime.end(), 0);
        std::stable_sort(byTime.begin(), byTime.end(), [&](std::size_t x, std::size_t y) {
            return groups[x].obsDate < groups[y].obsDate;
        });
        for (std::size_t k : byTime) {
            const Group& g = groups[k];
            auto ms = parseTimeStampMillis(g.obsDate);
            // Groups with an unreadable date or an already coastal station are skipped. list and
            // order grow together, so order[r] is the part of list[r].
            if (!ms || a.parts_[g.part].leftOut.count(g.id)) continue;
            int serverId = a.parts_[g.part].db->id;
            list.push_back({serverId, g.id, g.lat, g.lon, dateTimeOfMillis(*ms)});
            // Each group of a station sets the same value: the station's total rows in its part.
            counts.set(serverId, g.id, stations[g.part][g.id].first);
            order.push_back(g.part);
        }
        for (std::size_t r : findDuplicates(list, counts, q.diffTimeMinutes,
                                            q.diffCoordinatesMinutes * MetresPerArcMinute)) {
            // findDuplicates returns indices into list. insert counts a station only the first
            // time it is left out, even if several of its groups are flagged.
            if (a.parts_[order[r]].leftOut.insert(list[r].id).second) ++duplicates;
        }
    }
    // These counts leave out coastal and duplicate stations, so they show what will be sent.
    for (std::size_t i = 0; i < a.parts_.size(); ++i) {
        long n = 0, rows = 0;
        for (const auto& [id, st] : stations[i])
            if (!a.parts_[i].leftOut.count(id)) {
                ++n;
                rows += st.first;
            }
        logLines.push_back(countLine(n, rows, a.parts_[i].db->name));
    }
    if (q.excludeCoastal)
        logLines.push_back(
            fmt::format("Left out {} coastal stations (deepest sample shallower than {} m)",
                        coastal, config_.coastalDepth));
    if (q.removeDuplicates)
        logLines.push_back(fmt::format("Removed {} duplicate stations", duplicates));
}

// The first call yields only the head. Later calls yield rows until every part is done, then one
// call yields the end marker, and the call after that returns false.
bool StationAnswer::next(std::string& out) {
    if (!headSent_) {
        headSent_ = true;
        out += head_;
        return true;
    }
    // rows_ and current_ persist between calls, so a part that is cut off at a chunk boundary
    // resumes at its next row.
    while (current_ < parts_.size() && out.size() < ChunkBytes) {
        Part& p = parts_[current_];
        if (!rows_) rows_ = portal_->backend(*p.db).rows(filter_, p.db->sourceId());
        // lastId only spares a set insert for each row of a run with the same id. Repeats across
        // runs or calls are harmless because idsSent is a set.
        std::string lastId;
        while (out.size() < ChunkBytes) {
            if (!rows_->step()) {
                rows_.reset();
                ++current_;
                break;
            }
            const HydroRow& row = rows_->row();
            std::string_view id = row.id;
            // leftOut uses std::less<>, so the string_view id is looked up without building a
            // string.
            if (!p.leftOut.empty() && p.leftOut.count(id)) {
                ++p.rowsSkipped;
                continue;
            }
            // A row that appendRowLine refuses is counted as skipped, like a left-out one.
            if (!appendRowLine(out, row, p.db->id)) {
                ++p.rowsSkipped;
                continue;
            }
            ++p.rowsSent;
            if (lastId != id) {
                lastId = id;
                p.idsSent.insert(lastId);
            }
        }
    }
    // The end marker is added only by a call that finds `out` still empty here after the parts are
    // done; done_ then makes the next call return false.
    if (!out.empty()) return true;
    if (done_) return false;
    done_ = true;
    out += std::string(EndMarker) + "\r\n";
    return true;
}

// The stations figure is the number of distinct ids that had at least one row sent.
void StationAnswer::logSent() {
    for (const Part& p : parts_)
        portal_->log().line(fmt::format("{} sent database {} \"{}\": {} stations, {} rows", client_,
                                        p.db->id, p.db->name, p.idsSent.size(), p.rowsSent));
}

} // namespace quorlen
