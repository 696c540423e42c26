// The header of a netCDF file read in a child process, its verdict sent back through a pipe.
#include "core/NetCdfProbe.h"

#include "core/FileError.h"
#include "core/InputFile.h"
#include "core/NetCdfClassicExtent.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netcdf.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace quorlen::netcdf {

namespace {

// Longest the parent waits for the child. A sound header takes milliseconds; the library
// can spend minutes on a damaged one (counts of billions it allocates for), and would hang
// the program as long.
constexpr int WaitSeconds = 5;

std::string failure(const char* doing, int status) {
    return std::string(doing) + " (" + nc_strerror(status) + ")";
}

// Whether the file starts with a netCDF signature: classic ("CDF" and a version byte) or
// HDF5, which netCDF-4 files are.
bool signedAsNetCdf(const std::string& path) {
    char head[8] = {};
    std::ifstream in(path, std::ios::binary);
    in.read(head, sizeof head);
    const std::string_view h(head, std::size_t(in.gcount()));
    return (h.size() >= 4 && h.starts_with("CDF") && (h[3] == 1 || h[3] == 2 || h[3] == 5)) ||
           h == std::string_view("\x89HDF\r\n\x1a\n", 8);
}

// Every dimension, variable and attribute of the file, as the reader asks for them; the
// empty text when all of it reads.
std::string walkHeader(const std::string& path) {
    int nc = -1;
    int status = nc_open(path.c_str(), NC_NOWRITE, &nc);
    if (status != NC_NOERR)
        return failure(signedAsNetCdf(path) ? "a netCDF file that is damaged or cut short"
                                            : "not a readable netCDF file",
                       status);
    int nDims = 0, nVars = 0, nAtts = 0, unlimited = -1;
    status = nc_inq(nc, &nDims, &nVars, &nAtts, &unlimited);
    for (int d = 0; d < nDims && status == NC_NOERR; ++d) {
        char name[NC_MAX_NAME + 1];
        std::size_t len = 0;
        status = nc_inq_dim(nc, d, name, &len);
    }
    std::vector<char> text;
    for (int v = NC_GLOBAL; v < nVars && status == NC_NOERR; ++v) {
        int atts = nAtts;
        if (v != NC_GLOBAL) {
            char name[NC_MAX_NAME + 1];
            nc_type type;
            int dims[NC_MAX_VAR_DIMS];
            int n = 0;
            status = nc_inq_var(nc, v, name, &type, &n, dims, &atts);
        }
        for (int a = 0; a < atts && status == NC_NOERR; ++a) {
            char name[NC_MAX_NAME + 1];
            nc_type type;
            std::size_t len = 0;
            status = nc_inq_attname(nc, v, a, name);
            if (status == NC_NOERR) status = nc_inq_att(nc, v, name, &type, &len);
            if (status != NC_NOERR) break;
            if (type == NC_CHAR) {
                text.resize(len + 1);
                status = nc_get_att_text(nc, v, name, text.data());
            } else if (len == 1 && type != NC_STRING) {
                double value = 0;
                status = nc_get_att_double(nc, v, name, &value);
            }
        }
    }
    const int closed = nc_close(nc);
    if (status == NC_NOERR) status = closed;
    if (status == NC_NOERR)
        if (const auto end = classicDataEnd(path)) {
            std::error_code error;
            const auto size = std::filesystem::file_size(path, error);
            if (!error && size < *end)
                return "a netCDF file that is damaged or cut short (it has " +
                       std::to_string(size) + " bytes where its header places data up to byte " +
                       std::to_string(*end) + ")";
        }
    return status == NC_NOERR ? std::string() : failure("cannot read its header", status);
}

} // namespace

void requireSoundHeader(const std::string& path) {
    refuseIfNotRegular(path);
    if (auto fault = headerFault(path)) throw FileError(path, 0, *fault);
}

std::optional<std::string> headerFault(const std::string& path) {
    int fd[2];
    if (::pipe(fd) != 0) return std::nullopt;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fd[0]);
        ::close(fd[1]);
        return std::nullopt;
    }
    if (child == 0) {
        ::close(fd[0]);
        // The parent's handlers (removing its files on SIGINT or SIGTERM) are not the child's.
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL})
            std::signal(sig, SIG_DFL);
        // What the libraries print when they fail is the parent's to say, in its words.
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
        }
        const std::string fault = walkHeader(path);
        std::size_t sent = 0;
        while (sent < fault.size()) {
            const ssize_t n = ::write(fd[1], fault.data() + sent, fault.size() - sent);
            if (n <= 0 && errno != EINTR) break;
            if (n > 0) sent += std::size_t(n);
        }
        // Nothing of the parent's (buffers, handlers at exit) runs in the child.
        ::_exit(fault.empty() ? 0 : 1);
    }
    ::close(fd[1]);
    std::string fault;
    bool hung = false;
    char buf[512];
    while (true) {
        pollfd p{fd[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, WaitSeconds * 1000);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) {
            hung = true;
            break;
        }
        const ssize_t n = ::read(fd[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        fault.append(buf, std::size_t(n));
    }
    ::close(fd[0]);
    if (hung) ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (hung)
        return "the netCDF library did not finish reading its header in " +
               std::to_string(WaitSeconds) + " seconds (the file is damaged)";
    if (!fault.empty()) return fault;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return std::nullopt;
    return std::string("the netCDF library failed on its header (the file is damaged)");
}

} // namespace quorlen::netcdf
