// Checks the credentials a request gives for a database against its configured account.
// A successful check is remembered as a keyed digest, so that a client repeating its
// requests does not pay for the slow hash each time; no password is kept.
#pragma once

#include <array>
#include <map>
#include <mutex>
#include <set>
#include <string>

namespace quorlen {

class AccountCheck {
  public:
    AccountCheck();
    // Whether `user` and `password` are the account (`accountUser`, `passwordHash`) of
    // database `id`. The user name is compared in constant time and the hash is always
    // computed, so neither a wrong name nor a wrong password answers sooner.
    bool accepts(int id, const std::string& accountUser, const std::string& passwordHash,
                 const std::string& user, const std::string& password);

  private:
    std::string digest(int id, const std::string& user, const std::string& password,
                       const std::string& passwordHash) const;
    std::array<unsigned char, 32> key_{};
    std::mutex mutex_;
    std::map<int, std::set<std::string>> accepted_;
};

} // namespace quorlen
