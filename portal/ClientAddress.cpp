// Client addresses through trusted proxies.
#include "portal/ClientAddress.h"

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>

namespace quorlen {

namespace {

// Only blanks and tabs are trimmed, the characters that may surround a comma-separated entry.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

} // namespace

std::optional<std::string> normalAddress(std::string_view text) {
    std::string s(trimmed(text));
    // Brackets are removed only as a pair around at least one character: "[::1]" becomes "::1",
    // while "[]" stays as it is and then fails to parse.
    if (s.size() > 2 && s.front() == '[' && s.back() == ']') s = s.substr(1, s.size() - 2);
    char out[INET6_ADDRSTRLEN] = {};
    in_addr v4{};
    // Reprinting through inet_ntop gives one spelling per address, so two spellings of the same
    // address compare equal against the trusted list.
    if (::inet_pton(AF_INET, s.c_str(), &v4) == 1) {
        ::inet_ntop(AF_INET, &v4, out, sizeof out);
        return std::string(out);
    }
    in6_addr v6{};
    if (::inet_pton(AF_INET6, s.c_str(), &v6) != 1) return std::nullopt;
    if (IN6_IS_ADDR_V4MAPPED(&v6)) {
        std::copy(v6.s6_addr + 12, v6.s6_addr + 16, reinterpret_cast<unsigned char*>(&v4));
        ::inet_ntop(AF_INET, &v4, out, sizeof out);
    } else {
        ::inet_ntop(AF_INET6, &v6, out, sizeof out);
    }
    return std::string(out);
}

std::string clientAddress(const std::string& peer, const std::vector<std::string>& forwardedFor,
                          const std::vector<std::string>& trusted) {
    // A peer that cannot be read as an address is kept as given rather than dropped.
    std::string hop = normalAddress(peer).value_or(peer);
    auto isTrusted = [&](const std::string& a) {
        return std::find(trusted.begin(), trusted.end(), a) != trusted.end();
    };
    std::vector<std::string_view> entries;
    for (const std::string& header : forwardedFor)
        for (std::size_t at = 0; at <= header.size();) {
            std::size_t comma = std::min(header.find(',', at), header.size());
            entries.push_back(std::string_view(header).substr(at, comma - at));
            at = comma + 1;
        }
    for (auto e = entries.rbegin(); e != entries.rend() && isTrusted(hop); ++e) {
        std::optional<std::string> a = normalAddress(*e);
        if (!a) break;
        hop = *a;
    }
    return hop;
}

} // namespace quorlen
