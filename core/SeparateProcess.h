// Work done in a child process of its own, for libraries that cannot recover from their own
// failures: the HDF5 library keeps a file it failed to close (on a full disk, say) and then
// crashes when the program ends. Whatever the child leaves behind ends with it, unseen by
// the program.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace quorlen {

// Runs `work` in a child process and waits for it, calling `waiting` now and then (it keeps
// a window responsive). The child ends without running the program's exit handlers. Returns
// nothing when `work` returned, else what its exception said (FileError: its detail, without
// the place), or why the child could not run or ended otherwise.
std::optional<std::string> runInSeparateProcess(const std::function<void()>& work,
                                                const std::function<void()>& waiting);

} // namespace quorlen
