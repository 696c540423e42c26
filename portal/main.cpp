// quorlen-portal: serves station files to Quorlen over the data-portal protocol, from a
// config file or straight from the files named on the command line.
#include "core/FileError.h"
#include "core/Format.h"
#include "core/InUseLock.h"
#include "core/RemoveOnSignal.h"
#include "core/Version.h"
#include "portal/PasswordHash.h"
#include "portal/PgImport.h"
#include "portal/PgSupport.h"
#include "portal/Portal.h"
#include "portal/PortalServer.h"
#include "stations/IcesImport.h"
#include "stations/Parameters.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <pthread.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace quorlen;

namespace {

const char* const Usage =
    "usage: quorlen-portal --config FILE [--listen HOST:PORT]\n"
    "       quorlen-portal [--listen HOST:PORT] [--threads N] [--coastal-depth METRES] "
    "FILE.sqlite...\n"
    "       quorlen-portal --hash-password [--iterations N]\n"
    "       quorlen-portal --version\n"
    "       quorlen-portal --import STATIONS.sqlite|ICES.txt --into CONNINFO [--table NAME]\n"
    "                      [--server-id N]\n"
    "Serves station files over the Quorlen data-portal protocol (default 127.0.0.1:8590).\n"
    "--hash-password reads a password from standard input and prints the passwordHash\n"
    "line for a config file.\n"
    "--import copies a station file (or an ICES text file, converted with the database\n"
    "number --server-id) into a PostgreSQL table (default hydrochem) in one transaction;\n"
    "a sample (server_id, id, ObsDate, ObsDep) already there is not added again.\n";

// Exit status 2 marks a bad command line; the problem is printed before the usage text.
int usage(const std::string& problem) {
    std::cerr << "quorlen-portal: " << problem << "\n" << Usage;
    return 2;
}

std::string readPassword() {
    // On a terminal, echo is turned off only for the read and restored after it. Piped input is
    // read as it is, so the hash can be made from a file or a pipe.
    bool tty = ::isatty(STDIN_FILENO);
    termios old{};
    if (tty) {
        std::cerr << "Password: " << std::flush;
        ::tcgetattr(STDIN_FILENO, &old);
        termios quiet = old;
        quiet.c_lflag &= tcflag_t(~ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string pw;
    std::getline(std::cin, pw);
    if (tty) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &old);
        std::cerr << "\n";
    }
    // getline already drops the '\n'. Stripping '\r' makes input with CR LF line ends give the
    // same password.
    while (!pw.empty() && (pw.back() == '\r' || pw.back() == '\n'))
        pw.pop_back();
    return pw;
}

int hashPassword(int iterations) {
    std::string pw = readPassword();
    // This also holds when standard input is already at its end, because nothing is read into pw.
    if (pw.empty()) {
        std::cerr << "quorlen-portal: an empty password is not an account\n";
        return 2;
    }
    std::cout << "passwordHash = " << makePasswordHash(pw, iterations) << "\n";
    return 0;
}

// A new folder for the station file an ICES text file becomes, locked while the import runs,
// in the system's temporary folder ($TMPDIR, else /tmp). Folders of imports that were killed
// are removed first.
std::string importFolder(InUseLock& lock) {
    std::error_code ec;
    const std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
    // temp_directory_path reports an error when $TMPDIR names no usable folder; /tmp is used then.
    const std::string parent = ec ? std::string("/tmp") : tmp.string();
    removeAbandoned(parent,
                    [](std::string_view name) { return name.starts_with("quorlen-import."); });
    // Each attempt lets mkdtemp make a new folder with a fresh name. When another process already
    // holds the lock on it, another name is tried, up to ten times.
    for (int attempt = 0; attempt < 10; ++attempt) {
        std::string folder = parent + "/quorlen-import.XXXXXX";
        if (!::mkdtemp(folder.data()))
            throw std::runtime_error("cannot make a temporary folder in " + parent + ": " +
                                     std::strerror(errno));
        lock = InUseLock(folder);
        if (lock.held()) return folder;
    }
    throw std::runtime_error("cannot make a temporary folder in " + parent);
}

int importInto(const std::string& file, const std::string& conninfo, const std::string& table,
               int serverId) {
    // The table name is checked before anything is converted or sent.
    if (!isTableName(table))
        return usage("--table needs a name of letters, digits and _ (at most 48)");
    std::string stationFile = file;
    std::string converted;
    InUseLock folderLock;
    std::optional<RemoveOnSignal> folderOnSignal, fileOnSignal;
    try {
        // Any file not named as a station file is taken as ICES text. Only ICES text takes
        // --server-id, so each kind rejects the other's combination.
        if (!isStationFileName(file)) {
            if (serverId < 0) return usage("an ICES text file needs --server-id N");
            converted = importFolder(folderLock);
            stationFile = converted + "/ices.sqlite";
            // Both are registered before the conversion starts, so a stop during the conversion or
            // the import also removes a partly written file.
            folderOnSignal.emplace(converted);
            fileOnSignal.emplace(stationFile);
            long n = convertIcesFile(file, stationFile, serverId);
            std::cerr << "quorlen-portal: converted " << n << " samples of " << file << "\n";
        } else if (serverId >= 0) {
            return usage("--server-id is for ICES text files; a station file keeps its numbers");
        }
        // Each progress line starts with '\r', so the row count overwrites itself on one terminal
        // line. The '\r' after the import returns the cursor for the next output.
        PgImportResult r = importStationFile(stationFile, conninfo, table, [](long rows) {
            std::cerr << "\rquorlen-portal: " << rows << " rows sent" << std::flush;
        });
        std::cerr << "\r";
        // The rows left over were already in the table. For example, 500 rows with 480 added
        // prints "480 new, 20 already there".
        std::cout << "imported " << file << " into " << table << " on " << maskConninfo(conninfo)
                  << ": " << r.rows << " rows, " << r.added << " new, " << r.rows - r.added
                  << " already there\n";
    } catch (const std::exception& e) {
        // The leading newline ends a progress line that may still be on the screen.
        std::cerr << "\nquorlen-portal: the import failed, nothing was changed: " << e.what()
                  << "\n";
        // The converted folder is removed on both failure and success. A station file given
        // directly is never removed.
        if (!converted.empty()) std::filesystem::remove_all(converted);
        return 1;
    }
    if (!converted.empty()) std::filesystem::remove_all(converted);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string configFile, listen, importFile, into, table = "hydrochem";
    // serverId -1, threads 0 and coastalDepth -1 mean "not given". Only given values override the
    // config below.
    int serverId = -1;
    std::vector<std::string> files;
    int threads = 0, iterations = DefaultHashIterations;
    double coastalDepth = -1;
    bool hash = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // value() moves i past the option's value, so the value is not read again as an option or
        // a file. It returns null when the option is the last word.
        auto value = [&]() -> const std::string* {
            return i + 1 < args.size() ? &args[++i] : nullptr;
        };
        if (a == "--help" || a == "-h") {
            std::cout << Usage;
            return 0;
        } else if (a == "--version") {
            std::cout << "quorlen-portal " << versionNumber() << "\n";
            return 0;
        } else if (a == "--hash-password") {
            hash = true;
        } else if (a == "--config" || a == "--listen" || a == "--threads" ||
                   a == "--coastal-depth" || a == "--iterations" || a == "--import" ||
                   a == "--into" || a == "--table" || a == "--server-id") {
            // Every option that takes a value shares this branch; each test below picks out its
            // own name.
            const std::string* v = value();
            if (!v) return usage(a + " needs a value");
            if (a == "--import") importFile = *v;
            if (a == "--into") into = *v;
            if (a == "--table") table = *v;
            if (a == "--server-id") {
                auto n = parseInt(*v);
                if (!n || *n < 0 || *n > MaxServerId)
                    return usage("--server-id needs a number in 0.." + std::to_string(MaxServerId));
                serverId = int(*n);
            }
            if (a == "--config") configFile = *v;
            if (a == "--listen") listen = *v;
            if (a == "--threads" || a == "--iterations") {
                auto n = parseInt(*v);
                // --threads allows 1 to 256 and --iterations 1 to 100000000. The higher floor
                // MinHashIterations is checked later, and only when hashing.
                if (!n || *n < 1 || *n > (a == "--threads" ? 256 : 100000000))
                    return usage(a + " needs a positive integer");
                (a == "--threads" ? threads : iterations) = int(*n);
            }
            if (a == "--coastal-depth") {
                auto d = parseReal(*v);
                if (!d || *d < 0) return usage("--coastal-depth needs a number of metres");
                coastalDepth = *d;
            }
        } else if (a.starts_with("-")) {
            return usage("unknown option " + a);
        } else {
            files.push_back(a);
        }
    }
    // --hash-password is handled before import and serving, and the other options are then ignored
    // except --iterations.
    if (hash) {
        if (iterations < MinHashIterations)
            return usage("--iterations needs at least " + std::to_string(MinHashIterations));
        return hashPassword(iterations);
    }
    // Either import option starts import mode, and the pair is then checked for completeness.
    if (!importFile.empty() || !into.empty()) {
        if (importFile.empty() || into.empty()) return usage("--import and --into go together");
        if (!configFile.empty() || !files.empty())
            return usage("--import does not serve: give no config or station files with it");
        // A stopped import leaves no converted file behind.
        removeFilesOnSignal();
        return importInto(importFile, into, table, serverId);
    }
    // The test is true when both or neither are given; exactly one is required.
    if (configFile.empty() == files.empty())
        return usage(configFile.empty() ? "give --config FILE or station files"
                                        : "give either --config FILE or station files");

