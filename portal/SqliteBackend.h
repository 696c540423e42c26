// The station-file back end: rows straight from a file's HydroChem table through a pool of
// read-only connections.
#pragma once

#include "portal/StationBackend.h"
#include "portal/StationSource.h"

namespace quorlen {

class SqliteBackend : public StationBackend {
  public:
    // Throws std::runtime_error naming the file when it is not a station file.
    SqliteBackend(std::string path, int maxConnections)
        : source_(std::move(path), maxConnections) {}
    std::unique_ptr<StationRows> rows(const StationFilter& f, int sourceId) override;
    std::vector<StationGroup> groups(const StationFilter& f, int sourceId) override;

  private:
    StationSource source_;
};

} // namespace quorlen
