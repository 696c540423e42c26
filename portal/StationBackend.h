// Where a database's rows come from, seen by the portal: the matching rows of one database
// number in the back end's stored order, and its stations grouped for the coastal and
// duplicate checks. A station file and a PostgreSQL table are the two kinds; the answer is
// written from either by the same code, so both give the same bytes for the same rows.
#pragma once

#include "portal/HydroRow.h"
#include "stations/StationFilter.h"

#include <memory>
#include <string>
#include <vector>

namespace quorlen {

// The rows of one station visit (id, position and time).
struct StationGroup {
    std::string id, ObsDate;
    double Latitude = 0, Longitude = 0;
    long rows = 0;
    double deepest = 0; // the deepest sample; 0 when no sample has a depth
};

class StationRows {
  public:
    virtual ~StationRows() = default;
    // Moves to the next row; false at the end. Throws std::runtime_error when the back end
    // fails; the rows handed out so far stay valid as sent.
    virtual bool step() = 0;
    virtual const HydroRow& row() const = 0;
};

class StationBackend {
  public:
    virtual ~StationBackend() = default;
    // Rows of database `sourceId` inside the filter, in stored order. The cursor holds one
    // connection of the back end until it is destroyed.
    virtual std::unique_ptr<StationRows> rows(const StationFilter& f, int sourceId) = 0;
    // Stations of database `sourceId` inside the filter, ordered by id, position and time
    // (texts compared byte by byte).
    virtual std::vector<StationGroup> groups(const StationFilter& f, int sourceId) = 0;
};

// The julian day number of midnight at the start of `d`, as SQLite's julianday() gives it.
double julianDay(const Date& d);

} // namespace quorlen
