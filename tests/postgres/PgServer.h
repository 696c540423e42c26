// A throwaway PostgreSQL server for tests: initdb into a temporary folder (as the
// unprivileged postgres user when the tests run as root), started with pg_ctl on a free
// loopback port, stopped at once (immediate mode) and removed when the object goes. A
// replica is a pg_basebackup -R copy of a running server, started on a port of its own.
#pragma once

#include <string>

namespace quorlen::test {

class PgServer {
  public:
    // Makes and starts a new cluster; throws std::runtime_error with the reason (and the
    // server's log) when that fails.
    PgServer();
    // Makes a streaming replica of `primary` and starts it.
    explicit PgServer(const PgServer& primary);
    ~PgServer();
    PgServer& operator=(const PgServer&) = delete;

    // "host=127.0.0.1 port=N user=postgres dbname=postgres".
    std::string conninfo() const;
    int port() const { return port_; }
    void stop();
    void start();
    // Stops (SIGSTOP) and continues (SIGCONT) the server and every process of it: a server
    // that hangs without closing its connections.
    void freeze();
    void thaw();
    // Runs SQL through psql; returns its unaligned, tuples-only output. Throws on failure.
    std::string sql(const std::string& statement) const;

  private:
    void makeFolder();
    void signalAll(int sig) const;
    std::string folder_, data_;
    int port_ = 0;
    bool running_ = false;
};

// Runs a shell command, returns its exit status and its output (standard error too).
std::pair<int, std::string> shell(const std::string& command);

} // namespace quorlen::test
