// Duplicate station removal over a time-ordered station list.
#include "stations/Duplicates.h"

#include "stations/StationDate.h"

#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <cmath>
#include <memory>
#include <numbers>
#include <numeric>
#include <sqlite3.h>
#include <stdexcept>
#include <string_view>

namespace quorlen {

// Finds and deletes duplicate HydroChem stations in a SQLite store. StoreStations reads every row
// once in rowid order. It groups the rows into runs per (server_id, id) and keeps each distinct
// position and observation time. byTime turns these into a time-ordered TStation list and fills
// HorizonCounts with row counts. findDuplicates walks that list with a moving reference, testing
// time and distance with minutesApart and haversineMetres, and returns the losers. removeDupicates
// maps the losers back to rowid ranges through rowsOf and deletes them in one transaction.
double haversineMetres(double lat1, double lon1, double lat2, double lon2) {
    constexpr double rad = std::numbers::pi / 180.0;
    double p1 = lat1 * rad, p2 = lat2 * rad;
    double dp = (lat2 - lat1) * rad, dl = (lon2 - lon1) * rad;
    double a = std::sin(dp / 2) * std::sin(dp / 2) +
               std::cos(p1) * std::cos(p2) * std::sin(dl / 2) * std::sin(dl / 2);
    // Rounding can push a slightly above 1 for nearly antipodal points; clamping keeps asin inside
    // its domain.
    return 2 * EarthRadiusMetres * std::asin(std::sqrt(std::min(1.0, a)));
}

std::int64_t minutesApart(double t1, double t2) {
    std::int64_t d = millisOfDateTime(t1) - millisOfDateTime(t2);
    // Integer division truncates the absolute difference, so 119999 ms apart gives 1 and 59999 ms
    // gives 0.
    return (d < 0 ? -d : d) / 60000;
}

long HorizonCounts::count(const TStation& s) const {
    auto it = n_.find({s.server_id, s.id});
    // A key that was never set counts 0.
    return it == n_.end() ? 0 : it->second;
}

std::vector<std::size_t> findDuplicates(const std::vector<TStation>& st, HorizonCounts& counts,
                                        double diffTimeMinutes, double distanceMetres) {
    const std::size_t n = st.size();
    // Removed entries are only flagged, never erased, so indices into st stay valid for the
    // returned list; next() steps over flagged ones.
    std::vector<bool> gone(n, false);
    std::vector<std::size_t> removed, candidates;
    auto next = [&](std::size_t i) {
        do
            ++i;
        while (i < n && gone[i]);
        return i;
    };
    std::size_t r = 0;
    // The pass ends once the reference has no live station after it.
    while (r < n && next(r) < n) {
        candidates.clear();
        // Because st is in time order, the scan stops at the first station outside the window, and
        // every later station is at least that far apart in time.
        for (std::size_t p = next(r);
             p < n && double(minutesApart(st[r].obsDate, st[p].obsDate)) < diffTimeMinutes;
             p = next(p)) {
            if (haversineMetres(st[r].lat, st[r].lon, st[p].lat, st[p].lon) < distanceMetres)
                candidates.push_back(p);
        }
        // Nothing close to r: it stays, and the next live station becomes the reference.
        if (candidates.empty()) {
            r = next(r);
            continue;
        }
        // The winner so far travels through the candidates. With counts r=5, c1=3 and c2=8, c1
        // goes (5 is not less than 3), then r goes (5 < 8) and c2 becomes ref, giving removed =
        // {c1, r}.
        std::size_t ref = r;
        for (std::size_t c : candidates) {
            std::size_t loser = c;
            if (counts.count(st[ref]) < counts.count(st[c])) {
                loser = ref;
                ref = c;
            }
            gone[loser] = true;
            // Several list entries may share one (server_id, id), and setting the key to 0 makes
            // its remaining entries lose every later comparison.
            counts.erase(st[loser]);
            removed.push_back(loser);
        }
        // If r won, scanning from it again finds no candidates, because all its close neighbours
        // are gone, and r moves on. If a later candidate won, that candidate's own window is
        // searched next.
        r = ref;
    }
    return removed;
}

std::size_t StoreStations::KeyHash::operator()(const std::pair<int, std::string>& k) const {
    return std::hash<std::string>()(k.second) * 31 + std::size_t(k.first);
}

StoreStations::StoreStations(SQLite::Database& db) {
    // Through SQLite's C interface: a million rows are read at the speed of the library.
    sqlite3* handle = db.getHandle();
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(handle,
                           "select rowid, server_id, id, Latitude, Longitude, ObsDate from "
                           "HydroChem order by rowid",
                           -1, &raw, nullptr) != SQLITE_OK)
        throw SQLite::Exception(handle, sqlite3_errcode(handle));
    // The unique_ptr finalizes the statement on every exit, including the throws inside the loop.
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> q(raw, &sqlite3_finalize);
    sqlite3_stmt* st = raw;
    // The rows of a station usually follow one another: the last one found is tried first.
    std::size_t last = SIZE_MAX;
    // Reused across rows so the key's string buffer is not rebuilt for each row.
    std::pair<int, std::string> key;
    for (;;) {
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) throw SQLite::Exception(handle, rc);
        const std::int64_t row = sqlite3_column_int64(st, 0);
        key.first = sqlite3_column_int(st, 1);
        const char* id = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
        const std::string_view idText(id ? id : "", std::size_t(sqlite3_column_bytes(st, 2)));
        // The hash map is consulted only when the row belongs to a different station than the
        // previous row.
        if (last == SIZE_MAX || stations_[last].server_id != key.first ||
            stations_[last].id != idText) {
            key.second.assign(idText);
            auto [it, added] = index_.try_emplace(key, stations_.size());
            if (added) stations_.push_back({key.first, key.second, 0, SIZE_MAX});
            last = it->second;
        }
        Station& station = stations_[last];
        ++station.rows;
        // Rows arrive in rowid order, so a run grows while one station's rowids are consecutive. A
        // gap or another station starts a new run: rows 7, 8, 9 then 12 give runs 7-9 and 12-12.
        if (runs_.empty() || runs_.back().station != last || runs_.back().last + 1 != row)
            runs_.push_back({last, row, row});
        else
            runs_.back().last = row;

