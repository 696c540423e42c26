// fork() without exec(): the child only computes and writes files through libraries and
// reports through a pipe, then leaves with _exit(), so no exit handler (nor the HDF5
// library's) runs in it.
#include "core/SeparateProcess.h"

#include "core/FileError.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quorlen {

namespace {

// Keeps writing after a partial write and retries after EINTR. On any other error, or when nothing
// is written, it stops without saying so.
void writeAll(int fd, const std::string& s) {
    std::size_t done = 0;
    while (done < s.size()) {
        const ssize_t n = ::write(fd, s.data() + done, s.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += std::size_t(n);
    }
}

// Success leaves with status 0 and sends nothing. Any exception is turned into text, sent through
// the pipe, and the child leaves with status 1.
[[noreturn]] void childRuns(const std::function<void()>& work, int report) {
    std::string failure;
    try {
        work();
        ::_exit(0);
    } catch (const FileError& e) {
        failure = e.detail();
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = "an unknown error";
    }
    writeAll(report, failure);
    ::_exit(1);
}

} // namespace

std::optional<std::string> runInSeparateProcess(const std::function<void()>& work,
                                                const std::function<void()>& waiting) {
    int fds[2];
    // O_CLOEXEC keeps both ends of the pipe from being inherited by any program started through
    // exec.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return std::string("cannot start the writing process: ") + std::strerror(errno);
    const pid_t child = ::fork();
    if (child < 0) {
        const int error = errno;
        ::close(fds[0]);
        ::close(fds[1]);
        return std::string("cannot start the writing process: ") + std::strerror(error);
    }
    if (child == 0) {
        ::close(fds[0]);
        childRuns(work, fds[1]);
    }
    ::close(fds[1]);
    std::string report;
    char buf[4096];
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        // Waits at most 100 ms. On a timeout or an interrupted poll, `waiting` runs, if one was
        // given, and the wait starts again.
        const int ready = ::poll(&p, 1, 100);
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) {
            if (waiting) waiting();
            continue;
        }
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break; // the child has ended (or closed its end)
        report.append(buf, std::size_t(n));
    }
    ::close(fds[0]);
    int status = 0;
    // Collects the child's status, retrying after EINTR, so that no ended child is left behind.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // An exit status of 0 means success even when some text was read. Otherwise the child's own
    // report comes first, then the signal number, then a general message.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return std::nullopt;
    if (!report.empty()) return report;
    if (WIFSIGNALED(status))
        return std::string("the writing process ended by signal ") +
               std::to_string(WTERMSIG(status));
    return std::string("the writing process failed");
}

} // namespace quorlen
