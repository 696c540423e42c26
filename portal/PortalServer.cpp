// HTTP wiring of the portal through cpp-httplib.
#include "portal/PortalServer.h"

#include "portal/ClientAddress.h"
#include "portal/ConnectionGuard.h"
#include "portal/HeadWaiter.h"
#include "portal/RequestText.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <fmt/format.h>
#include <httplib.h>
#include <mutex>
#include <sys/socket.h>
#include <thread>
#include <vector>

namespace quorlen {

namespace {

std::string clientOf(const httplib::Request& req) {
    return req.remote_addr + ":" + std::to_string(req.remote_port);
}

// The client's address through the trusted proxies; empty when the connection's own.
std::string forwardedClient(const httplib::Request& req, const PortalConfig& config) {
    if (config.trustedProxies.empty()) return {};
    std::vector<std::string> forwardedFor;
    for (std::size_t i = 0, n = req.get_header_value_count("X-Forwarded-For"); i < n; ++i)
        forwardedFor.push_back(req.get_header_value("X-Forwarded-For", i));
    std::string address = clientAddress(req.remote_addr, forwardedFor, config.trustedProxies);
    return address == normalAddress(req.remote_addr) ? std::string() : address;
}

void reply(httplib::Response& res, int status, const std::string& line,
           const RequestSecrets& secrets = {}) {
    res.status = status;
    res.set_content(secrets.loggable(line, 400) + "\n", "text/plain; charset=utf-8");
}

// A thread per connection with a request to serve, made when one is needed, up to a bound.
// A new connection waits for its request head without a thread (HeadWaiter), so clients
// that send slowly or not at all hold no thread; a thread kept by a connection after its
// answer is taken back when a request waits for one. What a connection may wait for is
// bounded by the ConnectionGuard, and the heavy work inside (station files, password
// hashes) has bounds of its own.
class ConnectionPool : public httplib::TaskQueue {
  public:
    // Every connection is put under `guard`; `port` is the one listened on.
    ConnectionPool(std::size_t maxThreads, ConnectionGuard& guard, int port)
        : max_(maxThreads), guard_(guard), port_(port) {}
    ~ConnectionPool() override { shutdown(); }

    // Called on the listening thread right after each accept.
    void enqueue(std::function<void()> fn) override {
        std::uint64_t conn = guard_.adopt(port_);
        std::function<void()> job = [this, conn, fn = std::move(fn)] {
            guard_.begin(conn);
            fn();
            guard_.end(conn);
        };
        int fd = guard_.socket(conn);
        if (fd < 0) return serve(std::move(job)); // not found: served as it comes
        heads_.wait(fd, [this, job = std::move(job)]() mutable { serve(std::move(job)); });
    }

    void shutdown() override {
        std::vector<std::thread> threads;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            shutdown_ = true;
            threads.swap(threads_);
        }
        more_.notify_all();
        for (auto& t : threads)
            t.join();
    }

  private:
    void serve(std::function<void()> job) {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(std::move(job));
        if (jobs_.size() > idle_ && threads_.size() < max_)
            threads_.emplace_back([this] { run(); });
        // Every thread busy: one that only waits for a kept-alive client's next request
        // (which may come as slowly as any head) serves this one instead.
        else if (jobs_.size() > idle_)
            guard_.reclaimKeptAlive();
        more_.notify_one();
    }

    void run() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            ++idle_;
            more_.wait(lock, [this] { return shutdown_ || !jobs_.empty(); });
            --idle_;
            if (jobs_.empty()) return; // shut down, nothing left to serve
            auto fn = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            fn();
            lock.lock();
        }
    }

    std::size_t max_;
    ConnectionGuard& guard_;
    int port_;
    std::mutex mutex_;
    std::condition_variable more_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    std::size_t idle_ = 0;
    bool shutdown_ = false;
    HeadWaiter heads_; // last: stopped before what its calls use goes
};

} // namespace