        const double lat = sqlite3_column_double(st, 3), lon = sqlite3_column_double(st, 4);
        // The storage class is read before column_double and column_text convert the value.
        const int type = sqlite3_column_type(st, 5);
        // Integer and real ObsDate values share one numeric class, so 5 and 5.0 compare equal and
        // sort by value.
        const int dateType = type == SQLITE_FLOAT ? SQLITE_INTEGER : type;
        const double dateNumber = dateType == SQLITE_INTEGER ? sqlite3_column_double(st, 5) : 0;
        // The text form is kept for every storage class, because byTime parses it as the date.
        const char* date = reinterpret_cast<const char*>(sqlite3_column_text(st, 5));
        const std::string_view dateText(date ? date : "", std::size_t(sqlite3_column_bytes(st, 5)));
        // Equal as SQLite's "distinct" takes values: numbers by value, texts by their bytes.
        auto same = [&](const Seen& s) {
            return s.lat == lat && s.lon == lon && s.dateType == dateType &&
                   (dateType == SQLITE_INTEGER ? s.dateNumber == dateNumber : s.date == dateText);
        };
        // Each station's distinct tuples form a chain from lastSeen through previous. Only that
        // station's chain is searched, and a tuple not on it is appended and becomes the chain's
        // head.
        std::size_t k = station.lastSeen;
        while (k != SIZE_MAX && !same(seen_[k]))
            k = seen_[k].previous;
        if (k == SIZE_MAX) {
            seen_.push_back(
                {last, station.lastSeen, lat, lon, dateType, dateNumber, std::string(dateText)});
            station.lastSeen = seen_.size() - 1;
        }
    }
}

