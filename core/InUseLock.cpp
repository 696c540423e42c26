// Locks that belong to the open file, not to the process, so that a library opening the
// same file by name and closing it again cannot release them. A file gets an open-file
// record lock on one byte far beyond anything written: the HDF5 library locks its files
// whole with flock and SQLite locks bytes from 1 GiB on, and neither may meet ours. A
// folder, which no library opens, gets a flock.
#include "core/InUseLock.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace quorlen {

namespace {

namespace fs = std::filesystem;

constexpr off_t LockedByte = off_t(1) << 62;

// A record lock needs a file open for writing; a folder opens for reading only.
int openForLock(const std::string& path) {
    const int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    const int fd = ::open(path.c_str(), O_RDWR | flags);
    return fd >= 0 || errno != EISDIR ? fd : ::open(path.c_str(), O_RDONLY | O_DIRECTORY | flags);
}

bool isFolder(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
}

// Takes the lock, waiting for it when `wait`; false when it is held elsewhere (or fails).
bool lock(int fd, bool wait) {
    if (isFolder(fd)) {
        int r = 0;
        while ((r = ::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB))) != 0 && errno == EINTR) {
        }
        return r == 0;
    }
    struct flock l {};
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;
    l.l_start = LockedByte;
    l.l_len = 1;
    int r = 0;
    while ((r = ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &l)) != 0 && errno == EINTR) {
    }
    return r == 0;
}

// Whether `path` still names the file open as `fd`.
bool stillNamed(int fd, const std::string& path) {
    struct stat open {
    }, named{};
    return ::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

} // namespace

InUseLock::InUseLock(const std::string& path) {
    const int fd = openForLock(path);
    if (fd < 0) return;
    // A process clearing debris holds the lock only while it checks and removes the file, so
    // waiting costs little; afterwards the file is either still ours or gone.
    if (!lock(fd, true) || !stillNamed(fd, path)) {
        ::close(fd);
        return;
    }
    fd_ = fd;
}

InUseLock::~InUseLock() {
    if (fd_ >= 0) ::close(fd_);
}

InUseLock::InUseLock(InUseLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

InUseLock& InUseLock::operator=(InUseLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

bool removeIfAbandoned(const std::string& path, std::initializer_list<const char*> suffixes) {
    const int fd = openForLock(path);
    if (fd < 0) return false;
    bool removed = false;
    // The file is removed while the lock is held, so its owner, waiting for the lock it has
    // just asked for, finds it gone rather than losing it later.
    if (lock(fd, false) && stillNamed(fd, path)) {
        std::error_code ec;
        if (fs::is_directory(fs::symlink_status(path, ec))) {
            removed = fs::remove_all(path, ec) > 0 && !ec;
        } else {
            for (const char* suffix : suffixes)
                fs::remove(path + suffix, ec);
            removed = fs::remove(path, ec);
        }
    }
    ::close(fd);
    return removed;
}

void removeAbandoned(const std::string& folder,
                     const std::function<bool(std::string_view name)>& matches,
                     std::initializer_list<const char*> suffixes) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (matches(name)) removeIfAbandoned(it->path().string(), suffixes);
    }
}

} // namespace quorlen
