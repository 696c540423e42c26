// Duplicate station removal over a time-ordered station list.
#include "stations/Duplicates.h"

#include "stations/StationDate.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace quorlen {

double haversineMetres(double lat1, double lon1, double lat2, double lon2) {
    constexpr double rad = std::numbers::pi / 180.0;
    double p1 = lat1 * rad, p2 = lat2 * rad;
    double dp = (lat2 - lat1) * rad, dl = (lon2 - lon1) * rad;
    double a = std::sin(dp / 2) * std::sin(dp / 2) +
               std::cos(p1) * std::cos(p2) * std::sin(dl / 2) * std::sin(dl / 2);
    return 2 * EarthRadiusMetres * std::asin(std::sqrt(std::min(1.0, a)));
}

std::int64_t minutesApart(double t1, double t2) {
    std::int64_t d = millisOfDateTime(t1) - millisOfDateTime(t2);
    return (d < 0 ? -d : d) / 60000;
}

long HorizonCounts::count(const TStation& s) const {
    auto it = n_.find({s.server_id, s.id});
    return it == n_.end() ? 0 : it->second;
}

std::vector<std::size_t> findDuplicates(const std::vector<TStation>& st, HorizonCounts& counts,
                                        double diffTimeMinutes, double distanceMetres) {
    const std::size_t n = st.size();
    std::vector<bool> gone(n, false);
    std::vector<std::size_t> removed, candidates;
    auto next = [&](std::size_t i) {
        do
            ++i;
        while (i < n && gone[i]);
        return i;
    };
    std::size_t r = 0;
    while (r < n && next(r) < n) {
        candidates.clear();
        for (std::size_t p = next(r);
             p < n && double(minutesApart(st[r].obsDate, st[p].obsDate)) < diffTimeMinutes;
             p = next(p)) {
            if (haversineMetres(st[r].lat, st[r].lon, st[p].lat, st[p].lon) < distanceMetres)
                candidates.push_back(p);
        }
        if (candidates.empty()) {
            r = next(r);
            continue;
        }
        std::size_t ref = r;
        for (std::size_t c : candidates) {
            std::size_t loser = c;
            if (counts.count(st[ref]) < counts.count(st[c])) {
                loser = ref;
                ref = c;
            }
            gone[loser] = true;
            counts.erase(st[loser]);
            removed.push_back(loser);
        }
        r = ref;
    }
    return removed;
}

int removeDupicates(SQLite::Database& db, double diffTimeMinutes, double distanceMetres,
                    const std::function<void(long)>& stationsLeft) {
    std::vector<TStation> stations;
    {
        SQLite::Statement q(db, "select distinct server_id, id, Latitude, Longitude, ObsDate\n"
                                " from HydroChem order by ObsDate");
        while (q.executeStep()) {
            std::string when = q.getColumn(4).getString();
            auto s = parseTimeStampMillis(when);
            TStation t{q.getColumn(0).getInt(), q.getColumn(1).getString(),
                       q.getColumn(2).getDouble(), q.getColumn(3).getDouble(), 0};
            if (!s)
                throw std::runtime_error("Station " + std::to_string(t.server_id) + ", " + t.id +
                                         ": the observation time \"" + when + "\" is not a date");
            t.obsDate = dateTimeOfMillis(*s);
            stations.push_back(std::move(t));
        }
    }
    if (stationsLeft) stationsLeft(long(stations.size()));
    HorizonCounts counts;
    {
        SQLite::Statement q(db,
                            "select server_id, id, count(*) from HydroChem group by server_id, id");
        while (q.executeStep())
            counts.set(q.getColumn(0).getInt(), q.getColumn(1).getString(),
                       long(q.getColumn(2).getInt64()));
    }
    auto removed = findDuplicates(stations, counts, diffTimeMinutes, distanceMetres);

    SQLite::Statement del(db, "delete from HydroChem where server_id=? and id=?");
    SQLite::Transaction transaction(db);
    int nRemoved = 0;
    try {
        for (std::size_t i : removed) {
            del.bind(1, stations[i].server_id);
            del.bind(2, stations[i].id);
            del.exec();
            del.reset();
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

} // namespace quorlen
