// The samples of the station store that carry both temperature and salinity, for T–S
// diagrams: all of them, those of a latitude and longitude box, or those of chosen stations.
#pragma once

#include <SQLiteCpp/Database.h>
#include <optional>
#include <string>
#include <vector>

namespace quorlen {

struct TsSample {
    int server_id = 0;
    std::string id; // the station
    double lat = 0, lon = 0, depth = 0;
    double t = 0, s = 0; // in-situ temperature (°C) and practical salinity
};

struct LatLonBox {
    double lat1, lat2, lon1, lon2; // degrees, bounds included
};
struct StationKey {
    int server_id;
    std::string id;
};

// Rows whose temperature and salinity flags both say present, by station and depth.
std::vector<TsSample> tsSamples(SQLite::Database& db, const std::optional<LatLonBox>& box = {});
std::vector<TsSample> tsSamples(SQLite::Database& db, const std::vector<StationKey>& stations);

} // namespace quorlen
