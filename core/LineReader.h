// Lines of a large text file read in blocks, for the converters of outside files (ICES, ODV,
// CTD, station tables) that take a file of any size one line at a time.
#pragma once

#include "core/InputFile.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace quorlen {

// A line end is LF, CR LF or CR. Only a regular file is read, and a line longer than
// MaxLineBytes stops the reading, so that what is held stays bounded by the line limit
// whatever the file holds.
class LineReader {
  public:
    // Throws FileError when the file cannot be opened or is not a regular file.
    explicit LineReader(const std::string& path);

    // The next line without its line end; false at the end of the file. The view lives
    // until the next call. Throws FileError naming the file and line when the line is longer
    // than MaxLineBytes or the file cannot be read.
    bool next(std::string_view& line);
    // Whether the line `next` gave last ended with a line end; only the file's last line can
    // lack one.
    bool lineEnded() const { return ended_; }
    const std::string& path() const { return path_; }
    std::uint64_t done() const { return done_; }   // bytes read so far
    std::uint64_t total() const { return total_; } // size of the file

  private:
    std::size_t lineEnd() const;
    void fill();
    std::string_view take(std::size_t end);
    static constexpr std::size_t Block = 1 << 20;
    std::string path_;
    InputFile f_;
    std::string buf_;
    std::size_t pos_ = 0;
    long line_ = 0; // lines given so far
    bool eof_ = false;
    bool ended_ = true;
    std::uint64_t done_ = 0, total_ = 0;
};

} // namespace quorlen
