// Small pieces over libpq shared by the PostgreSQL back end and the import: owned
// connections and results, connecting with the portal's defaults, errors that say whether
// the server went away, and connection strings with their passwords masked for the log.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct pg_conn;
struct pg_result;

namespace quorlen {

struct PgConnFree {
    void operator()(pg_conn* c) const;
};
struct PgResultFree {
    void operator()(pg_result* r) const;
};
using PgConn = std::unique_ptr<pg_conn, PgConnFree>;
using PgResult = std::unique_ptr<pg_result, PgResultFree>;

// Why a PostgreSQL call failed, beyond an error of the statement itself.
enum class PgTrouble {
    None,
    Lost,      // the server could not be reached or went away: the connection is unusable
    Cancelled, // a replica cancelled the statement to go on replaying the primary's changes
               // (a recovery conflict): the same statement may succeed on another server
    Hung,      // no answer within the statement time limit: the server is as good as lost
    Idle,      // the server ended a session left idle in its transaction too long: the
               // connection is unusable, the server is fine
};

// A failed PostgreSQL call.
class PgError : public std::runtime_error {
  public:
    PgError(const std::string& what, bool lost, bool cancelled = false)
        : std::runtime_error(what), trouble_(lost        ? PgTrouble::Lost
                                             : cancelled ? PgTrouble::Cancelled
                                                         : PgTrouble::None) {}
    PgError(const std::string& what, PgTrouble trouble)
        : std::runtime_error(what), trouble_(trouble) {}
    // Whether the connection is unusable.
    bool lost() const {
        return trouble_ == PgTrouble::Lost || trouble_ == PgTrouble::Hung ||
               trouble_ == PgTrouble::Idle;
    }
    bool cancelled() const { return trouble_ == PgTrouble::Cancelled; }
    PgTrouble trouble() const { return trouble_; }

  private:
    PgTrouble trouble_;
};

// Time limits of the portal's connections. A server that is up but does not answer (frozen,
// or its machine gone without a word) would otherwise hold a request for ever: TCP
// keepalives find a peer that vanished, and the portal gives up on a statement after
// `statementSeconds` even when the server cannot enforce its own limit.
struct PgTimeouts {
    int connectSeconds = 5;
    double statementSeconds = 60;         // also the server's statement_timeout
    double idleInTransactionSeconds = 60; // the server's idle_in_transaction_session_timeout
    // Fixed: the first probe after 30 s of silence, then every 10 s, given up after 3.
    static constexpr int KeepaliveIdle = 30, KeepaliveInterval = 10, KeepaliveCount = 3;
};

// The connection string with every password replaced by "***": key=value strings
// ("password=…", quoted or not) and URIs (user:password@ and ?password=…). Nothing else of
// the string is changed, so the log still shows which server is meant.
std::string maskConninfo(std::string_view conninfo);

// Connects with the connect timeout of `t` (unless the string sets its own), TCP keepalives
// and UTF-8 client encoding. Throws PgError (lost) with libpq's reason; the message never
// holds the string itself.
PgConn pgConnect(const std::string& conninfo, const PgTimeouts& t = {});
// Runs one statement with text parameters like PQexecParams, but waits at most `limit` for
// its result: then throws PgError (Hung), and the connection is left mid-statement, fit
// only to be closed. Returns the result unchecked (pgCheck it).
PgResult pgRun(pg_conn* c, const std::string& sql, const std::vector<std::string>& params,
               int resultFormat, std::chrono::milliseconds limit);
// Runs a statement without parameters; throws PgError unless it succeeds.
PgResult pgExec(pg_conn* c, const std::string& sql);
// The same for one statement, waiting at most `limit` (see pgRun).
PgResult pgExec(pg_conn* c, const std::string& sql, std::chrono::milliseconds limit);
// Throws PgError with `what` and the server's message unless `r` has status `ok` (an
// int of ExecStatusType).
PgResult pgCheck(pg_conn* c, PgResult r, int ok, const std::string& what);
// A quoted identifier.
std::string pgIdentifier(pg_conn* c, const std::string& name);

// Values of a binary result field (network byte order).
std::int64_t pgInt8(const char* p);
std::int32_t pgInt4(const char* p);
double pgFloat8(const char* p);

} // namespace quorlen
