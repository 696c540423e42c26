// ICES dataset import: a tab-separated bottle/CTD export of the ICES oceanography portal
// converted into a local station file beside it, or an existing station file taken as it is,
// and the database numbers under which the result is registered.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorlen {

class AccountsLogic;
class Settings;

// Address opened by the dialog's link label when the settings name none.
inline constexpr const char* IcesPortalPageDefault =
    "https://www.ices.dk/data/data-portals/Pages/ocean.aspx";
inline constexpr const char* IcesPortalPageKey = "icesPortalPage";
// The portal page address: the settings key when it is set, otherwise the default.
std::string icesPortalPage(const Settings& settings);

// What "Read" hands back: the station file and the numbers to register (the chosen number
// first, then those found in a chosen station file).
struct IcesDataset {
    std::string db_filename;
    std::vector<int> server_id;
    long rows = 0; // samples converted; 0 when a station file was taken as it is
};

// Bytes of the input read so far and in all; returning false cancels the conversion.
using IcesProgress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

class IcesCancelled : public std::runtime_error {
  public:
    IcesCancelled() : std::runtime_error("The conversion was cancelled") {}
};

// The text file's path with its extension replaced by ".sqlite".
std::string icesDatabaseName(const std::string& textPath);
// Whether "Read" takes the file as a station file: its extension is ".sqlite" in any case.
bool isStationFileName(const std::string& path);

// Converts an ICES text file (UTF-8 with or without byte-order mark, or Latin-1) into a new
// station file at `dbPath` in one transaction, then creates the five indexes. Every sample is
// stored under `serverId`. A missing required column, a short line or a bad date throws
// FileError naming the text file and line before anything reaches `dbPath`; a previous file
// there is replaced only by a complete conversion. Returns the number of samples.
long convertIcesFile(const std::string& textPath, const std::string& dbPath, int serverId,
                     const IcesProgress& progress = {});

// The distinct database numbers of a station file; the SQL error (for example a file
// without HydroChem) is thrown as SQLite::Exception.
std::vector<int> stationFileServerIds(const std::string& dbPath);

// "Read": a ".sqlite" file (any case) is taken as it is, anything else is converted into
// the ".sqlite" file beside it.
IcesDataset readIcesDataset(const std::string& path, int serverId,
                            const IcesProgress& progress = {});

// Registers the dataset's numbers not yet known as databases named by its file; only the
// first one added is checked. Nothing happens when the file does not exist. Returns how many
// were added.
int registerIcesDataset(AccountsLogic& accounts, const IcesDataset& d);

} // namespace quorlen
