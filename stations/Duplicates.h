// Removal of duplicate stations: of every group of stations close in time and space to one
// another, the one with the most depths stays. Shared by the station store and the portal.
#pragma once

#include "stations/TStation.h"

#include <SQLiteCpp/Database.h>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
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

// Removes duplicate stations from HydroChem of the store and returns how many went. An SQL
// error (or an observation time that is not a date) ends the pass with an exception;
// stations deleted before it stay deleted. `stationsLeft`, when given, hears the number of
// stations once they are read and again after each deletion.
int removeDupicates(SQLite::Database& store, double diffTimeMinutes, double distanceMetres,
                    const std::function<void(long stationsLeft)>& stationsLeft = {});

} // namespace quorlen
