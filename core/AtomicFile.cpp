// Temporary-file-and-rename writing.
#include "core/AtomicFile.h"

#include "core/FileError.h"
#include "core/InUseLock.h"

#include <algorithm>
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

// "<target>.tmp-<pid>-XXXXXX". The process number only helps a person who finds one; a
// file left by a killed process is told by its lock (InUseLock).
std::string tempPrefix(const std::string& target) {
    return target + ".tmp-";
}

// Whether `name` is "<prefix><digits>-XXXXXX", a name this program's saves give; other
// files stay whatever they are called.
bool isTempName(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix)) return false;
    name.remove_prefix(prefix.size());
    const auto dash = name.find('-');
    if (dash == std::string_view::npos || dash == 0 || name.size() - dash != 7) return false;
    return std::all_of(name.begin(), name.begin() + std::ptrdiff_t(dash),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// Removes temporary files of `target` that no running save holds.
void removeLeftovers(const std::string& target) {
    const fs::path t = target;
    const std::string prefix = t.filename().string() + ".tmp-";
    removeAbandoned(t.has_parent_path() ? t.parent_path().string() : ".",
                    [&](std::string_view name) { return isTempName(name, prefix); });
}

std::string cannot(const char* doing, int error) {
    return std::string(doing) + ": " + std::strerror(error);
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
    int fd = -1;
    // Another process clearing debris may take the new file before it is locked; then the
    // next name is tried.
    for (int attempt = 0; !lock_.held(); ++attempt) {
        if (fd >= 0) ::close(fd);
        std::string tmpl = tempPrefix(target_) + std::to_string(::getpid()) + "-XXXXXX";
        fd = ::mkstemp(tmpl.data());
        if (fd < 0) throw FileError(target_, 0, cannot("cannot create the file", errno));
        lock_ = InUseLock(tmpl);
        temp_ = tmpl;
        if (!lock_.held() && attempt == 9) {
            ::close(fd);
            throw FileError(target_, 0, "cannot create the file: it was removed at once");
        }
    }
    onSignal_ = std::make_unique<RemoveOnSignal>(temp_);
    f_ = ::fdopen(fd, "wb");
    if (!f_) {
        const int error = errno;
        ::close(fd);
        std::remove(temp_.c_str());
        throw FileError(target_, 0, cannot("cannot create the file", error));
    }
    buf_.reserve(1 << 16);
}

AtomicFile::~AtomicFile() {
    if (f_) std::fclose(f_);
    if (!committed_ && !temp_.empty()) std::remove(temp_.c_str());
}

void AtomicFile::put(std::string_view s) {
    if (!s.empty() && std::fwrite(s.data(), 1, s.size(), f_) != s.size())
        throw FileError(target_, 0, cannot("cannot write the file", errno));
}

void AtomicFile::flushBuffer() {
    put(buf_);
    buf_.clear();
}

void AtomicFile::write(std::string_view s) {
    if (s.size() >= (1 << 16)) { // a whole file's image goes out without another copy
        flushBuffer();
        put(s);
        return;
    }
    buf_.append(s);
    if (buf_.size() >= (1 << 16)) flushBuffer();
}

void AtomicFile::commit() {
    flushBuffer();
    // The first failure names the cause (a full disk, say); later calls may set errno anew.
    int error = 0;
    const auto note = [&error](bool ok) {
        if (!ok && error == 0) error = errno ? errno : EIO;
    };
    note(std::fflush(f_) == 0);
    note(::fsync(::fileno(f_)) == 0);
    // mkstemp makes the file private; a saved file gets the usual permissions, or keeps
    // those of the file it replaces.
    mode_t mask = 0;
    if (!keepMode_) {
        mask = ::umask(0);
        ::umask(mask);
    }
    note(::fchmod(::fileno(f_), mode_t(mode_) & ~mask) == 0);
    note(std::fclose(f_) == 0);
    f_ = nullptr;
    if (error != 0) throw FileError(target_, 0, cannot("cannot write the file", error));
    if (std::rename(temp_.c_str(), target_.c_str()) != 0)
        throw FileError(target_, 0, cannot("cannot replace the file", errno));
    committed_ = true;
    onSignal_.reset();
}

void writeFileAtomically(const std::string& target, std::string_view content, unsigned mode) {
    AtomicFile f(target, mode);
    f.write(content);
    f.commit();
}

} // namespace quorlen