std::pair<long long, long long> StoreStations::countOf(int serverId) const {
    long long n = 0, rows = 0;
    for (const Station& s : stations_)
        if (s.server_id == serverId) {
            ++n;
            rows += s.rows;
        }
    return {n, rows};
}

std::vector<TStation> StoreStations::byTime(HorizonCounts& counts) const {
    // SQLite's order of ObsDate values: numbers by value, then texts, then blobs, by bytes.
    std::vector<std::size_t> order(seen_.size());
    std::iota(order.begin(), order.end(), 0);
    // The indices start in seen_'s first-row order, so stable_sort leaves entries of equal time in
    // that order.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const Seen &x = seen_[a], &y = seen_[b];
        if (x.dateType != y.dateType) return x.dateType < y.dateType;
        return x.dateType == SQLITE_INTEGER ? x.dateNumber < y.dateNumber : x.date < y.date;
    });
    std::vector<TStation> list;
    list.reserve(order.size());
    for (std::size_t k : order) {
        const Seen& s = seen_[k];
        const Station& station = stations_[s.station];
        // Every entry, numeric or text, is parsed from its stored text.
        auto ms = parseTimeStampMillis(s.date);
        if (!ms)
            throw std::runtime_error("Station " + std::to_string(station.server_id) + ", " +
                                     station.id + ": the observation time \"" + s.date +
                                     "\" is not a date");
        list.push_back({station.server_id, station.id, s.lat, s.lon, dateTimeOfMillis(*ms)});
    }
    // Each count is the number of rows of the (server_id, id) over all its distinct tuples.
    for (const Station& station : stations_)
        counts.set(station.server_id, station.id, station.rows);
    return list;
}

std::vector<std::vector<StoreStations::Run>>
StoreStations::rowsOf(const std::vector<TStation>& which) const {
    std::vector<std::vector<Run>> rows(which.size());
    std::vector<std::size_t> slot(stations_.size(), SIZE_MAX);
    // Walking backwards lets the smallest index of a repeated station overwrite the others, so
    // only its first appearance collects runs. index_.at throws std::out_of_range for a station
    // not read from this store.
    for (std::size_t k = which.size(); k-- > 0;)
        slot[index_.at({which[k].server_id, which[k].id})] = k; // the first of repeats
    for (const Run& r : runs_)
        if (slot[r.station] != SIZE_MAX) rows[slot[r.station]].push_back(r);
    return rows;
}

int removeDupicates(SQLite::Database& db, const StoreStations& found, double diffTimeMinutes,
                    double distanceMetres, const std::function<void(long)>& stationsLeft) {
    HorizonCounts counts;
    const std::vector<TStation> stations = found.byTime(counts);
    // Reported once with the full count before any deletion.
    if (stationsLeft) stationsLeft(long(stations.size()));
    auto removed = findDuplicates(stations, counts, diffTimeMinutes, distanceMetres);

    std::vector<TStation> losers;
    for (std::size_t i : removed)
        losers.push_back(stations[i]);
    const auto rows = found.rowsOf(losers);

    // Each run is one rowid range, so a station costs one delete per run rather than one per row.
    SQLite::Statement del(db, "delete from HydroChem where rowid between ? and ?");
    SQLite::Transaction transaction(db);
    int nRemoved = 0;
    try {
        for (const auto& runs : rows) {
            for (const StoreStations::Run& r : runs) {
                del.bind(1, r.first);
                del.bind(2, r.last);
                del.exec();
                del.reset();
            }
            // Counted per station, including a repeated station that got no runs.
            ++nRemoved;
            if (stationsLeft) stationsLeft(long(stations.size()) - nRemoved);
        }
    } catch (...) {
        del.tryReset();
        transaction.commit();
        throw;
    }
    transaction.commit();
    return nRemoved;
}

int removeDupicates(SQLite::Database& db, double diffTimeMinutes, double distanceMetres,
                    const std::function<void(long)>& stationsLeft) {
    // Reads the whole store first, then runs the removal on that snapshot.
    StoreStations found(db);
    return removeDupicates(db, found, diffTimeMinutes, distanceMetres, stationsLeft);
}

} // namespace quorlen
