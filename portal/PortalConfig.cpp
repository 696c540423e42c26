// Portal config file reading and the quick set-up from station files.
#include "portal/PortalConfig.h"

#include "core/FileError.h"
#include "core/Format.h"
#include "core/TextScanner.h"
#include "portal/ClientAddress.h"
#include "portal/PasswordHash.h"
#include "stations/Colors.h"
#include "stations/Parameters.h"
#include "stations/StationStore.h"

#include <SQLiteCpp/Statement.h>
#include <algorithm>
#include <filesystem>
#include <set>
#include <stdexcept>

namespace quorlen {

namespace {

// Trims spaces and tabs only; a line of blanks becomes empty.
std::string trim(std::string_view s) {
    auto b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos) return {};
    auto e = s.find_last_not_of(" \t");
    return std::string(s.substr(b, e - b + 1));
}

// Six hex digits, with or without "#", are accepted ("4682b4", "#4682B4"). Anything else is
// lowercased and looked up as a colour name.
bool knownColor(const std::string& c) {
    std::string s = c.starts_with('#') ? c.substr(1) : c;
    if (s.size() == 6 && s.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos)
        return true;
    std::string lower = c;
    // Adding 32 lowers ASCII capitals only; other bytes are kept as they are.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char ch) { return char(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch); });
    return namedColor(lower).has_value();
}

// Addresses separated by commas or blanks.
template <class Fail>
std::vector<std::string> readAddresses(const std::string& value, const Fail& fail) {
    std::vector<std::string> out;
    std::size_t at = 0;
    // Runs of commas, spaces and tabs separate entries, so "a, b" gives two addresses.
    while ((at = value.find_first_not_of(", \t", at)) != std::string::npos) {
        // min turns npos, for the last entry, into the end of the value.
        std::size_t end = std::min(value.find_first_of(", \t", at), value.size());
        std::string one = value.substr(at, end - at);
        auto a = normalAddress(one);
        // fail throws, so *a is never read from an empty result.
        if (!a) fail("trustedProxy lists IP addresses: \"" + one + "\" is not one");
        out.push_back(*a);
        at = end;
    }
    // An empty value, or one of separators only, is refused.
    if (out.empty()) fail("trustedProxy needs at least one IP address");
    return out;
}

// Colours of databases set up without a config file, in turn.
constexpr const char* QuickColors[] = {"#4682B4", "#FF8C00", "#2E8B57", "#DC143C",
                                       "#800080", "#008080", "#DAA520", "#000080"};

} // namespace

// Accepts only ASCII letters, digits and "_", with no leading digit: "hydrochem_2" passes, while
// "2x" and "a-b" do not. The name is put into SQL unquoted.
bool isTableName(const std::string& name) {
    if (name.empty() || name.size() > 48 || (name[0] >= '0' && name[0] <= '9')) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_';
    });
}

// The last colon splits host and port: "[::1]:8590" gives ("::1", 8590). ":80" is refused for its
// empty host, and port 0 is accepted.
std::pair<std::string, int> parseListenAddress(const std::string& text) {
    auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0)
        throw std::invalid_argument("the listening address \"" + text + "\" is not HOST:PORT");
    std::string host = text.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    auto port = parseInt(text.substr(colon + 1));
    if (!port || *port < 0 || *port > 65535)
        throw std::invalid_argument("the port in \"" + text + "\" is not a number in 0..65535");
    return {host, int(*port)};
}

