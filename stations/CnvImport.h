// Import of Sea-Bird CTD casts: ".cnv" text files (one cast each) converted into one local
// station file, with the columns found by their Sea-Bird codes, the position and time taken
// from the header, and raw scans reduced to the downcast in 1 m depth bins.
#pragma once

#include "stations/IcesImport.h"
#include "stations/StationCasts.h"

#include <optional>
#include <string>
#include <vector>

namespace quorlen {

// A position for casts whose header gives none, in decimal degrees (east positive).
struct CastPosition {
    double lat = 0, lon = 0;
};

// Reads one cast. The header must end with "*END*"; a data line with another number of
// values than the header names, a value that is not a number, a cast without a date, a cast
// without a position (unless `fallback` gives one), without pressure or depth, or a
// bin-averaged cast with a negative pressure throw FileError naming the file, line and
// column. A raw cast (its header shows no bin averaging) is reduced to its downcast and
// averaged into 1 m depth bins; a bin-averaged cast is taken as it is.
StationCast readCnvCast(const std::string& path, const std::optional<CastPosition>& fallback);

// "Read" for CTD casts: every file is read first (one bad file refuses them all), then the
// casts go into one station file named after the first file ("FILE.sqlite" beside it),
// registered under `serverId`. `notes` gets the line that tells what came in.
IcesDataset readCnvDataset(const std::vector<std::string>& paths, int serverId,
                           const std::optional<CastPosition>& fallback,
                           std::vector<std::string>& notes, const IcesProgress& progress = {});

} // namespace quorlen
