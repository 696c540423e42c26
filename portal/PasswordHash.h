// Account passwords of the portal's databases, stored only as salted PBKDF2-HMAC-SHA256
// hashes ("pbkdf2-sha256$iterations$salt$hash", base64), and checked in constant time.
#pragma once

#include <optional>
#include <string>

namespace quorlen {

inline constexpr int DefaultHashIterations = 600000;
inline constexpr int MinHashIterations = 1000;

// A new hash of `password` with 16 random salt bytes.
std::string makePasswordHash(const std::string& password, int iterations = DefaultHashIterations);
// Whether `hash` has the stored form (and at least MinHashIterations).
bool isPasswordHash(const std::string& hash);
// Whether `password` gives `hash`; false for a malformed hash.
bool verifyPassword(const std::string& password, const std::string& hash);
// Comparison of two texts whose time does not depend on where they differ.
bool equalInConstantTime(const std::string& a, const std::string& b);

} // namespace quorlen
