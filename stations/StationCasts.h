// Profiles read from instrument files (CTD casts, profiling floats) written as stations of a
// new station file: one station per profile, one sample per level, and the line that tells
// what came in.
#pragma once

#include "stations/IcesImport.h"
#include "stations/Parameters.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace quorlen {

// One level of a profile: its depth in metres and the values of the twelve parameters in
// their station units, NaN where there is none, and the station flag each present value is
// stored with (1, good, unless the source says otherwise).
// One ml of oxygen per litre is 44.661 umol/l.
inline constexpr double OxygenUmolPerMl = 44.661;

struct CastSample {
    double depth = 0;
    std::array<double, nParams> value;
    std::array<int, nParams> flag;
    CastSample();
};

struct StationCast {
    std::string source; // the file it came from, for messages
    std::string id, ship;
    double lat = 0, lon = 0;
    std::string obsDate; // "yyyy-mm-dd hh:mm:ss", UTC
    std::vector<CastSample> samples;
};

// Gives every cast an identifier no earlier cast of the list has: a repeated one gets
// "#2", "#3", ... appended.
void makeIdsUnique(std::vector<StationCast>& casts);

// "3 stations, 412 samples; Temperature 412, Salinity 410 values".
std::string castSummary(const std::vector<StationCast>& casts);

// Writes the casts as a new station file at `dbPath` (replacing a previous one only when
// complete), every sample under `serverId`. Casts that hold no value at all are refused
// with a FileError naming `what` (the files read), so that nothing is registered. Returns
// the number of samples.
long writeStationCasts(const std::vector<StationCast>& casts, const std::string& dbPath,
                       int serverId, const std::string& what);

// Reads the profiles of one file and appends them.
using CastReader = std::function<void(const std::string& path, std::vector<StationCast>& casts)>;

// "Read" for profile files: every file is read first (one bad file refuses them all), the
// identifiers are made unique, then the casts go into one station file named after the first
// file ("FILE.sqlite" beside it), registered under `serverId`. `notes` gets what the reader
// tells and, last, the line that tells what came in.
IcesDataset importCasts(const std::vector<std::string>& paths, int serverId, const CastReader& read,
                        std::vector<std::string>& notes, const IcesProgress& progress);

} // namespace quorlen
