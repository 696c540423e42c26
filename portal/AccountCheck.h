// Checks the credentials a request gives for a database against its configured account.
// A successful check is remembered as a keyed digest, so that a client repeating its
// requests does not pay for the slow hash each time; no password is kept. Failed checks
// are limited per client address and user name with a growing back-off (many users may
// share one address behind a proxy or a gateway: one user's wrong passwords must not lock
// out the others), and only a few hashes run at once, so that wrong passwords cannot take
// the processor from the other requests.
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
    int freeFailures = 3; // failed checks of an address and user before their back-off begins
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
    // accepts() for a client at `address` giving `user`: while that address and user name
    // are in their back-off every check of them is refused at once, without a hash and
    // without looking at remembered checks. They have no more checks running at once than
    // they have failures left before their back-off (at least one): the others wait for
    // them, and are then held back without a hash if the back-off has meanwhile begun. So
    // many connections can never start more hashes for one address and user name than its
    // free failures allow.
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
    bool inBackOff(const std::string& who) const;
    void checkEnded(const std::string& who);
    std::string digest(int id, const std::string& user, const std::string& password,
                       const std::string& passwordHash) const;
    AccountCheckLimits limits_;
    std::array<unsigned char, 32> key_{};
    std::mutex mutex_;
    std::map<int, std::set<std::string>> accepted_;
    // By client address and user name (the "who" of the functions above).
    std::map<std::string, Failures> failures_;
    std::map<std::string, int> checking_; // checks running
    std::condition_variable checkDone_;
    std::counting_semaphore<1024> hashSlots_;
};

} // namespace quorlen
