// Checks the credentials a request gives for a database against its configured account.
// A successful check is remembered as a keyed digest, so that a client repeating its
// requests does not pay for the slow hash each time; no password is kept. Failed checks
// are limited per client address with a growing back-off, and only a few hashes run at
// once, so that wrong passwords cannot take the processor from the other requests.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <semaphore>
#include <set>
#include <string>
#include <thread>

namespace quorlen {

// Half the processor's cores, at least one: hashing never takes all of them from the
// requests that need no check.
inline int defaultHashSlots() {
    return std::max(1, int(std::thread::hardware_concurrency() / 2));
}

struct AccountCheckLimits {
    int hashSlots = defaultHashSlots(); // password hashes computed at once
    int freeFailures = 3;               // failed checks of an address before its back-off begins
    std::chrono::milliseconds firstBackOff{1000}, maxBackOff{300000};
};

class AccountCheck {
  public:
    using Clock = std::chrono::steady_clock;
    explicit AccountCheck(AccountCheckLimits limits = {});

    // Whether `user` and `password` are the account (`accountUser`, `passwordHash`) of
    // database `id`. The user name is compared in constant time and the hash is always
    // computed, so neither a wrong name nor a wrong password answers sooner.
    bool accepts(int id, const std::string& accountUser, const std::string& passwordHash,
                 const std::string& user, const std::string& password);

    enum class Verdict { Accepted, Refused, Throttled };
    struct Outcome {
        Verdict verdict = Verdict::Refused;
        std::string logLine; // once, when a back-off begins
    };
    // accepts() for a client at `address`: while the address is in its back-off everything
    // is refused at once, without a hash and without looking at remembered checks. An
    // address has no more checks running at once than it has failures left before its
    // back-off (at least one): the others wait for them, and are then held back without a
    // hash if the address has meanwhile reached its back-off. So many connections of one
    // address can never start more hashes than its free failures allow.
    Outcome check(const std::string& address, int id, const std::string& accountUser,
                  const std::string& passwordHash, const std::string& user,
                  const std::string& password);

  private:
    struct Failures {
        int count = 0;
        Clock::time_point until{};
    };
    // These three are called with mutex_ held.
    bool remembered(int id, const std::string& digest) const;
    bool inBackOff(const std::string& address) const;
    void checkEnded(const std::string& address);
    std::string digest(int id, const std::string& user, const std::string& password,
                       const std::string& passwordHash) const;
    AccountCheckLimits limits_;
    std::array<unsigned char, 32> key_{};
    std::mutex mutex_;
    std::map<int, std::set<std::string>> accepted_;
    std::map<std::string, Failures> failures_; // by client address
    std::map<std::string, int> checking_;      // checks running, by client address
    std::condition_variable checkDone_;
    std::counting_semaphore<1024> hashSlots_;
};

} // namespace quorlen
