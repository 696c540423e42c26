// The script commands "ices", "odv", "cnv" and "argo": an ICES export, an ODV spreadsheet, CTD
// casts or Argo profiles converted into a station file and registered in the servers file, so that
// a later "build" of the same script requests its stations.
#include "app/MainFormLogic.h"
#include "app/ScriptCommands.h"
#include "stations/ArgoImport.h"
#include "stations/CnvImport.h"
#include "stations/IcesImport.h"
#include "stations/OdvImport.h"
#include "stations/Parameters.h"
#include "stations/Servers.h"
#include "stations/StationSession.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>

namespace quorlen {

namespace {

// Keeps the first error of the servers file's reader, to stop the line with it.
class FirstError final : public Messages {
  public:
    void warning(const std::string&) override {}
    void error(const std::string& t) override {
        if (text.empty()) text = t;
    }
    void information(const std::string&) override {}
    Answer confirm(const std::string&, Answer unattended) override { return unattended; }
    std::string text;
};

using Reader = std::function<IcesDataset(int id)>;

// What an unattended import did, as "saveodv" tells what it wrote.
std::string importReport(const IcesDataset& d, bool takenAsItIs, const std::vector<int>& fresh) {
    std::string s = takenAsItIs
                        ? d.db_filename + " taken as it is"
                        : std::to_string(d.rows) + " samples converted into " + d.db_filename;
    if (fresh.empty()) return s + "; its databases are registered already";
    s += fresh.size() == 1 ? "; registered as database " : "; registered as databases ";
    for (std::size_t i = 0; i < fresh.size(); ++i)
        s += (i ? ", " : "") + std::to_string(fresh[i]);
    return s;
}

// Converts (or takes) `path`, the first of the files `read` reads, under the number `id`.
void importStationFile(ScriptContext& ctx, const ScriptLine& line, const std::string& path,
                       long long id, const Reader& read) {
    if (id < 0 || id > MaxServerId)
        line.fail("the database ID " + std::to_string(id) + " is not between 0 and " +
                  std::to_string(MaxServerId));
    const std::string serversPath = ctx.ws.settings.ServersFileName();
    AccountsLogic accounts;
    std::error_code ec;
    // A servers file that cannot be read is not rewritten: its databases would be lost.
    if (std::filesystem::exists(serversPath, ec)) {
        FirstError problem;
        if (!accounts.readServersParameters(serversPath, problem)) line.fail(problem.text);
    }
    const std::string dbPath = isStationFileName(path) ? path : icesDatabaseName(path);
    if (const TServer* s = accounts.server(int(id)); s && s->name != dbPath)
        line.fail("the database ID " + std::to_string(id) + " is already used by \"" + s->name +
                  "\"");

    BusyScope busy(ctx.progress);
    const IcesDataset d = read(int(id));
    std::vector<int> fresh; // the numbers registered now, in the order they are added
    for (int n : d.server_id)
        if (!accounts.server(n) && std::find(fresh.begin(), fresh.end(), n) == fresh.end())
            fresh.push_back(n);
    if (registerIcesDataset(accounts, d) > 0) accounts.writeServersFile(serversPath);
    // An open station session reads the servers file only once.
    if (StationSession* s = ctx.main.openStationSession()) registerIcesDataset(s->accounts, d);
    ctx.msg.information(importReport(d, isStationFileName(path), fresh));
}

IcesProgress stepping(ScriptContext& ctx) {
    return [&ctx](std::uint64_t, std::uint64_t) { return ctx.progress.step(); };
}

void ices(ScriptContext& ctx, const ScriptLine& line) {
    const std::string path = line.path(1);
    importStationFile(ctx, line, path, line.integer(2),
                      [&](int id) { return readIcesDataset(path, id, stepping(ctx)); });
}

void odv(ScriptContext& ctx, const ScriptLine& line) {
    const std::string path = line.path(1);
    importStationFile(ctx, line, path, line.integer(2), [&](int id) {
        std::vector<std::string> notes;
        IcesDataset d = readOdvDataset(path, id, notes, stepping(ctx));
        for (const std::string& n : notes) // the columns not read
            ctx.msg.information(path + ": " + n);
        return d;
    });
}

using ProfileReader = std::function<IcesDataset(const std::vector<std::string>& paths, int id,
                                                std::vector<std::string>& notes)>;

// Arguments 2 to `last` are profile files, read together into one station file named after
// the first; what the reader tells (profiles left out, what came in) is information.
void importProfiles(ScriptContext& ctx, const ScriptLine& line, int last,
                    const ProfileReader& read) {
    std::vector<std::string> paths;
    for (int n = 2; n <= last; ++n)
        paths.push_back(line.path(n));
    if (paths.empty())
        line.fail("\"" + line.command() + "\" needs at least one file after the database ID");
    if (isStationFileName(paths.front()))
        line.fail("\"" + line.command() + "\" does not read the station file " + paths.front());
    importStationFile(ctx, line, paths.front(), line.integer(1), [&](int id) {
        std::vector<std::string> notes;
        IcesDataset d = read(paths, id, notes);
        for (const std::string& n : notes)
            ctx.msg.information(n);
        return d;
    });
}

// "cnv ID FILE... [at LAT LON]": the position is for casts whose header has none.
void cnv(ScriptContext& ctx, const ScriptLine& line) {
    int last = line.argCount();
    std::optional<CastPosition> position;
    if (last >= 5 && (line.text(last - 2) == "at" || line.text(last - 2) == "AT")) {
        const double lat = line.real(last - 1), lon = line.real(last);
        if (lat < -90 || lat > 90 || lon < -180 || lon > 180)
            line.fail("the position " + line.text(last - 1) + " " + line.text(last) +
                      " is not a latitude (-90 to 90) and a longitude (-180 to 180)");
        position = CastPosition{lat, lon};
        last -= 3;
    }
    importProfiles(ctx, line, last, [&](const auto& paths, int id, auto& notes) {
        return readCnvDataset(paths, id, position, notes, stepping(ctx));
    });
}

void argo(ScriptContext& ctx, const ScriptLine& line) {
    importProfiles(ctx, line, line.argCount(), [&](const auto& paths, int id, auto& notes) {
        return readArgoDataset(paths, id, notes, stepping(ctx));
    });
}

} // namespace

void addIcesScriptCommand(ScriptCommands& t) {
    t.add({"ices", "FILE ID",
           "Convert an ICES export (tab-separated .txt) into the station file FILE.sqlite "
           "beside it, or take an existing .sqlite station file, and register it in the servers "
           "file as database ID (checked), so that \"build\" requests its stations.",
           2, ices});
    t.add({"odv", "FILE ID",
           "Convert an ODV generic spreadsheet (tab-separated .txt) into the station file "
           "FILE.sqlite beside it and register it in the servers file as database ID (checked), "
           "so that \"build\" requests its stations; columns that are not read are named.",
           2, odv});
    t.add({"cnv", "ID FILE... [at LAT LON]",
           "Convert Sea-Bird CTD casts (.cnv) into the station file FIRST.sqlite beside the "
           "first of them and register it as database ID (checked); raw casts are reduced to "
           "their downcast in 1 m bins; \"at LAT LON\" places casts whose header has no position.",
           2, cnv});
    t.add({"argo", "ID FILE...",
           "Convert Argo profile files (netCDF, single or multi-profile) into the station file "
           "FIRST.sqlite beside the first of them and register it as database ID (checked); "
           "depth comes from pressure, adjusted values are taken in modes A and D.",
           2, argo});
}

} // namespace quorlen
