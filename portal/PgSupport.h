// Small pieces over libpq shared by the PostgreSQL back end and the import: owned
// connections and results, connecting with the portal's defaults, errors that say whether
// the server went away, and connection strings with their passwords masked for the log.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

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

// A failed PostgreSQL call. `lost` is true when the connection is unusable (the server could
// not be reached or went away), false for an error of the statement itself. `cancelled` is
// true when a replica cancelled the statement to go on replaying the primary's changes (a
// recovery conflict): the same statement may succeed on another server.
class PgError : public std::runtime_error {
  public:
    PgError(const std::string& what, bool lost, bool cancelled = false)
        : std::runtime_error(what), lost_(lost), cancelled_(cancelled) {}
    bool lost() const { return lost_; }
    bool cancelled() const { return cancelled_; }

  private:
    bool lost_, cancelled_;
};

// The connection string with every password replaced by "***": key=value strings
// ("password=…", quoted or not) and URIs (user:password@ and ?password=…). Nothing else of
// the string is changed, so the log still shows which server is meant.
std::string maskConninfo(std::string_view conninfo);

// Connects with a 5 s connect timeout and UTF-8 client encoding unless the string sets its
// own timeout. Throws PgError (lost) with libpq's reason; the message never holds the
// string itself.
PgConn pgConnect(const std::string& conninfo);
// Runs a statement without parameters; throws PgError unless it succeeds.
PgResult pgExec(pg_conn* c, const std::string& sql);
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
