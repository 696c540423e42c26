// The portal's reading of a station request: query keys as the HTTP server decodes them,
// checked, and the request as it is logged.
#include "fuzz/FuzzSupport.h"
#include "portal/PortalQuery.h"
#include "portal/RequestText.h"

#include <exception>
#include <httplib.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorlen;
    QueryParams params;
    httplib::detail::parse_query_text(std::string(fuzz::bytes(data, size)), params);
    try {
        parseStationQuery(params);
    } catch (const BadQuery& e) {
        (void)loggable(e.what());
    }
    std::string logged = loggedRequest("/getStations", params);
    // No control character may reach a log line.
    for (char c : logged)
        if (static_cast<unsigned char>(c) < 0x20) __builtin_trap();
    return 0;
}
