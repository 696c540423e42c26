// Regular files only, and no more of them than a reader can hold.
#include "core/InputFile.h"

#include "core/FileError.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/stat.h>

namespace quorlen {

namespace {

constexpr const char* NotRegular =
    "is not a regular file (a device, folder or pipe cannot be read)";

std::string megabytes(std::uint64_t bytes) {
    return std::to_string(bytes >> 20) + " MB";
}

} // namespace

void throwFileTooLarge(const std::string& path, std::uint64_t maxBytes) {
    throw FileError(path, 0,
                    "the file is larger than " + megabytes(maxBytes) +
                        ", more than a file of this kind holds");
}

void throwLineTooLong(const std::string& path, long line) {
    throw FileError(path, line > INT_MAX ? 0 : int(line),
                    "the line is longer than " + megabytes(MaxLineBytes) +
                        " (is this a file of the right kind?)");
}

void refuseIfNotRegular(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        throw FileError(path, 0, NotRegular);
}

InputFile openRegularFile(const std::string& path, std::uint64_t maxBytes) {
    // Checked before opening, because opening a pipe already waits for a writer.
    refuseIfNotRegular(path);
    InputFile f(std::fopen(path.c_str(), "rb"));
    if (!f) throw FileError(path, 0, std::string("cannot open the file: ") + std::strerror(errno));
    // What was opened may have been swapped in after the check.
    struct stat st {};
    if (::fstat(::fileno(f.get()), &st) != 0 || !S_ISREG(st.st_mode))
        throw FileError(path, 0, NotRegular);
    if (std::uint64_t(st.st_size) > maxBytes) throwFileTooLarge(path, maxBytes);
    return f;
}

std::string regularFileText(const std::string& path, std::uint64_t maxBytes) {
    InputFile f = openRegularFile(path, maxBytes);
    std::string text;
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) {
        // A file that grows while it is read is held to the same limit.
        if (text.size() + n > maxBytes) throwFileTooLarge(path, maxBytes);
        text.append(buf, n);
    }
    if (std::ferror(f.get()))
        throw FileError(path, 0, std::string("cannot read the file: ") + std::strerror(errno));
    return text;
}

} // namespace quorlen
