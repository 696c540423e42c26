// Import of Argo float profiles: netCDF profile files (single "R…"/"D…" files and
// multi-profile "…_prof.nc" files) converted into one local station file, one station per
// profile, with the Argo quality flags turned into station flags.
#pragma once

#include "stations/CnvImport.h"
#include "stations/IcesImport.h"
#include "stations/StationCasts.h"

#include <string>
#include <vector>

namespace quorlen {

// Appends the profiles of one Argo file. Adjusted values are taken where DATA_MODE is "A" or
// "D", the raw ones where it is "R". A file that is no netCDF file or lacks one of the
// variables read throws FileError naming the file and the variable; a profile without
// date or position, or with a position flagged bad, is left out with a line in `notes`.
void readArgoProfiles(const std::string& path, std::vector<StationCast>& casts,
                      std::vector<std::string>& notes);

// "Read" for Argo files, as readCnvDataset for casts.
IcesDataset readArgoDataset(const std::vector<std::string>& paths, int serverId,
                            std::vector<std::string>& notes, const IcesProgress& progress = {});

// "Read" for profiles of either kind, as "Add CTD casts" takes them: netCDF files (".nc") as
// Argo files, the others as Sea-Bird casts; `fallback` places casts without a position.
IcesDataset readProfileDataset(const std::vector<std::string>& paths, int serverId,
                               const std::optional<CastPosition>& fallback,
                               std::vector<std::string>& notes, const IcesProgress& progress = {});

} // namespace quorlen
