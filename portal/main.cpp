// quorlen-portal: serves station files to Quorlen over the data-portal protocol, from a
// config file or straight from the files named on the command line.
#include "core/FileError.h"
#include "core/Format.h"
#include "portal/PasswordHash.h"
#include "portal/Portal.h"
#include "portal/PortalServer.h"

#include <csignal>
#include <cstdio>
#include <iostream>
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
    "Serves station files over the Quorlen data-portal protocol (default 127.0.0.1:8590).\n"
    "--hash-password reads a password from standard input and prints the passwordHash\n"
    "line for a config file.\n";

int usage(const std::string& problem) {
    std::cerr << "quorlen-portal: " << problem << "\n" << Usage;
    return 2;
}

std::string readPassword() {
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
    while (!pw.empty() && (pw.back() == '\r' || pw.back() == '\n'))
        pw.pop_back();
    return pw;
}

int hashPassword(int iterations) {
    std::string pw = readPassword();
    if (pw.empty()) {
        std::cerr << "quorlen-portal: an empty password is not an account\n";
        return 2;
    }
    std::cout << "passwordHash = " << makePasswordHash(pw, iterations) << "\n";
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string configFile, listen;
    std::vector<std::string> files;
    int threads = 0, iterations = DefaultHashIterations;
    double coastalDepth = -1;
    bool hash = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> const std::string* {
            return i + 1 < args.size() ? &args[++i] : nullptr;
        };
        if (a == "--help" || a == "-h") {
            std::cout << Usage;
            return 0;
        } else if (a == "--hash-password") {
            hash = true;
        } else if (a == "--config" || a == "--listen" || a == "--threads" ||
                   a == "--coastal-depth" || a == "--iterations") {
            const std::string* v = value();
            if (!v) return usage(a + " needs a value");
            if (a == "--config") configFile = *v;
            if (a == "--listen") listen = *v;
            if (a == "--threads" || a == "--iterations") {
                auto n = parseInt(*v);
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
    if (hash) {
        if (iterations < MinHashIterations)
            return usage("--iterations needs at least " + std::to_string(MinHashIterations));
        return hashPassword(iterations);
    }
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
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        Portal portal(config, log);
        PortalServer server(portal);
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
        for (const auto& d : config.databases)
            log.line("database " + std::to_string(d.id) + " \"" + d.name + "\" from " + d.file +
                     (d.user.empty() ? "" : ", account " + d.user));
        log.line("listening on " + url + " with " + std::to_string(config.threads) + " threads");
        std::cout << "quorlen-portal listening on " << url << std::endl;
        bool ok = server.serve();
        ::kill(::getpid(), SIGTERM); // wakes the stopper if serving ended by itself
        stopper.join();
        log.line("stopped");
        return ok ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << "quorlen-portal: " << e.what() << "\n";
        return 1;
    }
}
