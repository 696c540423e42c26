// PBKDF2 password hashes through OpenSSL's libcrypto.
#include "portal/PasswordHash.h"

#include "core/Format.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <stdexcept>
#include <vector>

namespace quorlen {

namespace {

constexpr const char* Scheme = "pbkdf2-sha256";
constexpr int SaltBytes = 16, KeyBytes = 32;

std::string base64(const std::vector<unsigned char>& b) {
    // The buffer holds four characters for every three bytes, rounded up, plus the terminating NUL
    // that EVP_EncodeBlock writes. For example, a 16-byte salt gets 4*6+1 = 25 characters, the
    // call returns 24, and resize drops the NUL.
    std::string out(4 * ((b.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), b.data(), int(b.size()));
    out.resize(std::size_t(n));
    return out;
}

std::optional<std::vector<unsigned char>> unbase64(const std::string& s) {
    // Rejecting the empty text and lengths that are not multiples of 4 guarantees at least four
    // characters, so the look at s.end()[-2] below stays inside the string.
    if (s.empty() || s.size() % 4 != 0) return std::nullopt;
    std::vector<unsigned char> out(s.size() / 4 * 3);
    int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(s.data()),
                            int(s.size()));
    if (n < 0) return std::nullopt;
    // EVP_DecodeBlock counts '=' padding as zero bytes, so each trailing '=' is taken off. For
    // example, a 24-character salt ending in "==" decodes to 18, leaving 16.
    std::size_t pad = s.end()[-1] == '=' ? (s.end()[-2] == '=' ? 2 : 1) : 0;
    out.resize(std::size_t(n) - pad);
    return out;
}

std::vector<unsigned char> derive(const std::string& password,
                                  const std::vector<unsigned char>& salt, int iterations,
                                  std::size_t length) {
    std::vector<unsigned char> key(length);
    if (PKCS5_PBKDF2_HMAC(password.data(), int(password.size()), salt.data(), int(salt.size()),
                          iterations, EVP_sha256(), int(length), key.data()) != 1)
        throw std::runtime_error("the password hash could not be computed");
    return key;
}

struct Parsed {
    int iterations = 0;
    std::vector<unsigned char> salt, key;
};

std::optional<Parsed> parse(const std::string& hash) {
    std::vector<std::string> parts;
    std::size_t b = 0;
    // Every '$' splits the text, so a hash with more or fewer than three '$' does not make exactly
    // four parts and is refused.
    for (std::size_t e; (e = hash.find('$', b)) != std::string::npos; b = e + 1)
        parts.push_back(hash.substr(b, e - b));
    parts.push_back(hash.substr(b));
    if (parts.size() != 4 || parts[0] != Scheme) return std::nullopt;
    auto it = parseInt(parts[1]);
    auto salt = unbase64(parts[2]), key = unbase64(parts[3]);
    // The upper bound keeps the count within int for the cast below. The key must be exactly
    // KeyBytes, so verifyPassword derives 32 bytes.
    if (!it || *it < MinHashIterations || *it > 100000000 || !salt || !key || salt->size() < 8 ||
        key->size() != KeyBytes)
        return std::nullopt;
    return Parsed{int(*it), *salt, *key};
}

} // namespace

std::string makePasswordHash(const std::string& password, int iterations) {
    std::vector<unsigned char> salt(SaltBytes);
    // A failed RAND_bytes throws instead of leaving the salt unfilled.
    if (RAND_bytes(salt.data(), SaltBytes) != 1)
        throw std::runtime_error("no random bytes for the salt");
    auto key = derive(password, salt, iterations, KeyBytes);
    return std::string(Scheme) + "$" + std::to_string(iterations) + "$" + base64(salt) + "$" +
           base64(key);
}

bool isPasswordHash(const std::string& hash) {
    return parse(hash).has_value();
}

bool verifyPassword(const std::string& password, const std::string& hash) {
    auto p = parse(hash);
    if (!p) return false;
    // The hash is recomputed with the stored salt, iteration count and length. CRYPTO_memcmp then
    // takes the same time wherever the bytes differ.
    auto key = derive(password, p->salt, p->iterations, p->key.size());
    return CRYPTO_memcmp(key.data(), p->key.data(), key.size()) == 0;
}

bool equalInConstantTime(const std::string& a, const std::string& b) {
    // Digests have one length, so neither the length nor the content of the texts shows.
    unsigned char da[SHA256_DIGEST_LENGTH], db[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(a.data()), a.size(), da);
    SHA256(reinterpret_cast<const unsigned char*>(b.data()), b.size(), db);
    return CRYPTO_memcmp(da, db, sizeof da) == 0;
}

} // namespace quorlen