PortalServer::PortalServer(Portal& portal)
    : portal_(portal), guard_(std::make_unique<ConnectionGuard>(
                           std::chrono::seconds(RequestLimitSeconds), portal.log())),
      svr_(std::make_unique<httplib::Server>()) {
    svr_->set_keep_alive_max_count(100);
    svr_->set_keep_alive_timeout(KeepAliveSeconds);
    // The guard alone ends a request that does not arrive in time. Were the library's own
    // read limit as short, it would often give up first and answer 400 itself; an answer
    // starts the limit anew, so a client dripping a line after each answer would never be
    // cut. Its limit stays as a backstop for a connection the guard missed.
    svr_->set_read_timeout(2 * RequestLimitSeconds);
    // The library listens with a backlog of 5: a burst of clients beyond that would wait
    // for their connection attempts to be repeated, a second and more each. The listening
    // socket is noted here and its backlog raised once it is bound.
    svr_->set_socket_options([this](int sock) {
        httplib::default_socket_options(sock);
        listener_ = sock;
    });
    svr_->set_pre_routing_handler([this](const httplib::Request&, httplib::Response&) {
        guard_->serving();
        return httplib::Server::HandlerResponse::Unhandled;
    });
    svr_->set_logger(
        [this](const httplib::Request&, const httplib::Response&) { guard_->served(); });
    svr_->set_write_timeout(60);
    svr_->set_payload_max_length(64 * 1024);

    svr_->Get(R"((/.*)?/getStations)", [this](const httplib::Request& req, httplib::Response& res) {
        auto started = std::chrono::steady_clock::now();
        std::string who = clientOf(req);
        const std::string forwarded = forwardedClient(req, portal_.config());
        if (!forwarded.empty()) who = forwarded + " via " + who;
        const RequestSecrets secrets(req.target);
        std::string target = secrets.request(req.path, req.params);
        PortalLog& log = portal_.log();
        try {
            if (req.has_param("listOfDatabases")) {
                res.set_content(portal_.databaseList(), "text/plain; charset=utf-8");
                log.line(who + " GET " + target + " -> 200, " +
                         std::to_string(portal_.config().databases.size()) + " databases");
                return;
            }
            StationQuery q = parseStationQuery(req.params);
            std::shared_ptr<StationAnswer> answer = portal_.answer(q, who, forwarded);
            log.line(who + " GET " + target + " -> 200, streaming");
            res.set_chunked_content_provider(
                "text/plain; charset=utf-8",
                [answer, who, &log](std::size_t, httplib::DataSink& sink) {
                    std::string chunk;
                    try {
                        if (!answer->next(chunk)) {
                            sink.done();
                            return true;
                        }
                    } catch (const std::exception& e) {
                        log.line(who + " answer broken off: " + e.what());
                        return false;
                    }
                    return sink.write(chunk.data(), chunk.size());
                },
                [answer, who, started, &log](bool success) {
                    if (!success) {
                        log.line(who + " answer not completed");
                        return;
                    }
                    answer->logSent();
                    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now() - started)
                                  .count();
                    log.line(fmt::format("{} answer completed in {} ms", who, ms));
                });
        } catch (const BadQuery& e) {
            reply(res, 400, e.what(), secrets);
            log.line(who + " GET " + target + " -> 400, " + secrets.loggable(e.what(), 400));
        } catch (const std::exception& e) {
            reply(res, 500, std::string("the portal failed: ") + e.what(), secrets);
            log.line(who + " GET " + target + " -> 500, " + secrets.loggable(e.what(), 400));
        }
    });
    svr_->set_error_handler([this](const httplib::Request& req, httplib::Response& res) {
        if (res.status == 404) {
            reply(res, 404, "not found: ask for /getStations");
            portal_.log().line(clientOf(req) + " " + loggable(req.method) + " " +
                               RequestSecrets(req.target).request(req.path, req.params) +
                               " -> 404");
        }
    });
    svr_->set_exception_handler(
        [this](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
            std::string what = "unknown error";
            try {
                if (ep) std::rethrow_exception(ep);
            } catch (const std::exception& e) {
                what = e.what();
            } catch (...) {
            }
            const RequestSecrets secrets(req.target);
            reply(res, 500, "the portal failed: " + what, secrets);
            portal_.log().line(clientOf(req) + " " + secrets.request(req.path, req.params) +
                               " -> 500, " + secrets.loggable(what, 400));
        });
}

PortalServer::~PortalServer() = default;

int PortalServer::bind(const std::string& host, int port) {
    int bound =
        port == 0 ? svr_->bind_to_any_port(host) : (svr_->bind_to_port(host, port) ? port : -1);
    if (bound <= 0) throw std::runtime_error(fmt::format("cannot listen on {}:{}", host, port));
    if (listener_ >= 0) ::listen(listener_, int(MaxConnections));
    std::size_t connections = std::max<std::size_t>(MaxConnections, portal_.config().threads);
    svr_->new_task_queue = [this, connections, bound] {
        return new ConnectionPool(connections, *guard_, bound);
    };
    return bound;
}

bool PortalServer::serve() {
    return svr_->listen_after_bind();
}

void PortalServer::stop() {
    svr_->stop();
    guard_->stopAll();
}

} // namespace quorlen
