// Reading the portal's refusals out of a request's log.
#include "stations/RequestWarnings.h"

#include "core/Format.h"

#include <string_view>

namespace quorlen {

namespace {

// The database number at the start of `rest` when all of it is digits up to `end`.
bool numberThen(std::string_view rest, std::string_view end, std::string_view& number) {
    auto stop = rest.find(end);
    if (stop == std::string_view::npos || stop == 0) return false;
    number = rest.substr(0, stop);
    return parseInt(number).has_value();
}

} // namespace

std::vector<std::string> requestWarnings(const std::vector<std::string>& log, long stationsLoaded) {
    // The portal's own texts for a database it leaves out:
    // "Access to database N (name) refused" and "Database N is not served here".
    constexpr std::string_view Access = "Access to database ", Refused = ") refused",
                               Database = "Database ", NotServed = " is not served here";
    std::vector<std::string> out;
    for (const std::string& line : log) {
        std::string_view l = line, id;
        if (l.starts_with(Access) && l.ends_with(Refused) &&
            numberThen(l.substr(Access.size()), " (", id)) {
            std::string_view name =
                l.substr(Access.size() + id.size() + 2,
                         l.size() - Access.size() - id.size() - 2 - Refused.size());
            out.push_back("Database " + std::string(id) + " (" + std::string(name) +
                          ") refused access: check the user name and password of its account");
        } else if (l.starts_with(Database) && l.ends_with(NotServed) &&
                   numberThen(l.substr(Database.size()), NotServed, id) &&
                   Database.size() + id.size() + NotServed.size() == l.size()) {
            out.push_back("Database " + std::string(id) + " is not served by the data portal");
        }
    }
    if (stationsLoaded == 0) out.push_back("No station was loaded from the checked databases");
    return out;
}

} // namespace quorlen
