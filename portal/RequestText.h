// How a request appears in the portal's log and error answers: from the decoded keys and
// values, with passwords masked, control characters escaped and long values cut, so that no
// encoding of a request can put a password or a line of its own into the log.
#pragma once

#include "portal/PortalQuery.h"

#include <string>
#include <string_view>
#include <vector>

namespace quorlen {

inline constexpr std::size_t MaxLoggedValue = 120;

// `text` on one line with its secrets masked (maskedSecrets): control characters, DEL and
// backslashes as \xNN, cut after `max` bytes (at a character boundary) with the number of
// bytes left out.
std::string loggable(std::string_view text, std::size_t max = MaxLoggedValue);
// `text` with everything after a password it may carry replaced by "*****": after the
// second comma of a "database=" value and after "password=", wherever they stand in the
// text, in any case of the key and however often percent-encoded (a misplaced separator
// can leave a whole "database=N,user,password" inside another key's value).
std::string maskedSecrets(std::string_view text);
// The value of a "database" key with everything after its second comma (the password)
// replaced by "*****"; a comma may be percent-encoded.
std::string maskedDatabaseValue(std::string_view value);
// A user name as read from a database value: a percent-encoded comma in it means the
// client's password may follow, so nothing after one is shown.
std::string maskedUser(std::string_view user);
// "PATH?key=value&..." from the decoded path and keys, each part loggable and every
// database password masked.
std::string loggedRequest(const std::string& path, const QueryParams& params);

// The passwords one request carries, found in its target as it was sent, in every form they
// may take in the keys and values the HTTP library decoded from it: that library may split
// a malformed query so that a password stands alone in another key's value.
class RequestSecrets {
  public:
    RequestSecrets() = default;
    explicit RequestSecrets(std::string_view target);
    // loggable() of `text` with each of them replaced by "*****".
    std::string loggable(std::string_view text, std::size_t max = MaxLoggedValue) const;
    // loggedRequest() with each of them replaced by "*****".
    std::string request(const std::string& path, const QueryParams& params) const;

  private:
    std::string masked(std::string_view text) const;
    std::vector<std::string> forms_; // longest first
};

} // namespace quorlen
