// Which address a request comes from. Behind a reverse proxy every connection comes from the
// proxy; the proxy names the client in X-Forwarded-For, which is believed only from proxies
// the config trusts, since any client can send the header.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorlen {

// An IP address in one spelling (an IPv4 address mapped into IPv6 as plain IPv4), or none
// when `text` is not an address.
std::optional<std::string> normalAddress(std::string_view text);

// The client's address: `peer` (the connection's address) unless it is one of `trusted`
// (normal addresses); then the X-Forwarded-For entries (`forwardedFor`, each header's value
// in order, comma-separated) are walked from the nearest hop back, past further trusted
// proxies, to the first address that is not one. An entry that is not an address ends the
// walk at the hop that wrote it.
std::string clientAddress(const std::string& peer, const std::vector<std::string>& forwardedFor,
                          const std::vector<std::string>& trusted);

} // namespace quorlen
