// Telling what a killed process left behind from what a running one still uses. A file or
// folder the program writes for a while and removes when done (the temporary file of a save,
// a station store, a conversion) carries a lock for as long as its process uses it; the
// system drops the lock when the process ends however it ends, so a file nobody holds
// locked is debris. Neither names, process numbers (which are reused) nor ages decide.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

namespace quorlen {

class InUseLock {
  public:
    InUseLock() = default;
    // Locks the file or folder at `path`, which this process has just created. held() is
    // false when it is gone (another process took it for debris before the lock was taken):
    // the caller then creates it afresh.
    explicit InUseLock(const std::string& path);
    ~InUseLock();
    InUseLock(InUseLock&& other) noexcept;
    InUseLock& operator=(InUseLock&& other) noexcept;
    InUseLock(const InUseLock&) = delete;
    InUseLock& operator=(const InUseLock&) = delete;

    bool held() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

// Removes `path` (a file, with the files named by it and each of `suffixes`, or a folder with
// all it holds) when no process holds its lock; true when it was removed.
bool removeIfAbandoned(const std::string& path, std::initializer_list<const char*> suffixes = {});

// removeIfAbandoned for every entry of `folder` whose name `matches`.
void removeAbandoned(const std::string& folder,
                     const std::function<bool(std::string_view name)>& matches,
                     std::initializer_list<const char*> suffixes = {});

} // namespace quorlen
