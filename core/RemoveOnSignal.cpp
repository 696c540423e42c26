// A fixed table of paths read by the signal handler. A signal handler can reach nothing
// but process-wide data and may call only async-signal-safe functions, so this is the one
// table of its kind: slots are claimed and released with atomics, never with locks.
#include "core/RemoveOnSignal.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace quorlen {

namespace {

constexpr int Slots = 64;
constexpr std::size_t PathBytes = 4096;

enum : int { Free = 0, Writing = 1, Armed = 2 };

struct Slot {
    std::atomic<int> state{Free};
    char path[PathBytes];
};

Slot slots[Slots]; // NOLINT: reached from the signal handler

extern "C" void onStopSignal(int sig) {
    for (Slot& s : slots)
        if (s.state.load() == Armed) ::unlink(s.path);
    // Folders last, once the files registered in them are gone.
    for (Slot& s : slots)
        if (s.state.load() == Armed) ::rmdir(s.path);
    std::signal(sig, SIG_DFL);
    ::raise(sig);
}

} // namespace

RemoveOnSignal::RemoveOnSignal(const std::string& path) {
    if (path.size() >= PathBytes) return;
    for (int i = 0; i < Slots; ++i) {
        int expected = Free;
        if (slots[i].state.compare_exchange_strong(expected, Writing)) {
            std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
            slots[i].state.store(Armed);
            slot_ = i;
            return;
        }
    }
}

RemoveOnSignal::~RemoveOnSignal() {
    if (slot_ >= 0) slots[slot_].state.store(Free);
}

void removeFilesOnSignal() {
    struct sigaction sa {};
    sa.sa_handler = &onStopSignal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(sig, &sa, nullptr);
}

} // namespace quorlen
