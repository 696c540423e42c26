// Files that must not outlive the process when it is ended by SIGINT, SIGTERM or SIGHUP:
// the temporary file of a save in progress and the station store. The handler only
// removes the registered files, then the registered folders they have left empty, and ends
// the process by the same signal.
#pragma once

#include <string>

namespace quorlen {

// Registers `path` for as long as the object lives. When every slot is taken (more than
// 64 files at once) the path is simply not registered.
class RemoveOnSignal {
  public:
    explicit RemoveOnSignal(const std::string& path);
    ~RemoveOnSignal();
    RemoveOnSignal(const RemoveOnSignal&) = delete;
    RemoveOnSignal& operator=(const RemoveOnSignal&) = delete;

  private:
    int slot_ = -1;
};

// Installs the handler for SIGINT, SIGTERM and SIGHUP; the program's main() calls it once.
void removeFilesOnSignal();

} // namespace quorlen
