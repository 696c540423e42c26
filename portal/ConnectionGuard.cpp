// Deadlines of connections, enforced by one watching thread that shuts sockets down.
#include "portal/ConnectionGuard.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <dirent.h>
#include <fmt/format.h>
#include <netinet/in.h>
#include <set>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorlen {

namespace {

std::string peerOf(int fd) {
    sockaddr_storage a{};
    socklen_t n = sizeof a;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0) return "?";
    char host[INET6_ADDRSTRLEN] = "?";
    int port = 0;
    if (a.ss_family == AF_INET) {
        auto* v4 = reinterpret_cast<sockaddr_in*>(&a);
        ::inet_ntop(AF_INET, &v4->sin_addr, host, sizeof host);
        port = ntohs(v4->sin_port);
    } else if (a.ss_family == AF_INET6) {
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&a);
        ::inet_ntop(AF_INET6, &v6->sin6_addr, host, sizeof host);
        port = ntohs(v6->sin6_port);
    }
    return fmt::format("{}:{}", host, port);
}

int localPort(int fd) {
    sockaddr_storage a{};
    socklen_t n = sizeof a;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0) return -1;
    if (a.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&a)->sin_port);
    if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&a)->sin6_port);
    return -1;
}

bool listening(int fd) {
    int on = 0;
    socklen_t n = sizeof on;
    return ::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &on, &n) == 0 && on;
}

} // namespace

ConnectionGuard::ConnectionGuard(Clock::duration requestLimit, PortalLog& log)
    : limit_(requestLimit), log_(log), watcher_([this] { watch(); }) {}

ConnectionGuard::~ConnectionGuard() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    watcher_.join();
    for (auto& [id, c] : conns_)
        ::close(c.fd);
}

// The HTTP library does not hand out the sockets it accepts, so the new one is found among
// the process's descriptors: the connected socket on our port that is not yet watched. The
// listening thread calls this between two accepts, so there is exactly one such socket.
std::uint64_t ConnectionGuard::adopt(int port) {
    std::set<unsigned long> known;
    // The numbers of the watched connections' descriptors need no look: with hundreds of
    // connections open, looking at each of them for every new one would make a burst of
    // new connections cost the square of their number.
    std::vector<bool> numbers;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& [id, c] : conns_) {
            known.insert(c.inode);
            for (int n : {c.fd, c.given}) {
                if (n < 0) continue;
                if (std::size_t(n) >= numbers.size()) numbers.resize(std::size_t(n) + 1);
                numbers[std::size_t(n)] = true;
            }
        }
    }
    Conn c = find(port, known, &numbers);
    // The library closes a connection's socket before its end is noted, so the new one may
    // have just taken that number.
    if (c.fd < 0) c = find(port, known, nullptr);
    if (c.fd < 0) return 0;
    c.deadline = Clock::now() + limit_;
    std::lock_guard<std::mutex> lock(mutex_);
    std::uint64_t id = next_++;
    Conn& mine = conns_[id] = std::move(c);
    if (stopping_) cut(mine);
    return id;
}

ConnectionGuard::Conn ConnectionGuard::find(int port, const std::set<unsigned long>& known,
                                            const std::vector<bool>* skip) {
    Conn c;
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir) return c;
    while (dirent* e = ::readdir(dir)) {
        char* end = nullptr;
        long fd = std::strtol(e->d_name, &end, 10);
        if (*end || fd == ::dirfd(dir) ||
            (skip && std::size_t(fd) < skip->size() && (*skip)[std::size_t(fd)]))
            continue;
        struct stat st {};
        if (::fstat(int(fd), &st) != 0 || !S_ISSOCK(st.st_mode) || known.count(st.st_ino) ||
            listening(int(fd)) || localPort(int(fd)) != port)
            continue;
        c.fd = ::dup(int(fd));
        c.given = int(fd);
        c.inode = st.st_ino;
        c.peer = peerOf(int(fd));
        break;
    }
    ::closedir(dir);
    return c;
}

int ConnectionGuard::socket(std::uint64_t conn) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = conns_.find(conn);
    return it == conns_.end() ? -1 : it->second.fd;
}

void ConnectionGuard::begin(std::uint64_t conn) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!conn) return;
    byThread_[std::this_thread::get_id()] = conn;
    if (auto it = conns_.find(conn); it != conns_.end()) it->second.held = true;
}

void ConnectionGuard::serving() {
    std::lock_guard<std::mutex> lock(mutex_);
    auto t = byThread_.find(std::this_thread::get_id());
    if (t == byThread_.end()) return;
    if (auto it = conns_.find(t->second); it != conns_.end()) it->second.serving = true;
}

void ConnectionGuard::served() {
    std::lock_guard<std::mutex> lock(mutex_);
    auto t = byThread_.find(std::this_thread::get_id());
    if (t == byThread_.end()) return;
    if (auto it = conns_.find(t->second); it != conns_.end()) {
        it->second.serving = false;
        it->second.answered = true;
        it->second.deadline = Clock::now() + limit_;
    }
}

void ConnectionGuard::end(std::uint64_t conn) {
    std::lock_guard<std::mutex> lock(mutex_);
    byThread_.erase(std::this_thread::get_id());
    auto it = conns_.find(conn);
    if (it == conns_.end()) return;
    ::close(it->second.fd);
    conns_.erase(it);
}

void ConnectionGuard::stopAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    for (auto& [id, c] : conns_)
        cut(c);
}

bool ConnectionGuard::reclaimKeptAlive() {
    std::lock_guard<std::mutex> lock(mutex_);
    Conn* oldest = nullptr;
    for (auto& [id, c] : conns_)
        if (c.held && c.answered && !c.serving && !c.cut &&
            (!oldest || c.deadline < oldest->deadline))
            oldest = &c;
    if (!oldest) return false;
    cut(*oldest);
    return true;
}

void ConnectionGuard::cut(Conn& c) {
    if (c.cut) return;
    c.cut = true;
    // Wakes the serving thread from its read or write at once; the socket itself is
    // closed by that thread.
    ::shutdown(c.fd, SHUT_RDWR);
}

void ConnectionGuard::watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!quit_) {
        wake_.wait_for(lock, std::chrono::milliseconds(100));
        auto now = Clock::now();
        for (auto& [id, c] : conns_)
            if (!c.serving && !c.cut && now > c.deadline) {
                cut(c);
                log_.line(
                    fmt::format("{} closed: no complete request within {} s", c.peer,
                                std::chrono::duration_cast<std::chrono::seconds>(limit_).count()));
            }
    }
}

} // namespace quorlen
