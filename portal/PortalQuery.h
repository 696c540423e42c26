// The keys of a station request to the portal, checked: a malformed request becomes a
// one-line reason for an HTTP error instead of a guess.
#pragma once

#include "stations/StationFilter.h"

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorlen {

class BadQuery : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct DatabaseRequest {
    int id = 0;
    std::string user, password; // empty when not given
};

struct StationQuery {
    StationFilter filter;
    bool verbose = false, printTypes = false, noRestriction = false, excludeCoastal = false;
    bool removeDuplicates = false;
    double diffTimeMinutes = 0, diffCoordinatesMinutes = 0;
    std::vector<DatabaseRequest> databases; // in request order, each number once
};

// Decoded query keys and values as the HTTP server gives them (a key may repeat).
using QueryParams = std::multimap<std::string, std::string>;

// Throws BadQuery with the reason when a key is missing, repeated where it must not be, or
// its value does not parse. Unknown keys are ignored.
StationQuery parseStationQuery(const QueryParams& params);

} // namespace quorlen
