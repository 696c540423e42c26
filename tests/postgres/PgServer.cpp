// Throwaway PostgreSQL clusters run through Debian's server programs.
#include "tests/postgres/PgServer.h"

#include <array>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace quorlen::test {

namespace {

const std::string Bin = "/usr/lib/postgresql/15/bin/";

// A command as the server's own user: initdb and the server refuse root.
std::string asPostgres(const std::string& command) {
    if (::geteuid() != 0) return command;
    return "runuser -u postgres -- " + command;
}

int freePort() {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        if (s >= 0) ::close(s);
        throw std::runtime_error("no free loopback port");
    }
    ::close(s);
    return ntohs(a.sin_port);
}

std::string shellQuoted(const std::string& s) {
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

} // namespace

std::pair<int, std::string> shell(const std::string& command) {
    std::FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (!p) return {-1, "cannot run " + command};
    std::string out;
    std::array<char, 4096> buf;
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0)
        out.append(buf.data(), n);
    int status = ::pclose(p);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

void PgServer::makeFolder() {
    char name[] = "/tmp/quorlen-pg.XXXXXX";
    if (!::mkdtemp(name)) throw std::runtime_error("cannot make a folder for PostgreSQL");
    folder_ = name;
    data_ = folder_ + "/data";
    if (::geteuid() == 0) {
        auto [rc, out] = shell("chown postgres: " + folder_);
        if (rc != 0) throw std::runtime_error("cannot give the folder to postgres: " + out);
    }
    port_ = freePort();
}

PgServer::PgServer() {
    makeFolder();
    auto [rc, out] = shell(asPostgres(Bin + "initdb -D " + data_ +
                                      " -A trust -U postgres -E UTF8 --locale=C --no-sync"));
    if (rc != 0) throw std::runtime_error("initdb failed: " + out);
    start();
}

PgServer::PgServer(const PgServer& primary) {
    makeFolder();
    auto [rc, out] =
        shell(asPostgres(Bin + "pg_basebackup -D " + data_ + " -R -X stream -c fast --no-sync -h " +
                         "127.0.0.1 -p " + std::to_string(primary.port_) + " -U postgres"));
    if (rc != 0) throw std::runtime_error("pg_basebackup failed: " + out);
    start();
}

void PgServer::start() {
    std::string options = "-p " + std::to_string(port_) + " -k " + folder_ +
                          " -c listen_addresses=127.0.0.1 -c fsync=off -c full_page_writes=off";
    auto [rc, out] = shell(asPostgres(Bin + "pg_ctl start -w -t 60 -D " + data_ + " -l " + folder_ +
                                      "/server.log -o " + shellQuoted(options)));
    if (rc != 0) {
        auto log = shell("cat " + folder_ + "/server.log").second;
        throw std::runtime_error("PostgreSQL did not start: " + out + "\n" + log);
    }
    running_ = true;
}

void PgServer::stop() {
    if (!running_) return;
    shell(asPostgres(Bin + "pg_ctl stop -m immediate -w -D " + data_));
    running_ = false;
}

PgServer::~PgServer() {
    stop();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
}

// The postmaster's number is the first line of postmaster.pid; its processes are its
// children.
void PgServer::signalAll(int sig) const {
    std::ifstream pidFile(data_ + "/postmaster.pid");
    pid_t postmaster = 0;
    if (!(pidFile >> postmaster) || postmaster <= 0)
        throw std::runtime_error("no postmaster.pid in " + data_);
    std::vector<pid_t> pids{postmaster};
    for (const auto& e : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(e.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // pid (comm) state ppid …: the name may hold blanks and parentheses.
        std::istringstream rest(line.substr(line.rfind(')') + 1));
        std::string state;
        pid_t parent = 0;
        if (rest >> state >> parent && parent == postmaster)
            pids.push_back(pid_t(std::stol(e.path().filename().string())));
    }
    for (pid_t p : pids)
        ::kill(p, sig);
}

void PgServer::freeze() {
    signalAll(SIGSTOP);
}

void PgServer::thaw() {
    signalAll(SIGCONT);
}

std::string PgServer::conninfo() const {
    return "host=127.0.0.1 port=" + std::to_string(port_) + " user=postgres dbname=postgres";
}

std::string PgServer::sql(const std::string& statement) const {
    auto [rc, out] = shell(Bin + "psql -X -q -A -t -v ON_ERROR_STOP=1 " + shellQuoted(conninfo()) +
                           " -c " + shellQuoted(statement));
    if (rc != 0) throw std::runtime_error("psql failed: " + out);
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

} // namespace quorlen::test
