// Servers file, database-list merge and parameter editor of the accounts dialog.
#include "stations/Servers.h"

#include "core/AtomicFile.h"
#include "core/FileError.h"
#include "core/Format.h"
#include "core/InputFile.h"
#include "stations/PortalAnswer.h"
#include "stations/PortalRequest.h"
#include "stations/TextSplit.h"

#include <algorithm>

namespace quorlen {

namespace {

const char* const ModifiedText = "List of servers has been downloaded from the data portal";

// Compares the last seven characters with ".sqlite" after lowering ASCII capitals only, so
// "North.SQLITE" counts, while a name shorter than seven characters never does.
bool endsWithSqlite(const std::string& name) {
    if (name.size() < 7) return false;
    std::string ext = name.substr(name.size() - 7);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return ext == ".sqlite";
}

// A field of the servers file. Quotes inside are doubled, which the strict splitting reads
// back as one quote: unescaped, a password with "Q" (rotated to a quote) would be cut short.
std::string quoted(const std::string& v) {
    std::string out = "\"";
    for (char c : v) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

} // namespace

// Each byte from 33 to 126 moves 47 places around that ring of 94: 'A' (65) becomes 112 'p', and
// '~' (126) gives 173, wrapped to 79 'O'. Doing it twice adds 94, which returns every byte to
// itself.
std::string rot47(std::string_view s) {
    std::string out(s);
    for (char& ch : out) {
        // Reading through unsigned char keeps bytes above 127 positive, so they take the c > 126
        // branch and stay unchanged.
        int c = static_cast<unsigned char>(ch);
        if (c < 33 || c > 126) continue;
        int r = c + 47;
        if (r > 126) r -= 94;
        ch = char(r);
    }
    return out;
}

bool isLocalStationFile(const TServer& s) {
    return endsWithSqlite(s.name);
}

// New slots are default records (id 0, empty name), which server() treats as unknown. Growing the
// vector can move every record, so a reference from an earlier call must not be kept across
// another call.
TServer& AccountsLogic::record(int id) {
    if (std::size_t(id) >= serverByID.size()) serverByID.resize(std::size_t(id) + 1);
    return serverByID[std::size_t(id)];
}

const TServer* AccountsLogic::server(int id) const {
    if (id < 0 || std::size_t(id) >= serverByID.size()) return nullptr;
    const TServer& s = serverByID[std::size_t(id)];
    // A slot counts only when its stored id matches its index and it has a name; after only
    // record(5), slot 3 is a gap and gives null.
    return s.id == id && !s.name.empty() ? &s : nullptr;
}

TColor AccountsLogic::colorOf(int id) const {
    const TServer* s = server(id);
    return s ? HexToTColor(s->color) : UnknownDatabaseColor;
}

bool AccountsLogic::readServersParameters(const std::string& path, Messages& m) {
    serverByID.clear();
    listOfServers.clear();
    itemIndex = -1;
    std::string text;
    try {
        text = regularFileText(path, MaxSmallFileBytes);
    } catch (const FileError&) {
        m.error("Problems with the file " + path);
        return false;
    }
    // Each non-empty line is number, colour, check, name, user and password, and fields past the
    // sixth are ignored. The first bad line ends the read with the earlier records kept; for
    // example, a line with five fields fails.
    for (const std::string& line : splitLines(text)) {
        if (line.empty()) continue;
        auto f = splitStrict(line, ',');
        auto id = f.empty() ? std::nullopt : parseInt(f[0]);
        if (f.size() < 6 || !id || *id < 0 || *id > MaxServerId) {
            m.error("Problems with the file " + path);
            return false;
        }
        TServer& s = record(int(*id));
        s.id = int(*id);
        s.color = f[1];
        // Only the exact text "true" checks a database; "TRUE" or "1" leaves it unchecked.
        s.isChecked = f[2] == "true";
        s.name = f[3];
        s.username = f[4];
        // The file holds the rotated form, and because rot47 is its own inverse the same call
        // decodes here and encodes in writeServersFile.
        s.password = rot47(f[5]);
        listOfServers.push_back({s.name, s.id, s.isChecked});
    }
    return true;
}

void AccountsLogic::writeServersFile(const std::string& path) const {
    AtomicFile f(path, 0600);
    for (const ServerItem& item : listOfServers) {
        // at() throws std::out_of_range for an id without a slot; btSaveAsDefaultClick catches it
        // as a std::exception and shows its text.
        const TServer& s = serverByID.at(std::size_t(item.id));
        // Only the number is written bare; every other field goes through quoted().
        f.line(std::to_string(s.id) + "," + quoted(s.color) + "," +
               quoted(item.checked ? "true" : "false") + "," + quoted(s.name) + "," +
               quoted(s.username) + "," + quoted(rot47(s.password)));
    }
    f.commit();
}

// Records are matched by number across the merge. If record 4 "North" has a password and the
// portal sends 4 "North", it keeps everything; if the portal sends 4 "Nord", it takes the portal's
// check mark and colour and loses its account.
bool AccountsLogic::modifyServersParameters(const PortalFetch& fetch, Messages& m) {
    listOfServers.clear();
    itemIndex = -1;
    bool changed = false, ok = true;
    try {
        // A failed fetch, or a decode or parse error, throws into the catch and stops the merge
        // after the lines already added.
        std::string body = decodeDatabaseListBody(fetch(databaseListUrl(options.dataPortal)));
        for (const std::string& line : splitLines(body)) {
            if (line.find_first_not_of(" \t") == std::string::npos) continue;
            PortalDatabase d = parseDatabaseLine(line);
            TServer& s = record(d.id);
            if (s.id != d.id || s.name != d.name) {
                s.id = d.id;
                s.isChecked = d.checked;
                s.name = d.name;
                s.color = TColorToHex(portalColor(d.color));
                s.username.clear();
                s.password.clear();
                changed = true;
            }
            listOfServers.push_back({s.name, s.id, s.isChecked});
        }
    } catch (const std::exception&) {
        m.error("Cannot connect to the data portal");
        ok = false;
    }
    // The label is set even after a failure, from whatever changed before the failure.
    labelModifiedListOfServers = changed ? ModifiedText : " ";
    return ok;
}

bool AccountsLogic::downloadServersParameters(const PortalFetch& fetch, Messages& m) {
    // Cleared slots hold id 0 and no name, so each named portal line is taken as new and gets the
    // portal's defaults.
    serverByID.clear();
    return modifyServersParameters(fetch, m);
}

bool AccountsLogic::btSaveAsDefaultClick(const std::string& serversPath, Settings& settings,
                                         Messages& m) {
    // Cleared before writing, so the label is gone even when the save fails.
    labelModifiedListOfServers.clear();
    try {
        // The servers file comes first: when it throws, the settings are neither stored nor saved.
        writeServersFile(serversPath);
        options.store(settings);
        settings.save();
    } catch (const std::exception& e) {
        m.error(e.what());
        return false;
    }
    return true;
}

std::vector<ServerParamRow> AccountsLogic::setServerParams() {
    if (itemIndex < 0 || std::size_t(itemIndex) >= listOfServers.size()) return {};
    const ServerItem& item = listOfServers[std::size_t(itemIndex)];
    TServer& s = record(item.id);
    s.isChecked = item.checked;
    return {{"id", std::to_string(item.id)},
            {"color", s.color},
            {"username", s.username},
            {"password", s.password}};
}

// The id row chooses the record, not itemIndex. An id edited to an unknown number writes into a
// nameless slot, and a missing or out-of-range id stores nothing. With duplicate keys the last row
// wins.
void AccountsLogic::getServerParams(const std::vector<ServerParamRow>& rows) {
    if (itemIndex < 0 || std::size_t(itemIndex) >= listOfServers.size()) return;
    std::optional<long long> id;
    for (const auto& r : rows)
        if (r.key == "id") id = parseInt(r.value);
    if (!id || *id < 0 || *id > MaxServerId) return;
    TServer& s = record(int(*id));
    for (const auto& r : rows) {
        if (r.key == "color") s.color = r.value;
        if (r.key == "username") s.username = r.value;
        if (r.key == "password") s.password = r.value;
    }
}

void AccountsLogic::setItemChecked(std::size_t index, bool checked) {
    if (index >= listOfServers.size()) return;
    listOfServers[index].checked = checked;
    record(listOfServers[index].id).isChecked = checked;
}

// Numbers already known or outside 0..MaxServerId are skipped, and the first number actually added
// is the checked one. With ids {2, 5}, where 2 is known, 5 is checked. New records have empty
// accounts.
void AccountsLogic::addIcesDatabases(const std::string& path, const std::vector<int>& ids) {
    bool first = true;
    for (int id : ids) {
        if (id < 0 || id > MaxServerId || server(id)) continue;
        TServer& s = record(id);
        s = TServer{id, first, path, TColorToHex(*namedColor("orange")), {}, {}};
        listOfServers.push_back({path, id, first});
        first = false;
    }
}

} // namespace quorlen
