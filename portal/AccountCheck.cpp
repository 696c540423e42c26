// Credential checks with a memory of accepted ones.
#include "portal/AccountCheck.h"

#include "portal/PasswordHash.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <stdexcept>

namespace quorlen {

namespace {
constexpr std::size_t MaxRemembered = 256; // per database
}

AccountCheck::AccountCheck() {
    if (RAND_bytes(key_.data(), int(key_.size())) != 1)
        throw std::runtime_error("no random bytes for the account check");
}

std::string AccountCheck::digest(int id, const std::string& user, const std::string& password,
                                 const std::string& passwordHash) const {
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

bool AccountCheck::accepts(int id, const std::string& accountUser, const std::string& passwordHash,
                           const std::string& user, const std::string& password) {
    std::string d = digest(id, user, password, passwordHash);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = accepted_.find(id);
        if (it != accepted_.end() && it->second.count(d)) return true;
    }
    bool nameOk = equalInConstantTime(user, accountUser);
    bool passwordOk = verifyPassword(password, passwordHash);
    if (!(nameOk && passwordOk)) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    auto& set = accepted_[id];
    if (set.size() >= MaxRemembered) set.clear();
    set.insert(d);
    return true;
}

} // namespace quorlen
