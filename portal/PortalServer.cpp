// HTTP wiring of the portal through cpp-httplib.
#include "portal/PortalServer.h"

#include "stations/PortalRequest.h"

#include <chrono>
#include <fmt/format.h>
#include <httplib.h>

namespace quorlen {

namespace {

std::string clientOf(const httplib::Request& req) {
    return req.remote_addr + ":" + std::to_string(req.remote_port);
}

void reply(httplib::Response& res, int status, const std::string& line) {
    res.status = status;
    res.set_content(line + "\n", "text/plain; charset=utf-8");
}

} // namespace

PortalServer::PortalServer(Portal& portal)
    : portal_(portal), svr_(std::make_unique<httplib::Server>()) {
    int threads = portal_.config().threads;
    svr_->new_task_queue = [threads] { return new httplib::ThreadPool(std::size_t(threads)); };
    svr_->set_keep_alive_max_count(100);
    svr_->set_keep_alive_timeout(5);
    svr_->set_read_timeout(10);
    svr_->set_write_timeout(60);
    svr_->set_payload_max_length(64 * 1024);

    svr_->Get(R"((/.*)?/getStations)", [this](const httplib::Request& req, httplib::Response& res) {
        auto started = std::chrono::steady_clock::now();
        std::string who = clientOf(req);
        std::string target = maskPasswords(req.target);
        PortalLog& log = portal_.log();
        try {
            if (req.has_param("listOfDatabases")) {
                res.set_content(portal_.databaseList(), "text/plain; charset=utf-8");
                log.line(who + " GET " + target + " -> 200, " +
                         std::to_string(portal_.config().databases.size()) + " databases");
                return;
            }
            StationQuery q = parseStationQuery(req.params);
            std::shared_ptr<StationAnswer> answer = portal_.answer(q, who);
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
            reply(res, 400, e.what());
            log.line(who + " GET " + target + " -> 400, " + e.what());
        } catch (const std::exception& e) {
            reply(res, 500, std::string("the portal failed: ") + e.what());
            log.line(who + " GET " + target + " -> 500, " + e.what());
        }
    });
    svr_->set_error_handler([this](const httplib::Request& req, httplib::Response& res) {
        if (res.status == 404) {
            reply(res, 404, "not found: ask for /getStations");
            portal_.log().line(clientOf(req) + " " + req.method + " " + maskPasswords(req.target) +
                               " -> 404");
        }
    });
    svr_->set_exception_handler([this](const httplib::Request& req, httplib::Response& res,
                                       std::exception_ptr ep) {
        std::string what = "unknown error";
        try {
            if (ep) std::rethrow_exception(ep);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        reply(res, 500, "the portal failed: " + what);
        portal_.log().line(clientOf(req) + " " + maskPasswords(req.target) + " -> 500, " + what);
    });
}

PortalServer::~PortalServer() = default;

int PortalServer::bind(const std::string& host, int port) {
    int bound =
        port == 0 ? svr_->bind_to_any_port(host) : (svr_->bind_to_port(host, port) ? port : -1);
    if (bound <= 0) throw std::runtime_error(fmt::format("cannot listen on {}:{}", host, port));
    return bound;
}

bool PortalServer::serve() {
    return svr_->listen_after_bind();
}

void PortalServer::stop() {
    svr_->stop();
}

} // namespace quorlen
