// The portal on HTTP: GET <any prefix>/getStations answers the database list or a station
// request; every request is logged with its passwords masked; malformed requests get a
// status 400 and a one-line reason. A bounded pool of threads serves connections.
#pragma once

#include "portal/Portal.h"

#include <cstddef>
#include <memory>
#include <string>

namespace httplib {
class Server;
}

namespace quorlen {

class ConnectionGuard;

// A connection must bring each request whole within this time; an idle kept-alive connection
// is closed after KeepAliveSeconds. Connections beyond MaxConnections wait to be served.
inline constexpr int RequestLimitSeconds = 10;
inline constexpr int KeepAliveSeconds = 5;
inline constexpr std::size_t MaxConnections = 256;

class PortalServer {
  public:
    explicit PortalServer(Portal& portal);
    ~PortalServer();
    // Binds HOST:PORT (port 0: any free port); returns the port or throws std::runtime_error.
    int bind(const std::string& host, int port);
    // Serves until stop(); returns false when serving failed.
    bool serve();
    // Thread-safe; serve() returns soon after: connections are cut, answers in flight too.
    void stop();

  private:
    Portal& portal_;
    std::unique_ptr<ConnectionGuard> guard_;
    std::unique_ptr<httplib::Server> svr_;
    int listener_ = -1;
};

} // namespace quorlen
