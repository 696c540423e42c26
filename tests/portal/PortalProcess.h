// Runs the built quorlen-portal for a test: started on a free loopback port, its URL read
// from its first line of output, its log kept in a file, and stopped (by force when it does
// not stop by itself) when the object goes. Every wait is bounded.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace quorlen::test {

class PortalProcess {
  public:
    // Starts quorlen-portal with `args` and "--listen 127.0.0.1:0"; throws when it does not
    // say where it listens within 30 s (its log then tells why).
    PortalProcess(const std::vector<std::string>& args, const std::string& logFile);
    ~PortalProcess();
    PortalProcess(const PortalProcess&) = delete;
    PortalProcess& operator=(const PortalProcess&) = delete;

    const std::string& url() const { return url_; }
    // Sends SIGTERM and waits up to 10 s; returns the exit status, or -1 when it had to be
    // killed.
    int stop();
    std::string log() const;

  private:
    pid_t pid_ = -1;
    std::string url_, logFile_;
};

// Runs quorlen-portal with `args` to its end (at most 30 s) feeding `input` to its
// standard input; returns its exit status and standard output.
std::pair<int, std::string> runPortal(const std::vector<std::string>& args,
                                      const std::string& input = {});

} // namespace quorlen::test
