// The portal's log: one time-stamped line per event on standard error (or any stream),
// written whole even when many requests log at once. Passwords never reach it.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>

namespace quorlen {

class PortalLog {
  public:
    explicit PortalLog(std::FILE* out = stderr) : out_(out) {}
    void line(const std::string& text);

  private:
    std::FILE* out_;
    std::mutex mutex_;
};

} // namespace quorlen
