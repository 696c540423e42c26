// The station window's browsing without widgets: the station list read a screenful at a
// time (optionally sorted by a column), the rows of one station with their quality flags,
// the data check of the map, deleting a station and finding the one nearest to a point.
// Every value reaches SQL as a bound parameter; column names only ever come from the fixed
// list below.
#pragma once

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorlen {

// One line of the station list.
struct StationRow {
    int server_id = 0;
    std::string id;
    double Latitude = 0, Longitude = 0;
    std::string ObsDate, ObsTime, Ship;
};

// The columns of the station list: field name, title and display width in characters.
struct StationColumn {
    const char* field;
    const char* title;
    int width; // characters; 0 keeps the grid's default
};
inline constexpr std::array<StationColumn, 7> StationColumns = {{{"server_id", "Database ID", 0},
                                                                 {"id", "id", 12},
                                                                 {"Latitude", "Latitude", 9},
                                                                 {"Longitude", "Longitude", 9},
                                                                 {"ObsDate", "Date", 10},
                                                                 {"ObsTime", "Time", 8},
                                                                 {"Ship", "Ship", 25}}};

// The station list's statement, sorted by column `orderBy` (an index into StationColumns)
// when it is 0 or more; over the store's rows, or over the list kept by refreshStationList.
std::string stationListSql(int orderBy = -1, bool fromList = false);
// Keeps the station list of the store's rows in a table of the connection's own, with an
// index per column, so that opening, sorting and drawing a large store never run over all
// its rows. Made again after every change of the rows; deleting a station keeps it up to
// date. Until it is made, the list is read from the rows themselves.
void refreshStationList(SQLite::Database& db);
bool hasStationList(SQLite::Database& db);
// Stations in the store (from the kept list when there is one).
long long stationListCount(SQLite::Database& db);
// Text of a station list cell: degrees and minutes for the coordinates, else the text.
std::string stationCellText(const StationRow& r, int column);

// The open station list: rows are stepped out of one statement as the grid asks for them,
// so a large store opens and scrolls without reading every station first.
class StationCursor {
  public:
    StationCursor(SQLite::Database& db, int orderBy);
    // Appends up to n further rows; false when the list has ended.
    bool fetch(std::size_t n, std::vector<StationRow>& out);
    bool atEnd() const { return end_; }
    int orderBy() const { return orderBy_; }

  private:
    SQLite::Statement q_;
    int orderBy_;
    bool end_ = false;
};

// One depth of a station: the value of each parameter when its flag says it is present.
struct HydroChemRow {
    double ObsDep = 0;
    std::array<std::optional<double>, 12> value{};
    std::array<int, 12> flag{};
};
std::vector<HydroChemRow> GetHydroChemData(SQLite::Database& db, int server_id,
                                           const std::string& id);

// Text colour of a value by its quality flag.
enum class FlagColour { Normal, Green, Yellow, Red };
FlagColour flagColour(int flag);
// "0.00" of a present value; a single blank when the flag says it is absent.
std::string valueCellText(const std::optional<double>& v, int flag);

// Whether the station has a present value of parameter p at a depth from `up` to `down`.
bool CheckData(SQLite::Database& db, int server_id, const std::string& IDStation, int p, double up,
               double down);

// Position and database of each station the map draws: all of them (p < 0), or those with
// a present value of parameter p between the two depths (what CheckData asks for every
// station, in one statement).
struct MapStation {
    int server_id = 0;
    double lat = 0, lon = 0;
};
std::vector<MapStation> mapStations(SQLite::Database& db, int p = -1, double up = 0,
                                    double down = 0);

// Deletes every row of the station.
void deleteStation(SQLite::Database& db, int server_id, const std::string& id);

// Index in the list sorted by `orderBy` of the first station nearest to (lat, lon), with
// longitudes counted half; none when the list is empty.
std::optional<long> nearestStationIndex(SQLite::Database& db, int orderBy, double lat, double lon);

} // namespace quorlen
