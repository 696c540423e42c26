// What a portal serves: its listening address, worker threads, the depth that makes a
// station coastal, and its databases (number, name, colour, default check mark, station
// file, optional account). Read from a config file or made from station files directly.
#pragma once

#include "portal/PgSupport.h"

#include <string>
#include <vector>

namespace quorlen {

struct DatabaseConfig {
    int id = 0;
    std::string name;
    std::string color = "steelblue"; // hexadecimal RRGGBB (optionally "#") or a colour name
    bool checked = true;
    std::string file; // station file (SQLite, HydroChem table)
    // Instead of a file: PostgreSQL connection strings (key=value or URI), the primary first
    // and then read replicas, and the table that holds the rows.
    std::vector<std::string> connections;
    std::string table = "hydrochem";
    int serverId = -1; // rows of the file served as this database; -1: the same as id
    std::string user;  // account; empty: open to everyone
    std::string passwordHash;

    int sourceId() const { return serverId < 0 ? id : serverId; }
};

// How long a PostgreSQL server that failed is left out: the first period, doubled for each
// further failure in a row up to the longest.
struct BackoffConfig {
    double firstSeconds = 2, longestSeconds = 60;
};

struct PortalConfig {
    std::string listen = "127.0.0.1:8590";
    int threads = 8;
    double coastalDepth = 20.0; // metres: a station whose deepest sample is shallower is coastal
    BackoffConfig backoff;
    PgTimeouts pgTimeouts; // of the connections to PostgreSQL servers
    // Reverse proxies whose X-Forwarded-For header names the client (normal addresses).
    std::vector<std::string> trustedProxies;
    std::vector<DatabaseConfig> databases;
};

// Whether `name` is a table name the portal accepts: letters, digits and "_", not starting
// with a digit, at most 48 characters.
bool isTableName(const std::string& name);

// Reads a config file; relative station file paths are taken from the file's folder.
// Throws FileError with the line of the first problem.
PortalConfig readPortalConfig(const std::string& path);
// One database per distinct server_id of each file, named after the file, checked, without
// an account. A number already taken by an earlier file moves to the next free one.
// Throws std::runtime_error when a file is not a station file.
PortalConfig quickPortalConfig(const std::vector<std::string>& files);
// Checks numbers, names and colours; throws std::runtime_error naming the database.
void checkPortalConfig(const PortalConfig& config);
// "HOST:PORT" (an IPv6 host in brackets); throws std::invalid_argument.
std::pair<std::string, int> parseListenAddress(const std::string& text);

} // namespace quorlen
