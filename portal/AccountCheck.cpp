// Credential checks with a memory of accepted ones and a back-off for failed ones.
#include "portal/AccountCheck.h"

#include "portal/PasswordHash.h"
#include "portal/RequestText.h"

#include <algorithm>
#include <fmt/format.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <stdexcept>

namespace quorlen {

namespace {
// Once a database's set of remembered digests reaches this size, the whole set is cleared before
// the next insert; it is not trimmed one entry at a time.
constexpr std::size_t MaxRemembered = 256; // per database
constexpr std::size_t MaxFailing = 10000; // addresses and users; beyond, expired ones are forgotten
} // namespace

// The semaphore starts with the slot count clamped to 1..1024, the template's maximum, so
// hashSlots 0 gives one slot. The HMAC key is drawn anew for each instance.
AccountCheck::AccountCheck(AccountCheckLimits limits)
    : limits_(limits), hashSlots_(std::clamp(limits.hashSlots, 1, 1024)) {
    if (RAND_bytes(key_.data(), int(key_.size())) != 1)
        throw std::runtime_error("no random bytes for the account check");
}

std::string AccountCheck::digest(int id, const std::string& user, const std::string& password,
                                 const std::string& passwordHash) const {
    // The id and the parts are joined by NUL bytes, so moving characters between fields changes
    // the message: user "ab" with password "c" differs from "a" with "bc".
    std::string msg = std::to_string(id);
    for (const std::string* part : {&user, &password, &passwordHash}) {
        msg.push_back('\0');
        msg += *part;
    }
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    HMAC(EVP_sha256(), key_.data(), int(key_.size()),
         reinterpret_cast<const unsigned char*>(msg.data()), msg.size(), out, &n);
    return std::string(reinterpret_cast<const char*>(out), n);
}

bool AccountCheck::remembered(int id, const std::string& digest) const {
    auto it = accepted_.find(id);
    return it != accepted_.end() && it->second.count(digest);
}

bool AccountCheck::inBackOff(const std::string& who) const {
    auto it = failures_.find(who);
    return it != failures_.end() && Clock::now() < it->second.until;
}

void AccountCheck::checkEnded(const std::string& who) {
    auto it = checking_.find(who);
    if (it != checking_.end() && --it->second <= 0) checking_.erase(it);
    checkDone_.notify_all();
}

bool AccountCheck::accepts(int id, const std::string& accountUser, const std::string& passwordHash,
                           const std::string& user, const std::string& password) {
    std::string d = digest(id, user, password, passwordHash);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A remembered digest skips both the name comparison and the slow hash. The lock is
        // released before hashing so other checks are not held behind it.
        if (remembered(id, d)) return true;
    }
    bool nameOk = equalInConstantTime(user, accountUser);
    // At most as many hashes as there are slots run at once; further callers wait here.
    hashSlots_.acquire();
    bool passwordOk = verifyPassword(password, passwordHash);
    hashSlots_.release();
    if (!(nameOk && passwordOk)) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    auto& set = accepted_[id];
    if (set.size() >= MaxRemembered) set.clear();
    set.insert(d);
    return true;
}

AccountCheck::Outcome AccountCheck::check(const std::string& address, int id,
                                          const std::string& accountUser,
                                          const std::string& passwordHash, const std::string& user,
                                          const std::string& password) {
    // The address cannot hold a NUL byte, so no two pairs give the same key.
    const std::string who = address + '\0' + user;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // A remembered check is accepted at once only outside a back-off, and it ends the failure
        // record of this address and user.
        if (remembered(id, digest(id, user, password, passwordHash)) && !inBackOff(who)) {
            failures_.erase(who);
            return {Verdict::Accepted, {}};
        }
        for (;;) {
            if (inBackOff(who)) return {Verdict::Throttled, {}};
            auto f = failures_.find(who);
            const int failed = f == failures_.end() ? 0 : f->second.count;
            int& n = checking_[who];
            // Running checks are capped at the failures left before the back-off, at least one:
            // with freeFailures 3 and 1 failure, two may run; with 3 failures, one.
            if (n < std::max(1, limits_.freeFailures - failed)) {
                ++n;
                break;
            }
            // Woken by checkEnded. The loop tests the back-off again first, because a check that
            // just failed may have started one.
            checkDone_.wait(lock);
        }
    }
    bool ok = false;
    try {
        ok = accepts(id, accountUser, passwordHash, user, password);
    } catch (...) {
        std::lock_guard<std::mutex> lock(mutex_);
        checkEnded(who);
        throw;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (ok) {
        checkEnded(who);
        failures_.erase(who);
        return {Verdict::Accepted, {}};
    }
    auto now = Clock::now();
    // Only a new address and user can grow the map: expired records go first, and if it is still
    // full every record is dropped.
    if (failures_.size() >= MaxFailing && !failures_.count(who)) {
        std::erase_if(failures_, [&](const auto& f) { return f.second.until < now; });
        if (failures_.size() >= MaxFailing) failures_.clear();
    }
    checkEnded(who);
    Failures& f = failures_[who];
    // A long quiet time after the last back-off starts the count afresh.
    if (f.count > 0 && f.until != Clock::time_point{} && now > f.until + limits_.maxBackOff) f = {};
    ++f.count;
    // With freeFailures 3, the first and second failures are refused without a back-off; the third
    // starts one.
    if (f.count < limits_.freeFailures) return {Verdict::Refused, {}};
    // With the defaults, the third failure gives 1000 ms, the fourth 2000 and the fifth 4000, up
    // to 300000. Doublings stop at 30, so the shift stays within long long.
    int doublings = std::min(f.count - limits_.freeFailures, 30);
    auto backOff = std::min<std::chrono::milliseconds>(limits_.firstBackOff * (1LL << doublings),
                                                       limits_.maxBackOff);
    f.until = now + backOff;
    // The log line is produced only when a back-off is set, with the user name masked and passed
    // through loggable.
    return {Verdict::Refused,
            fmt::format("{} as user \"{}\": {} failed password checks, their checks are refused "
                        "for {} ms",
                        address, loggable(maskedUser(user), 64), f.count, backOff.count())};
}

} // namespace quorlen
