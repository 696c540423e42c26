// Starting and stopping the portal executable under test.
#include "tests/portal/PortalProcess.h"

#include "tests/support/TestSupport.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace quorlen::test {

namespace {

// QUORLEN_BIN is a compile-time definition giving the directory of the built executables.
const std::string Portal = std::string(QUORLEN_BIN) + "/quorlen-portal";

// Starts the portal with stdin, stdout and stderr on the given descriptors (-1: /dev/null).
pid_t spawn(const std::vector<std::string>& args, int in, int out, int err) {
    // execv needs a null-terminated array of char*, hence the const_cast and the final nullptr.
    // The strings stay alive because the child execs at once.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(Portal.c_str()));
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("cannot start quorlen-portal");
    if (pid == 0) {
        // Any descriptor passed as -1 is replaced by /dev/null, so the child never inherits the
        // test's own terminal streams.
        int null = ::open("/dev/null", O_RDWR);
        ::dup2(in >= 0 ? in : null, 0);
        ::dup2(out >= 0 ? out : null, 1);
        ::dup2(err >= 0 ? err : null, 2);
        ::execv(Portal.c_str(), argv.data());
        ::_exit(127);
    }
    // Only the parent reaches this line; a child whose execv fails exits with 127.
    return pid;
}

// Reads from `fd` until `stop` returns true for what was read, EOF, or the deadline.
std::string readUntil(int fd, std::chrono::seconds limit, bool (*stop)(const std::string&)) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    std::string text;
    char buf[4096];
    // On timeout, poll error, EOF or read error, the loop returns whatever was read so far without
    // throwing.
    while (!stop(text)) {
        // The time left is recomputed on each pass, so the limit bounds the whole read, not each
        // poll.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0) break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, int(left)) <= 0) break;
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        text.append(buf, std::size_t(n));
    }
    return text;
}

// Checks every 20 ms without blocking. It returns the exit code, or 128 plus the signal number
// when a signal ended the process. After the deadline it kills and reaps the process and returns
// -1.
int waitFor(pid_t pid, std::chrono::seconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -1;
}

} // namespace

PortalProcess::PortalProcess(const std::vector<std::string>& args, const std::string& logFile)
    : logFile_(logFile) {
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("no pipe");
    int err = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> all = args;
    // Port 0 lets the system pick a free port; the portal reports the address it got on its first
    // line of output.
    all.insert(all.end(), {"--listen", "127.0.0.1:0"});
    // The child's stdout goes to the pipe and its stderr to the log file. The parent then closes
    // its own copies of the write ends, so EOF arrives when the child exits.
    pid_ = spawn(all, -1, out[1], err);
    ::close(out[1]);
    ::close(err);
    // Reads only up to the first newline. Anything after it is discarded when the pipe is closed.
    std::string first = readUntil(out[0], std::chrono::seconds(30), [](const std::string& t) {
        return t.find('\n') != std::string::npos;
    });
    ::close(out[0]);
    const std::string mark = "listening on ";
    auto at = first.find(mark);
    auto end = first.find('\n');
    if (at == std::string::npos || end == std::string::npos) {
        // A throwing constructor never runs the destructor, so the child must be stopped here.
        stop();
        throw std::runtime_error("quorlen-portal did not start: " + log());
    }
    // The URL is the text from after "listening on " up to the first newline.
    url_ = first.substr(at + mark.size(), end - at - mark.size());
}

PortalProcess::~PortalProcess() {
    stop();
}

int PortalProcess::stop() {
    // pid_ is -1 once the process is stopped, so later calls, including the destructor's, do
    // nothing and return -1.
    if (pid_ < 0) return -1;
    ::kill(pid_, SIGTERM);
    int status = waitFor(pid_, std::chrono::seconds(10));
    pid_ = -1;
    return status;
}

std::string PortalProcess::log() const {
    return readFile(logFile_);
}

std::pair<int, std::string> runPortal(const std::vector<std::string>& args,
                                      const std::string& input) {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) throw std::runtime_error("no pipe");
    pid_t pid = spawn(args, in[0], out[1], -1);
    ::close(in[0]);
    ::close(out[1]);
    // The write's result is discarded; closing the write end afterwards gives the child EOF on
    // stdin.
    if (!input.empty()) (void)!::write(in[1], input.data(), input.size());
    ::close(in[1]);
    // The stop test never succeeds, so reading ends only at EOF, an error, or after 30 s.
    std::string text =
        readUntil(out[0], std::chrono::seconds(30), [](const std::string&) { return false; });
    ::close(out[0]);
    // The exit status is collected only after the output is read, with a separate 30 s bound.
    return {waitFor(pid, std::chrono::seconds(30)), text};
}

} // namespace quorlen::test