PortalConfig readPortalConfig(const std::string& path) {
    TextScanner text = TextScanner::fromFile(path, MaxSmallFileBytes);
    namespace fs = std::filesystem;
    // Made absolute so that relative station files resolve against the config file's folder, not
    // the working directory.
    fs::path folder = fs::absolute(fs::path(path)).parent_path();
    PortalConfig config;
    DatabaseConfig* db = nullptr;
    // Keys already given in the current section; cleared at each section header, so the global
    // keys and each database's keys are checked separately.
    std::set<std::string> seen;
    int lineNo = 0;
    // fail throws FileError with the line of the setting being read, because lineNo is set before
    // each line is parsed.
    auto fail = [&](const std::string& what) -> void { throw FileError(path, lineNo, what); };
    while (!text.atEnd()) {
        lineNo = text.line();
        std::string line = trim(text.readLine());
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (line.front() == '[') {
            if (line.back() != ']') fail("a section is written [database N]");
            std::string inner = trim(std::string_view(line).substr(1, line.size() - 2));
            if (!inner.starts_with("database ")) fail("unknown section [" + inner + "]");
            auto id = parseInt(inner.substr(9));
            if (!id || *id < 0 || *id > MaxServerId)
                fail("the database number must be an integer in 0.." + std::to_string(MaxServerId));
            for (const auto& d : config.databases)
                if (d.id == *id) fail("database " + std::to_string(*id) + " is defined twice");
            config.databases.push_back({});
            // db always points at the newest entry. Later push_backs may move the vector, but db
            // is reset right after each one.
            db = &config.databases.back();
            db->id = int(*id);
            seen.clear();
            continue;
        }
        auto eq = line.find('=');
        if (eq == std::string::npos) fail("a setting is written key = value");
        std::string key = trim(std::string_view(line).substr(0, eq));
        std::string value = trim(std::string_view(line).substr(eq + 1));
        // A database may name several servers: the primary first, then its replicas.
        if (key != "connection" && !seen.insert(key).second) fail(key + " is given twice");
        // Settings before the first section header are portal-wide.
        if (!db) {
            if (key == "listen") {
                try {
                    // Parsed only to check it; the text is stored as written.
                    parseListenAddress(value);
                } catch (const std::exception& e) {
                    fail(e.what());
                }
                config.listen = value;
            } else if (key == "threads") {
                auto n = parseInt(value);
                if (!n || *n < 1 || *n > 256) fail("threads must be an integer in 1..256");
                config.threads = int(*n);
            } else if (key == "backoff" || key == "longestBackoff") {
                auto d = parseReal(value);
                // Backoff periods must be in (0, 86400] seconds; their order is checked after the
                // whole file is read.
                if (!d || *d <= 0 || *d > 86400) fail(key + " must be a number of seconds");
                (key == "backoff" ? config.backoff.firstSeconds : config.backoff.longestSeconds) =
                    *d;
            } else if (key == "connectTimeout") {
                auto n = parseInt(value);
                if (!n || *n < 1 || *n > 3600)
                    fail("connectTimeout must be a whole number of seconds in 1..3600");
                config.pgTimeouts.connectSeconds = int(*n);
            } else if (key == "statementTimeout" || key == "idleInTransactionTimeout") {
                auto d = parseReal(value);
                if (!d || *d < 0.001 || *d > 86400) fail(key + " must be a number of seconds");
                (key == "statementTimeout" ? config.pgTimeouts.statementSeconds
                                           : config.pgTimeouts.idleInTransactionSeconds) = *d;
            } else if (key == "trustedProxy") {
                config.trustedProxies = readAddresses(value, fail);
            } else if (key == "coastalDepth") {
                auto d = parseReal(value);
                if (!d || *d < 0) fail("coastalDepth must be a number of metres, 0 or more");
                config.coastalDepth = *d;
            } else {
                fail("unknown setting " + key);
            }
            continue;
        }
        if (key == "name") {
            db->name = value;
        } else if (key == "color") {
            if (!knownColor(value)) fail("\"" + value + "\" is neither RRGGBB nor a colour name");
            db->color = value;
        } else if (key == "checked") {
            if (value != "true" && value != "false") fail("checked must be true or false");
            db->checked = value == "true";
        } else if (key == "file") {
            fs::path f(value);
            // Relative paths are joined to the config folder and normalised: "data/../x.db"
            // becomes folder/x.db.
            db->file = (f.is_absolute() ? f : folder / f).lexically_normal().string();
        } else if (key == "connection") {
            if (value.empty()) fail("connection needs a PostgreSQL connection string");
            db->connections.push_back(value);
        } else if (key == "table") {
            if (!isTableName(value))
                fail("table must be a name of letters, digits and _ (at most 48)");
            db->table = value;
        } else if (key == "serverId") {
            auto id = parseInt(value);
            // The range is checked before narrowing to int.
            if (!id || *id < INT32_MIN || *id > INT32_MAX) fail("serverId must be an integer");
            db->serverId = int(*id);
        } else if (key == "user") {
            if (value.find(',') != std::string::npos) fail("a user name cannot contain a comma");
            db->user = value;
        } else if (key == "passwordHash") {
            if (!isPasswordHash(value))
                fail("passwordHash is not a hash made by quorlen-portal --hash-password");
            db->passwordHash = value;
        } else if (key == "password") {
            // A password in clear is refused outright, pointing the user to passwordHash.
            fail("passwords are not kept in clear: give passwordHash, made by "
                 "quorlen-portal --hash-password");
        } else {
            fail("unknown database setting " + key);
        }
    }
    for (const auto& d : config.databases) {
        std::string where = "database " + std::to_string(d.id);
        if (d.file.empty() && d.connections.empty())
            throw FileError(path, 0, where + " has no file and no connection");
        if (!d.file.empty() && !d.connections.empty())
            throw FileError(path, 0, where + " has both a file and a connection");
        if (d.user.empty() != d.passwordHash.empty())
            throw FileError(path, 0, where + ": user and passwordHash go together");
    }
    if (config.backoff.longestSeconds < config.backoff.firstSeconds)
        throw FileError(path, 0, "longestBackoff is shorter than backoff");
    try {
        // checkPortalConfig errors are rethrown as FileError so that they name the config file.
        checkPortalConfig(config);
    } catch (const std::exception& e) {
        throw FileError(path, 0, e.what());
    }
    return config;
}

