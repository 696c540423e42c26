// Holds accepted connections without a thread until their request head has arrived. A
// thread per waiting connection would let a few hundred clients that send their heads a
// byte at a time (or never) take every thread that serves; one thread watching them all
// costs a few bytes each, and a connection gets a serving thread only with a request to
// serve.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace quorlen {

// More than a request head may hold (the HTTP library refuses longer lines): a connection
// that sent this much without ending its head is handed on to be refused.
inline constexpr std::size_t MaxHeadBytes = 16 * 1024;

class HeadWaiter {
  public:
    HeadWaiter();
    ~HeadWaiter();
    HeadWaiter(const HeadWaiter&) = delete;
    HeadWaiter& operator=(const HeadWaiter&) = delete;

    // Calls `ready` once, on the waiter's thread, as soon as socket `fd` holds a whole request
    // head (an empty line after the request line and headers), MaxHeadBytes without one, or
    // has been closed or has failed. Nothing is read from the socket: the head stays there
    // for whoever reads the request. `fd` stays open until `ready` was called.
    void wait(int fd, std::function<void()> ready);

  private:
    void run();
    bool settled(int fd) const;

    int epoll_ = -1, wake_ = -1;
    std::mutex mutex_;
    std::map<int, std::function<void()>> waiting_;
    std::thread thread_;
};

} // namespace quorlen
