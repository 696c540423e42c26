// Regular files only.
#include "core/InputFile.h"

#include "core/FileError.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace quorlen {

InputFile openRegularFile(const std::string& path) {
    const char* notRegular = "is not a regular file (a device, folder or pipe cannot be read)";
    // Checked before opening, because opening a pipe already waits for a writer.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        throw FileError(path, 0, notRegular);
    InputFile f(std::fopen(path.c_str(), "rb"));
    if (!f) throw FileError(path, 0, std::string("cannot open the file: ") + std::strerror(errno));
    // What was opened may have been swapped in after the check.
    if (::fstat(::fileno(f.get()), &st) != 0 || !S_ISREG(st.st_mode))
        throw FileError(path, 0, notRegular);
    return f;
}

std::string regularFileText(const std::string& path) {
    InputFile f = openRegularFile(path);
    std::string text;
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0)
        text.append(buf, n);
    if (std::ferror(f.get()))
        throw FileError(path, 0, std::string("cannot read the file: ") + std::strerror(errno));
    return text;
}

} // namespace quorlen