void checkPortalConfig(const PortalConfig& config) {
    for (const auto& d : config.databases) {
        std::string where = "database " + std::to_string(d.id);
        if (d.name.empty()) throw std::runtime_error(where + " has no name");
        if (std::any_of(d.name.begin(), d.name.end(),
                        [](unsigned char c) { return c < 32 || c == 127; }))
            throw std::runtime_error(where + ": its name has a control character");
        if (!knownColor(d.color))
            throw std::runtime_error(where + ": \"" + d.color + "\" is not a colour");
    }
}

PortalConfig quickPortalConfig(const std::vector<std::string>& files) {
    PortalConfig config;
    std::set<int> taken;
    int colour = 0;
    for (const std::string& file : files) {
        std::vector<int> ids;
        try {
            auto db = openStationFile(file);
            // Each distinct server_id of the file, in ascending order, becomes one database.
            SQLite::Statement q(db, "select distinct server_id from HydroChem order by server_id");
            while (q.executeStep())
                ids.push_back(q.getColumn(0).getInt());
        } catch (const std::exception& e) {
            throw std::runtime_error(file + " is not a station file: " + e.what());
        }
        std::string stem = std::filesystem::path(file).stem().string();
        for (int source : ids) {
            DatabaseConfig d;
            d.id = source;
            // A number that is out of range or already taken moves to the smallest free number
            // from 1. For example, a second file with server_id 3 gets 1 when 1 is free. serverId
            // keeps 3, so sourceId() still selects its rows.
            if (d.id < 0 || d.id > MaxServerId || taken.count(d.id)) {
                d.id = 1;
                while (taken.count(d.id))
                    ++d.id;
            }
            taken.insert(d.id);
            d.serverId = source;
            // "north.db" with one server_id is named "north"; with several it gives "north 3",
            // "north 7" and so on.
            d.name = ids.size() == 1 ? stem : stem + " " + std::to_string(source);
            // Colours cycle through the eight entries across all files, not per file.
            d.color = QuickColors[colour++ % std::size(QuickColors)];
            d.file = std::filesystem::absolute(file).lexically_normal().string();
            config.databases.push_back(d);
        }
    }
    return config;
}

} // namespace quorlen
