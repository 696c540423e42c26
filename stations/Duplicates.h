// Removal of duplicate stations: of every group of stations close in time and space to one
// another, the one with the most depths stays. Shared by the station store and the portal.
#pragma once

#include "stations/TStation.h"

#include <SQLiteCpp/Database.h>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quorlen {

inline constexpr double EarthRadiusMetres = 6371000.0;
inline constexpr double MetresPerArcMinute = 1852.0;

// Great-circle distance on the sphere of EarthRadiusMetres (haversine).
double haversineMetres(double lat1, double lon1, double lat2, double lon2);
// Whole minutes between two date-times: the exact difference (to the millisecond a
// date-time holds), truncated.
std::int64_t minutesApart(double dateTime1, double dateTime2);

// Depth counts of stations keyed by (server_id, id); a deleted station counts 0 from then on.
class HorizonCounts {
  public:
    void set(int server_id, const std::string& id, long n) { n_[{server_id, id}] = n; }
    long count(const TStation& s) const;
    void erase(const TStation& s) { n_[{s.server_id, s.id}] = 0; }

  private:
    std::map<std::pair<int, std::string>, long> n_;
};

// Runs the removal over `stations`, which must be ordered by observation time. A station
// is a candidate of the reference R when it comes after R inside the time window (fewer
// whole minutes apart than diffTimeMinutes) and is nearer than distanceMetres; of R and a
// candidate the one with fewer depths goes, ties keep R. Returns the indices of the
// stations to delete, in the order they are deleted. Linear in the number of stations times
// the number inside one time window.
std::vector<std::size_t> findDuplicates(const std::vector<TStation>& stations,
                                        HorizonCounts& counts, double diffTimeMinutes,
                                        double distanceMetres);

// The stations of a store's HydroChem as one pass over its rows finds them: each distinct
// (server_id, id, Latitude, Longitude, ObsDate) with the rows of its (server_id, id). One
// sequential read costs a fraction of walking an index with a lookup per row, and needs no
// index at all.
class StoreStations {
  public:
    explicit StoreStations(SQLite::Database& store);

    // Stations (distinct identifiers) and rows of one database, by its server_id.
    std::pair<long long, long long> countOf(int serverId) const;
    // The distinct stations ordered by observation time, those of the same time in the
    // order of their first row; `counts` gets the rows of each. Throws when an observation
    // time is not a date.
    std::vector<TStation> byTime(HorizonCounts& counts) const;
    // Rows following one another, all of one station.
    struct Run {
        std::size_t station;
        std::int64_t first, last;
    };
    // The rows of each station's (server_id, id) as runs in ascending order; a station
    // named again gets none the second time.
    std::vector<std::vector<Run>> rowsOf(const std::vector<TStation>& stations) const;

  private:
    struct Station {
        int server_id;
        std::string id;
        long rows;
        std::size_t lastSeen; // into seen_
    };
    struct Seen {
        std::size_t station;  // into stations_
        std::size_t previous; // the station's Seen before this one, or SIZE_MAX
        double lat, lon;
        int dateType; // SQLite's storage class of ObsDate: numbers sort before texts
        double dateNumber;
        std::string date;
    };
    struct KeyHash {
        std::size_t operator()(const std::pair<int, std::string>& k) const;
    };
    std::vector<Station> stations_;
    std::vector<Seen> seen_; // in the order of their first row
    std::vector<Run> runs_;  // in the order of the rows
    std::unordered_map<std::pair<int, std::string>, std::size_t, KeyHash> index_;
};

// Removes duplicate stations from HydroChem of the store and returns how many went. The
// stations are taken in the order of their observation times, those of the same time in
// the order of their first row. An SQL error (or an observation time that is not a date)
// ends the pass with an exception; stations deleted before it stay deleted. `stationsLeft`,
// when given, hears the number of stations once they are read and again after each
// deletion. Deletions go by row, so the store needs no index for them; `stations` must
// have been read from the store as it is now.
int removeDupicates(SQLite::Database& store, const StoreStations& stations, double diffTimeMinutes,
                    double distanceMetres,
                    const std::function<void(long stationsLeft)>& stationsLeft = {});
int removeDupicates(SQLite::Database& store, double diffTimeMinutes, double distanceMetres,
                    const std::function<void(long stationsLeft)>& stationsLeft = {});

} // namespace quorlen
