// Writing a file so that a failed write never destroys the previous one: the content goes
// to a temporary file beside the target, which replaces the target only when complete. A
// target that is a symbolic link is written through to the file it names, and a file that
// exists keeps its permissions. A temporary file never stays behind: it is removed on
// failure, when the process is stopped by a signal (if main() installed the handler), and,
// when a killed process left one, by the next save of the same target (a temporary file is
// locked while its save runs, so one being written by another process is kept).
#pragma once

#include "core/InUseLock.h"
#include "core/RemoveOnSignal.h"

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace quorlen {

class AtomicFile {
  public:
    // Creates the temporary file; throws FileError when the folder is not writable. A new
    // file gets `mode` less the process's umask (0600 for private files); a file replaced
    // keeps its own mode.
    explicit AtomicFile(std::string target, unsigned mode = 0666);
    ~AtomicFile(); // removes the temporary file unless commit() succeeded
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    void write(std::string_view s);
    // Writes s and the CR LF line end of the program's text files.
    void line(std::string_view s) {
        write(s);
        write("\r\n");
    }
    // Flushes, closes and renames over the target; throws FileError on any failure.
    void commit();
    // The file written: the target, or the file its symbolic link names.
    const std::string& target() const { return target_; }
    // The temporary file, for writers (libraries) that open the file by name themselves.
    const std::string& tempPath() const { return temp_; }

  private:
    void put(std::string_view s);
    void flushBuffer();
    std::string target_, temp_;
    InUseLock lock_; // released after the temporary file is renamed or removed
    FILE* f_ = nullptr;
    std::string buf_;
    unsigned mode_;
    bool keepMode_ = false; // mode_ is the replaced file's own, used as it is
    bool committed_ = false;
    std::unique_ptr<RemoveOnSignal> onSignal_;
};

// Creates the target with `content` through an AtomicFile.
void writeFileAtomically(const std::string& target, std::string_view content, unsigned mode = 0666);

} // namespace quorlen
