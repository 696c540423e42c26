// A loopback HTTP server on a free port, running in its own thread for one test.
#pragma once

#include <atomic>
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

// A portal that answers every GET with its headers and then, until the test drops it,
// either nothing at all (`dripMs` 0) or one byte every `dripMs` milliseconds.
class MisbehavingPortal {
  public:
    explicit MisbehavingPortal(int dripMs = 0) {
        server_.svr.Get(R"(/.*)", [this, dripMs](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider(
                "text/plain", [this, dripMs](std::size_t, httplib::DataSink& sink) {
                    answering_ = true;
                    for (int waited = 0; !done_; waited += 10) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                        if (dripMs > 0 && waited >= dripMs) return sink.write("x", 1);
                    }
                    return false;
                });
        });
        server_.start();
    }
    // The server's threads leave their loops before it stops.
    ~MisbehavingPortal() { done_ = true; }
    std::string url(const std::string& path) const { return server_.url(path); }
    // Whether the headers of an answer have gone out.
    bool answering() const { return answering_; }

  private:
    std::atomic<bool> done_{false}, answering_{false};
    LoopbackServer server_;
};

} // namespace quorlen::test
