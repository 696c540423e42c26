/*
 * Builds one station file from profiles that a reader callback gathers. importCasts reads every
 * path into a shared vector of casts, renames repeated identifiers, then has writeStationCasts
 * store one row per sample. castSummary then builds the note line. valueCounts gives the number of
 * present values per parameter: writeStationCasts uses the total to refuse a set with no values at
 * all, and castSummary lists the non-zero counts. CastSample starts with every value NaN and every
 * flag 1, so a reader only sets what it finds.
 */
#include "stations/StationCasts.h"

#include "core/FileError.h"
#include "stations/TextConversion.h"

#include <cmath>
#include <limits>
#include <unordered_set>

namespace quorlen {

namespace {

// n is value-initialised to zeros, so an empty list or casts without samples give all zeros; each
// non-NaN value adds one to its parameter's count.
std::array<long, nParams> valueCounts(const std::vector<StationCast>& casts) {
    std::array<long, nParams> n{};
    for (const StationCast& c : casts)
        for (const CastSample& s : c.samples)
            for (int p = 0; p < nParams; ++p)
                if (!std::isnan(s.value[std::size_t(p)])) ++n[std::size_t(p)];
    return n;
}
} // namespace

CastSample::CastSample() {
    value.fill(std::numeric_limits<double>::quiet_NaN());
    flag.fill(1);
}

void makeIdsUnique(std::vector<StationCast>& casts) {
    std::unordered_set<std::string> seen;
    for (StationCast& c : casts) {
        // insert(...).second is false only for an id already seen, so the first cast with an id
        // keeps it unchanged.
        if (seen.insert(c.id).second) continue;
        // Tries "#2", "#3", ... and takes the first name not yet seen. The new name is inserted
        // too, so a later cast whose own id is "A#2" is still renamed. Example: ids A, A, A become
        // A, A#2, A#3.
        for (int n = 2;; ++n)
            if (std::string s = c.id + "#" + std::to_string(n); seen.insert(s).second) {
                c.id = s;
                break;
            }
    }
}

std::string castSummary(const std::vector<StationCast>& casts) {
    long samples = 0, stations = 0; // a cast without samples leaves no station
    for (const StationCast& c : casts) {
        samples += long(c.samples.size());
        // An empty cast adds no station, so two casts of which one is empty read "1 station".
        stations += c.samples.empty() ? 0 : 1;
    }
    std::string s = std::to_string(stations) + (stations == 1 ? " station, " : " stations, ") +
                    std::to_string(samples) + (samples == 1 ? " sample" : " samples");
    const auto n = valueCounts(casts);
    std::string values;
    // Parameters with a zero count are left out: counts of 412 and 410 give "Temperature 412,
    // Salinity 410 values", and no counts give "no values".
    for (int p = 0; p < nParams; ++p)
        if (n[std::size_t(p)] > 0)
            values += (values.empty() ? "" : ", ") + std::string(ParamLong[std::size_t(p)]) + " " +
                      std::to_string(n[std::size_t(p)]);
    return s + "; " + (values.empty() ? "no values" : values + " values");
}

long writeStationCasts(const std::vector<StationCast>& casts, const std::string& dbPath,
                       int serverId, const std::string& what) {
    const auto n = valueCounts(casts);
    long total = 0;
    for (long v : n)
        total += v;
    // Checked before writeStationFile runs, so casts without any value never reach the file.
    if (total == 0)
        throw FileError(what, 0,
                        "no temperature, salinity or oxygen value came in; nothing is stored");
    return writeStationFile(dbPath, [&](SQLite::Statement& insert) {
        long rows = 0;
        for (const StationCast& c : casts) {
            // The part after "yyyy-mm-dd " in obsDate; substr throws std::out_of_range when
            // obsDate is shorter than 11 characters.
            const std::string obsTime = c.obsDate.substr(11);
            for (const CastSample& s : c.samples) {
                insert.bind(1, serverId);
                insert.bind(2, c.id);
                insert.bind(3, c.lat);
                insert.bind(4, c.lon);
                insert.bind(5, c.obsDate);
                insert.bind(6, obsTime);
                insert.bind(7, c.ship);
                insert.bind(8, s.depth);
                // Bind indexes are one-based, hence the +1 on the column positions that
                // valueColumn and flagColumn give.
                for (int p = 0; p < nParams; ++p) {
                    const double v = s.value[std::size_t(p)];
                    if (std::isnan(v)) {
                        // bind with only an index binds NULL, so a missing value is stored as NULL
                        // with flag 0.
                        insert.bind(valueColumn(p) + 1);
                        insert.bind(flagColumn(p) + 1, 0);
                    } else {
                        insert.bind(valueColumn(p) + 1, v);
                        insert.bind(flagColumn(p) + 1, s.flag[std::size_t(p)]);
                    }
                }
                insert.exec();
                // reset lets the one prepared statement run again for the next sample. Every
                // parameter is bound anew on each round, so no value carries over from the
                // previous row.
                insert.reset();
                ++rows;
            }
        }
        return rows;
    });
}

IcesDataset importCasts(const std::vector<std::string>& paths, int serverId, const CastReader& read,
                        std::vector<std::string>& notes, const IcesProgress& progress) {
    if (paths.empty()) throw FileError("", 0, "no file was given");
    std::vector<StationCast> casts;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // Called before each file with the number read so far; a false answer cancels before
        // anything is written.
        if (progress && !progress(i, paths.size())) throw IcesCancelled();
        read(paths[i], casts);
    }
    // Runs after every file is read, so repeats across different files are caught as well.
    makeIdsUnique(casts);
    IcesDataset d;
    d.server_id = {serverId};
    d.db_filename = icesDatabaseName(paths.front());
    // Names the first file in the error message, adding "and the other files" when several were
    // read.
    d.rows = writeStationCasts(casts, d.db_filename, serverId,
                               paths.size() == 1 ? paths.front()
                                                 : paths.front() + " and the other files");
    if (progress) progress(paths.size(), paths.size());
    notes.push_back(castSummary(casts));
    return d;
}

} // namespace quorlen
