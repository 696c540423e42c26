// Opening a file for reading that can end: a device, folder or pipe never ends (or never
// begins), so only regular files (and links to them) are opened.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace quorlen {

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using InputFile = std::unique_ptr<std::FILE, FileCloser>;

// Opens `path` for binary reading; throws FileError naming the path when it cannot be
// opened or is not a regular file.
InputFile openRegularFile(const std::string& path);

// The whole of a regular file; throws FileError naming the path when it cannot be opened,
// is not a regular file or cannot be read.
std::string regularFileText(const std::string& path);

} // namespace quorlen
