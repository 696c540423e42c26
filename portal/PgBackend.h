// The PostgreSQL back end: a database's rows in a table on a primary server and its read
// replicas. Requests are spread over the servers in service; a server that fails, or does
// not answer a statement within its time limit, is taken out for a back-off period
// (doubled while it keeps failing) and the request it was serving is retried once on
// another server, continuing after the last row already sent. Every change of a server's
// state is logged under the database's name, with passwords masked.
#pragma once

#include "portal/PgSupport.h"
#include "portal/PortalConfig.h"
#include "portal/PortalLog.h"
#include "portal/StationBackend.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

namespace quorlen {

struct PgBackendConfig {
    std::string name; // how the log and errors name the database
    std::vector<std::string> connections;
    std::string table;
    int maxConnections = 8; // per server
    BackoffConfig backoff;
    PgTimeouts timeouts;
};

class PgBackend : public StationBackend {
  public:
    // Tries every server once and logs those it cannot reach or whose table lacks the
    // station columns; never throws for them.
    PgBackend(PgBackendConfig config, PortalLog& log);
    ~PgBackend() override;

    std::unique_ptr<StationRows> rows(const StationFilter& f, int sourceId) override;
    std::vector<StationGroup> groups(const StationFilter& f, int sourceId) override;

    // Whether server `i` (0 = primary) is in service now.
    bool inService(std::size_t i);

    class Lease {
      public:
        Lease(PgBackend& b, std::size_t server, PgConn c, bool reused)
            : b_(&b), server_(server), c_(std::move(c)), reused_(reused) {}
        Lease(Lease&&) = default;
        Lease& operator=(Lease&&) = delete;
        ~Lease();
        pg_conn* conn() const { return c_.get(); }
        std::size_t server() const { return server_; }
        // Whether the connection had waited in the pool rather than being made for this use.
        bool reused() const { return reused_; }

      private:
        PgBackend* b_;
        std::size_t server_;
        PgConn c_;
        bool reused_;
    };
    // A connection to a server in service other than `avoid`, round robin; servers that
    // cannot be reached are taken out on the way. Throws PgError when none is left.
    Lease acquire(std::optional<std::size_t> avoid = std::nullopt);
    // Takes server `i` out of service after `why`.
    void failed(std::size_t i, const std::string& why);
    // After the connection of `l` was lost (`e.lost()`): the server to avoid when retrying.
    // A server that did not answer in time, or a connection made for this use, means its
    // server failed (taken out); a connection from the pool only that the pool's
    // connections are stale (dropped, and the server tried again), and a session the
    // server ended for idling in its transaction only that this connection is gone.
    std::optional<std::size_t> lost(const Lease& l, const PgError& e);
    // After the server of `l` cancelled a query for a recovery conflict: logged, and the
    // server to avoid when retrying (it stays in service: it is busy, not broken).
    std::optional<std::size_t> cancelled(const Lease& l, const std::string& why);
    // "database N \"name\": " for messages.
    std::string prefix() const { return config_.name + ": "; }
    // How long a statement may take.
    std::chrono::milliseconds statementLimit() const {
        return std::chrono::milliseconds(std::llround(config_.timeouts.statementSeconds * 1000));
    }
    // How long a session may wait in its transaction.
    std::chrono::milliseconds idleLimit() const {
        return std::chrono::milliseconds(
            std::llround(config_.timeouts.idleInTransactionSeconds * 1000));
    }
    const std::string& shown(std::size_t i) const { return servers_[i].shown; }

  private:
    using Clock = std::chrono::steady_clock;
    struct Server {
        std::string conninfo, shown;
        std::vector<PgConn> idle;
        int open = 0, failures = 0;
        bool out = false;
        Clock::time_point backUntil{};
        std::string why; // of the last failure
    };
    void release(std::size_t i, PgConn c);
    PgConn connect(std::size_t i);

    PgBackendConfig config_;
    PortalLog& log_;
    std::string table_; // quoted
    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<Server> servers_;
    std::size_t next_ = 0;
};

} // namespace quorlen
