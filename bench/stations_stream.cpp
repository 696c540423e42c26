// Peak memory of portal requests: a forked stand-in portal sends ROWS station rows (20
// depths a station, a station every 7 minutes over the Baltic) and the client requests
// them through the real HTTP client into a store, REQUESTS times into the same one (the
// window requests into a fresh store, `build` into the one it has). Prints the rows
// stored, the seconds taken and the client's peak resident memory.
#include "stations/HttpClient.h"
#include "stations/Parameters.h"
#include "stations/RequestData.h"
#include "stations/StationStore.h"

#include <SQLiteCpp/Statement.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fmt/format.h>
#include <netinet/in.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quorlen;

namespace {

// Sends until every byte of s has gone, since send may take only part of it. MSG_NOSIGNAL turns a
// peer that has closed into a failed call instead of a SIGPIPE, and the false return lets serve
// stop producing rows.
bool sendAll(int fd, const std::string& s) {
    for (std::size_t at = 0; at < s.size();) {
        const ssize_t n = ::send(fd, s.data() + at, s.size() - at, MSG_NOSIGNAL);
        if (n <= 0) return false;
        at += std::size_t(n);
    }
    return true;
}

// The answer opens with a title line, an end-marker line, the column names joined by commas, then
// each type word in double quotes; columns a and b of types x and y give the lines a,b and
// "x","y".
std::string headerLines() {
    std::string names, types;
    for (auto c : HydroChemColumn)
        names += (names.empty() ? "" : ",") + std::string(c);
    for (auto c : HydroChemTypeWord)
        types += (types.empty() ? "\"" : ",\"") + std::string(c) + "\"";
    return "Bench portal\r\n*** The end ***\r\n" + names + "\r\n" + types + "\r\n";
}

// One answer on a connection, written as fast as the client takes it.
void serve(int listener, long rows) {
    // One accept per call, so the child answers its connections strictly one after another. A
    // failed accept, or a client that closes before the blank line, ends the call without an
    // answer.
    const int fd = ::accept(listener, nullptr, nullptr);
    if (fd < 0) return;
    char buf[4096];
    std::string request;
    while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) {
            ::close(fd);
            return;
        }
        request.append(buf, std::size_t(n));
    }
    // No Content-Length is sent: with Connection: close, the end of the body is the closing of the
    // socket, so rows can be produced while sending.
    std::string out =
        "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n" + headerLines();
    std::string zeros;
    // Each parameter after the first adds an empty field and a 0 to the row; the first parameter's
    // value is followed by 1 in the format below.
    for (int p = 1; p < nParams; ++p)
        zeros += ",,0";
    bool open = true; // the client still reads
    for (long r = 0; open && r < rows; ++r) {
        // Row r is station r / 20 at depth 5 * (r % 20) m, taken 7 minutes after the station
        // before. Dates use 28-day months and 336-day years, so each is valid: row 45 is station 2
        // at 25 m, minute 14, and day 400 reads 1991-03-09.
        const long s = r / 20, depth = r % 20, minute = s * 7, day = minute / 1440;
        out += fmt::format("1,\"S{}\",{:.4f},{:.4f},\"{:04d}-{:02d}-{:02d} {:02d}:{:02d}:00\","
                           "\"\",\"Bench\",{},{:.2f},1{}\r\n",
                           s, 54 + double(s * 7919 % 10000) / 1000,
                           10 + double(s * 104729 % 18000) / 1000, 1990 + day / 336,
                           day / 28 % 12 + 1, day % 28 + 1, minute % 1440 / 60, minute % 60,
                           5 * depth, 10.0 - 0.1 * double(depth), zeros);
        // Sending in pieces of just over 64 KiB keeps the portal's own memory flat whatever ROWS
        // is; a failed send ends the loop.
        if (out.size() > (1 << 16)) {
            open = sendAll(fd, out);
            out.clear();
        }
    }
    if (open) sendAll(fd, out + "*** The end ***\r\n");
    ::close(fd);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s ROWS DIR [REQUESTS]\n", argv[0]);
        return 2;
    }
    const long rows = std::stol(argv[1]);
    const std::string dir = argv[2];
    const int requests = argc > 3 ? std::stoi(argv[3]) : 1;
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // The zeroed address asks for port 0, so the system picks a free loopback port, and
    // getsockname writes it back into a for the URL.
    if (::bind(listener, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(listener, 4) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        std::perror("listen");
        return 1;
    }
    // The child serves REQUESTS connections in turn on the listener it inherits and leaves by
    // _exit, which skips exit handlers and stdio flushing. The parent closes its copy, so only the
    // child accepts.
    const pid_t portal = ::fork();
    if (portal == 0) {
        for (int r = 0; r < requests; ++r)
            serve(listener, rows);
        ::_exit(0);
    }
    ::close(listener);

    EmbeddedStore store(dir + "/embed.sqlite");
    PortalOptions options;
    options.dataPortal = fmt::format("http://127.0.0.1:{}", ntohs(a.sin_port));
    RequestInput in{50,     70, 5, 35, {1985, 1, 1}, {2030, 12, 31}, true, {{}, {{1, "", ""}}},
                    options};
    std::vector<std::string> log;
    const auto t0 = std::chrono::steady_clock::now();
    int status = 0;
    // A thrown failure stops the remaining requests and sets exit status 1, but the rows and
    // memory are still printed.
    try {
        for (int r = 0; r < requests; ++r)
            RequestData(
                store.embedConnection(), in,
                [](const std::string& url, const std::function<bool(std::string_view)>& sink) {
                    // Each fetch builds its own HttpClient and passes the sink RequestData gives
                    // straight to get.
                    HttpClient().get(url, PortalUserAgent, {}, sink);
                },
                log);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "request failed: %s\n", e.what());
        status = 1;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ::kill(portal, SIGTERM);
    ::waitpid(portal, nullptr, 0);
    // Counted after the portal child is stopped and reaped, since after a failure it may still be
    // waiting in accept.
    SQLite::Statement q(store.embedConnection(), "select count(*) from HydroChem");
    q.executeStep();
    // On Linux, ru_maxrss of RUSAGE_SELF is this process's peak resident set in kilobytes; the
    // forked portal is not part of it.
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    std::printf("rows=%lld\nseconds=%.2f\npeak_rss_kb=%ld\n", (long long)q.getColumn(0).getInt64(),
                seconds, u.ru_maxrss);
    return status;
}