    PortalLog log;
    PortalConfig config;
    try {
        config = configFile.empty() ? quickPortalConfig(files) : readPortalConfig(configFile);
    } catch (const std::exception& e) {
        std::cerr << "quorlen-portal: " << e.what() << "\n";
        return 2;
    }
    // Command-line values override those of the config file or the quick config.
    if (!listen.empty()) config.listen = listen;
    if (threads > 0) config.threads = threads;
    if (coastalDepth >= 0) config.coastalDepth = coastalDepth;
    std::pair<std::string, int> address;
    try {
        address = parseListenAddress(config.listen);
    } catch (const std::exception& e) {
        return usage(e.what());
    }

    // Signals are taken by one thread that stops the server; a client that hangs up must
    // not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    // SIGINT and SIGTERM are blocked before any other thread starts. Threads started later inherit
    // the mask, so only the stopper's sigwait receives these signals.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // The first line of every run names the release, so a log read later tells which one served.
    log.line(std::string("quorlen-portal ") + versionNumber() + " starting");
    try {
        Portal portal(config, log);
        PortalServer server(portal);
        // The URL uses the port that bind returns, not the port that was asked for.
        int port = server.bind(address.first, address.second);
        std::thread stopper([&] {
            int sig = 0;
            sigwait(&stopSignals, &sig);
            server.stop();
        });
        std::string url = "http://" +
                          (address.first.find(':') != std::string::npos ? "[" + address.first + "]"
                                                                        : address.first) +
                          ":" + std::to_string(port);
        // A database served from PostgreSQL is described by its table and every connection string,
        // each passed through maskConninfo before it is logged.
        for (const auto& d : config.databases) {
            std::string from = d.file;
            if (!d.connections.empty()) {
                from = "table " + d.table + " on ";
                for (std::size_t k = 0; k < d.connections.size(); ++k)
                    from += (k ? ", " : "") + maskConninfo(d.connections[k]);
            }
            log.line("database " + std::to_string(d.id) + " \"" + d.name + "\" from " + from +
                     (d.user.empty() ? "" : ", account " + d.user));
        }
        log.line("listening on " + url + " with " + std::to_string(config.threads) + " threads");
        // std::endl flushes, so a process reading standard output sees the line at once.
        std::cout << "quorlen-portal listening on " << url << std::endl;
        bool ok = server.serve();
        ::kill(::getpid(), SIGTERM); // wakes the stopper if serving ended by itself
        // The stopper returns after a user's signal or the SIGTERM sent just above, so this join
        // does not wait forever.
        stopper.join();
        log.line("stopped");
        return ok ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << "quorlen-portal: " << e.what() << "\n";
        return 1;
    }
}
