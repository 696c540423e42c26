// A loopback HTTP server on a free port, running in its own thread for one test.
#pragma once

#include <chrono>
#include <gtest/gtest.h>
#include <httplib.h>
#include <string>
#include <thread>

namespace quorlen::test {

class LoopbackServer {
  public:
    httplib::Server svr;
    int port = 0;

    void start() {
        port = svr.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port, 0);
        thread_ = std::thread([this] { svr.listen_after_bind(); });
        for (int i = 0; i < 500 && !svr.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(svr.is_running());
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port) + path;
    }
    ~LoopbackServer() {
        svr.stop();
        if (thread_.joinable()) thread_.join();
    }

  private:
    std::thread thread_;
};

} // namespace quorlen::test
