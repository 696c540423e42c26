// Time limits on the portal's connections. A connection must bring its whole request
// (headers and all) within a limit from its opening or from its previous answer, so that
// slow or silent clients cannot hold the threads that serve; while a request is served no
// limit applies. On stop every connection is cut at once.
#pragma once

#include "portal/PortalLog.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace quorlen {

class ConnectionGuard {
  public:
    using Clock = std::chrono::steady_clock;
    ConnectionGuard(Clock::duration requestLimit, PortalLog& log);
    ~ConnectionGuard();
    ConnectionGuard(const ConnectionGuard&) = delete;
    ConnectionGuard& operator=(const ConnectionGuard&) = delete;

    // Called right after a connection was accepted on a socket listening on `port`, before
    // the next accept: takes the new connection under watch and returns its number (0 when
    // none was found).
    std::uint64_t adopt(int port);
    // The guard's own descriptor of connection `conn` (valid until end()), or -1.
    int socket(std::uint64_t conn);
    // On the thread that serves connection `conn`, from its start to its end; serving() and
    // served() find the connection by that thread.
    void begin(std::uint64_t conn);
    void serving();
    void served();
    void end(std::uint64_t conn);
    // Cuts every open connection, and each one opened later as soon as it opens.
    void stopAll();
    // Cuts the connection that has waited longest for its next request after an answer
    // while holding a serving thread, so that the thread serves a request waiting for one;
    // false when there is none. A client may always lose a kept-alive connection that way.
    bool reclaimKeptAlive();

  private:
    struct Conn {
        int fd = -1;    // our own duplicate: the number stays ours until end()
        int given = -1; // the HTTP library's number, which it may close before end()
        unsigned long inode = 0;
        std::string peer;
        Clock::time_point deadline;
        bool serving = false, cut = false;
        bool answered = false; // kept alive after an answer
        bool held = false;     // by a serving thread, between begin() and end()
    };
    void watch();
    void cut(Conn& c);
    // The connected socket on `port` not among `known` (inodes), looking only at descriptor
    // numbers not set in `skip` (when given); fd -1 when there is none.
    static Conn find(int port, const std::set<unsigned long>& known, const std::vector<bool>* skip);

    Clock::duration limit_;
    PortalLog& log_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::map<std::uint64_t, Conn> conns_;
    std::map<std::thread::id, std::uint64_t> byThread_;
    std::uint64_t next_ = 1;
    bool stopping_ = false, quit_ = false;
    std::thread watcher_;
};

} // namespace quorlen
