// Temporary-file-and-rename writing.
#include "core/AtomicFile.h"

#include "core/FileError.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace quorlen {

namespace {

namespace fs = std::filesystem;

// The file a chain of symbolic links ends at (which need not exist yet).
std::string throughLinks(const std::string& target) {
    fs::path p = target;
    for (int hops = 0;; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(p, ec)) return p.string();
        if (hops == 40) throw FileError(target, 0, "too many levels of symbolic links");
        fs::path next = fs::read_symlink(p, ec);
        if (ec) throw FileError(target, 0, "cannot read the symbolic link: " + ec.message());
        p = next.is_absolute() ? next : p.parent_path() / next;
    }
}

// "<target>.tmp-<pid>-XXXXXX": the process that writes is in the name, so that a later save
// can tell a file left by a killed process from one still being written.
std::string tempPrefix(const std::string& target) {
    return target + ".tmp-";
}

// Removes temporary files of `target` whose writing process no longer exists.
void removeLeftovers(const std::string& target) {
    fs::path t = target;
    std::string prefix = t.filename().string() + ".tmp-";
    std::error_code ec;
    fs::path dir = t.has_parent_path() ? t.parent_path() : fs::path(".");
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (!name.starts_with(prefix)) continue;
        std::string rest = name.substr(prefix.size());
        auto dash = rest.find('-');
        if (dash == std::string::npos || dash == 0 || rest.size() - dash != 7) continue;
        long pid = 0;
        for (char c : rest.substr(0, dash)) {
            if (c < '0' || c > '9' || pid > 100000000) {
                pid = 0;
                break;
            }
            pid = pid * 10 + (c - '0');
        }
        if (pid <= 0 || pid == ::getpid()) continue;
        if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH) {
            std::error_code rm;
            fs::remove(it->path(), rm);
        }
    }
}

} // namespace

AtomicFile::AtomicFile(std::string target, unsigned mode)
    : target_(throughLinks(target)), mode_(mode) {
    struct stat st {};
    if (::stat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        mode_ = unsigned(st.st_mode & 07777);
        keepMode_ = true;
    }
    removeLeftovers(target_);
    std::string tmpl = tempPrefix(target_) + std::to_string(::getpid()) + "-XXXXXX";
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0)
        throw FileError(target_, 0, std::string("cannot create the file: ") + std::strerror(errno));
    temp_ = tmpl;
    onSignal_ = std::make_unique<RemoveOnSignal>(temp_);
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
    // mkstemp makes the file private; a saved file gets the usual permissions, or keeps
    // those of the file it replaces.
    mode_t mask = 0;
    if (!keepMode_) {
        mask = ::umask(0);
        ::umask(mask);
    }
    ok = ::fchmod(::fileno(f_), mode_t(mode_) & ~mask) == 0 && ok;
    ok = std::fclose(f_) == 0 && ok;
    f_ = nullptr;
    if (!ok)
        throw FileError(target_, 0, std::string("cannot write the file: ") + std::strerror(errno));
    if (std::rename(temp_.c_str(), target_.c_str()) != 0)
        throw FileError(target_, 0,
                        std::string("cannot replace the file: ") + std::strerror(errno));
    committed_ = true;
    onSignal_.reset();
}

void writeFileAtomically(const std::string& target, std::string_view content, unsigned mode) {
    AtomicFile f(target, mode);
    f.write(content);
    f.commit();
}

} // namespace quorlen
