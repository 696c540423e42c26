// Temporary-file-and-rename writing.
#include "core/AtomicFile.h"

#include "core/FileError.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace quorlen {

AtomicFile::AtomicFile(std::string target, unsigned mode)
    : target_(std::move(target)), mode_(mode) {
    std::string tmpl = target_ + ".tmp-XXXXXX";
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0)
        throw FileError(target_, 0, std::string("cannot create the file: ") + std::strerror(errno));
    temp_ = tmpl;
    f_ = ::fdopen(fd, "wb");
    if (!f_) {
        ::close(fd);
        std::remove(temp_.c_str());
        throw FileError(target_, 0, std::string("cannot create the file: ") + std::strerror(errno));
    }
    buf_.reserve(1 << 16);
}

AtomicFile::~AtomicFile() {
    if (f_) std::fclose(f_);
    if (!committed_ && !temp_.empty()) std::remove(temp_.c_str());
}

void AtomicFile::flushBuffer() {
    if (buf_.empty()) return;
    if (std::fwrite(buf_.data(), 1, buf_.size(), f_) != buf_.size())
        throw FileError(target_, 0, std::string("cannot write the file: ") + std::strerror(errno));
    buf_.clear();
}

void AtomicFile::write(std::string_view s) {
    buf_.append(s);
    if (buf_.size() >= (1 << 16)) flushBuffer();
}

void AtomicFile::commit() {
    flushBuffer();
    bool ok = std::fflush(f_) == 0;
    ok = ::fsync(::fileno(f_)) == 0 && ok;
    // mkstemp makes the file private; a saved file gets the usual permissions.
    mode_t mask = ::umask(0);
    ::umask(mask);
    ok = ::fchmod(::fileno(f_), mode_t(mode_) & ~mask) == 0 && ok;
    ok = std::fclose(f_) == 0 && ok;
    f_ = nullptr;
    if (!ok)
        throw FileError(target_, 0, std::string("cannot write the file: ") + std::strerror(errno));
    if (std::rename(temp_.c_str(), target_.c_str()) != 0)
        throw FileError(target_, 0,
                        std::string("cannot replace the file: ") + std::strerror(errno));
    committed_ = true;
}

void writeFileAtomically(const std::string& target, std::string_view content, unsigned mode) {
    AtomicFile f(target, mode);
    f.write(content);
    f.commit();
}

} // namespace quorlen
