// The script commands "ices" and "odv": an ICES export or an ODV spreadsheet converted into a
// station file and registered in the servers file, so that a later "build" of the same script
// requests its stations.
#include "app/MainFormLogic.h"
#include "app/ScriptCommands.h"
#include "stations/IcesImport.h"
#include "stations/OdvImport.h"
#include "stations/Parameters.h"
#include "stations/Servers.h"
#include "stations/StationSession.h"

#include <algorithm>
#include <filesystem>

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

using Reader = IcesDataset (*)(ScriptContext& ctx, const std::string& path, int id);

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

void importStationFile(ScriptContext& ctx, const ScriptLine& line, Reader read) {
    const std::string path = line.path(1);
    const long long id = line.integer(2);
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
    const IcesDataset d = read(ctx, path, int(id));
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
    importStationFile(ctx, line, [](ScriptContext& c, const std::string& path, int id) {
        return readIcesDataset(path, id, stepping(c));
    });
}

void odv(ScriptContext& ctx, const ScriptLine& line) {
    importStationFile(ctx, line, [](ScriptContext& c, const std::string& path, int id) {
        std::vector<std::string> notes;
        IcesDataset d = readOdvDataset(path, id, notes, stepping(c));
        for (const std::string& n : notes) // the columns not read
            c.msg.information(path + ": " + n);
        return d;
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
}

} // namespace quorlen
