// Request heads awaited with one epoll thread, looking at them without reading.
#include "portal/HeadWaiter.h"

#include <array>
#include <cerrno>
#include <stdexcept>
#include <string_view>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace quorlen {

HeadWaiter::HeadWaiter()
    : epoll_(::epoll_create1(EPOLL_CLOEXEC)), wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (epoll_ < 0 || wake_ < 0) {
        if (epoll_ >= 0) ::close(epoll_);
        if (wake_ >= 0) ::close(wake_);
        throw std::runtime_error("cannot watch connections (epoll)");
    }
    epoll_event e{};
    e.events = EPOLLIN;
    e.data.fd = wake_;
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &e);
    thread_ = std::thread([this] { run(); });
}

HeadWaiter::~HeadWaiter() {
    std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(wake_, &one, sizeof one);
    thread_.join();
    ::close(epoll_);
    ::close(wake_);
}

void HeadWaiter::wait(int fd, std::function<void()> ready) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        waiting_[fd] = std::move(ready);
    }
    // Edge-triggered: each new piece of the head wakes the thread once, and a connection whose
    // head is incomplete costs nothing until more arrives. Adding reports what is there
    // already.
    epoll_event e{};
    e.events = EPOLLIN | EPOLLRDHUP | EPOLLET;
    e.data.fd = fd;
    if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &e) != 0) {
        // Cannot be watched: served at once, as without the waiter.
        std::function<void()> now;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            now = std::move(waiting_[fd]);
            waiting_.erase(fd);
        }
        now();
    }
}

bool HeadWaiter::settled(int fd) const {
    std::array<char, MaxHeadBytes> buf;
    ssize_t n = ::recv(fd, buf.data(), buf.size(), MSG_PEEK | MSG_DONTWAIT);
    if (n < 0) return errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
    if (n == 0 || std::size_t(n) == buf.size()) return true;
    std::string_view seen(buf.data(), std::size_t(n));
    // Lines may end in LF alone.
    return seen.find("\n\r\n") != std::string_view::npos ||
           seen.find("\n\n") != std::string_view::npos;
}

void HeadWaiter::run() {
    std::array<epoll_event, 64> events;
    for (;;) {
        int n = ::epoll_wait(epoll_, events.data(), int(events.size()), -1);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        std::vector<std::function<void()>> ready;
        for (int i = 0; i < n; ++i) {
            int fd = events[std::size_t(i)].data.fd;
            if (fd == wake_) return;
            if (!settled(fd)) continue;
            ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
            std::lock_guard<std::mutex> lock(mutex_);
            auto it = waiting_.find(fd);
            if (it == waiting_.end()) continue;
            ready.push_back(std::move(it->second));
            waiting_.erase(it);
        }
        for (auto& r : ready)
            r();
    }
}

} // namespace quorlen
