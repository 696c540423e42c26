// Opening a file for reading that can end: a device, folder or pipe never ends (or never
// begins), so only regular files (and links to them) are opened. The limits here keep what a
// reader holds bounded whatever it is given.
#pragma once

#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>

namespace quorlen {

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using InputFile = std::unique_ptr<std::FILE, FileCloser>;

// The longest line any text reader takes. No format the program reads has lines near this;
// a longer one is a damaged or foreign file, and refusing it keeps a line that never ends
// from being gathered in memory.
inline constexpr std::size_t MaxLineBytes = std::size_t(1) << 20;
// The largest file of the kinds that hold a handful of lines: settings, servers and portal
// configuration, palettes, boundaries, cross-section vertices and river points.
inline constexpr std::uint64_t MaxSmallFileBytes = std::uint64_t(4) << 20;
inline constexpr std::uint64_t NoSizeLimit = std::numeric_limits<std::uint64_t>::max();

// Throws FileError naming the path when something exists there that is not a regular file;
// for readers that open the path through a library (SQLite, netCDF), which would wait on a
// pipe for ever. A missing path passes, for the library to create or report.
void refuseIfNotRegular(const std::string& path);

// Opens `path` for binary reading; throws FileError naming the path when it cannot be
// opened, is not a regular file or is larger than `maxBytes`.
InputFile openRegularFile(const std::string& path, std::uint64_t maxBytes = NoSizeLimit);

// The whole of a regular file of at most `maxBytes`; throws FileError naming the path when it
// cannot be opened, is not a regular file, is larger or cannot be read.
std::string regularFileText(const std::string& path, std::uint64_t maxBytes);

// The errors of the limits above, for readers that count as they read.
[[noreturn]] void throwFileTooLarge(const std::string& path, std::uint64_t maxBytes);
[[noreturn]] void throwLineTooLong(const std::string& path, long line);

} // namespace quorlen
