// What the converters of outside text files into station files share: the file read line by
// line in large blocks, Latin-1 text made UTF-8, and a station file that replaces its target
// only once it is complete.
#pragma once

#include "core/LineReader.h"
#include "stations/IcesImport.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quorlen {

// Text that is not valid UTF-8 is taken as Latin-1 and converted; exports come in either.
void toUtf8(std::string& s);

// Creates a station file at `dbPath` whose rows `fill` inserts through the prepared
// HydroChem insert, in one transaction, then the five indexes. The rows go into a file
// beside the target that replaces it only when complete: whatever `fill` throws leaves
// neither a half-filled station file nor a gap where the previous one was. Returns what
// `fill` returns (the number of rows).
long writeStationFile(const std::string& dbPath,
                      const std::function<long(SQLite::Statement& insert)>& fill);

// Binds a sample's station (database number, id, position, date, time, cruise) to the first
// seven places of the HydroChem insert. The texts are not copied: they must stay unchanged
// until the insert is bound anew.
void bindStation(SQLite::Statement& insert, int serverId, const std::string& id, double lat,
                 double lon, const std::string& obsDate, const std::string& obsTime,
                 const std::string& ship);

// How messages name a column: "column 13 ("Temperature [degC]")", `index` counted from 0.
std::string columnText(int index, std::string_view title);

// Refuses a sample line whose fields do not pair with the titles one to one: a field lost or
// split in two puts every later value into another column's place. With `emptyEdges`, a line
// may still lack the fields of empty titles at the end of the titles line, and may have
// empty fields beyond the last title (spreadsheets often end their lines with a tab).
void checkUnequalFieldCount(const std::string& path, long lineNo,
                            const std::vector<std::string_view>& fields,
                            const std::vector<std::string>& titles, bool emptyEdges);
template <typename Field>
void checkFieldCount(const std::string& path, long lineNo, const std::vector<Field>& fields,
                     const std::vector<std::string>& titles, bool emptyEdges) {
    if (fields.size() != titles.size())
        checkUnequalFieldCount(path, lineNo, {fields.begin(), fields.end()}, titles, emptyEdges);
}

// Splits one sample line (without its line end) into its fields and binds them to the insert;
// throws FileError for a bad line.
using SampleBinder = std::function<void(std::string_view line, long lineNo)>;

// The sample lines after `lineNo` (the last line read from `in`) converted into a station file
// at `dbPath` through writeStationFile: lines for which `skip` is true are passed over, every
// other one is bound by the binder `binderFor` makes for the insert, and inserted. A last
// sample line without a line end may be
// cut anywhere, even within a number, and is refused; so is a file without samples. `progress` is
// asked every 8192 samples (false throws IcesCancelled) and told the end. `finish`, given the
// last line's number, may still refuse the whole file after its last sample. Returns the number
// of samples.
long convertSampleLines(LineReader& in, long lineNo, const std::string& dbPath,
                        bool (*skip)(std::string_view line),
                        const std::function<SampleBinder(SQLite::Statement& insert)>& binderFor,
                        const IcesProgress& progress,
                        const std::function<void(long lineNo)>& finish = {});

} // namespace quorlen
