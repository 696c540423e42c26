// What a request run without a person must not pass over in silence: the databases the
// portal refused or does not serve (read from the log lines of its answer), and a request
// that loaded no station at all.
#pragma once

#include <string>
#include <vector>

namespace quorlen {

// One warning per refused or unserved database in `log` (the request's log lines), in
// their order, and one more when `stationsLoaded` is 0.
std::vector<std::string> requestWarnings(const std::vector<std::string>& log, long stationsLoaded);

} // namespace quorlen
