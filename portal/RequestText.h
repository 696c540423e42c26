// How a request appears in the portal's log and error answers: from the decoded keys and
// values, with passwords masked, control characters escaped and long values cut, so that no
// encoding of a request can put a password or a line of its own into the log.
#pragma once

#include "portal/PortalQuery.h"

#include <string>
#include <string_view>

namespace quorlen {

inline constexpr std::size_t MaxLoggedValue = 120;

// `text` on one line: control characters, DEL and backslashes as \xNN, cut after `max`
// bytes (at a character boundary) with the number of bytes left out.
std::string loggable(std::string_view text, std::size_t max = MaxLoggedValue);
// The value of a "database" key with everything after its second comma (the password)
// replaced by "*****".
std::string maskedDatabaseValue(const std::string& value);
// "PATH?key=value&..." from the decoded path and keys, each part loggable and every
// database password masked.
std::string loggedRequest(const std::string& path, const QueryParams& params);

} // namespace quorlen
