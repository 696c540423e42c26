// Request URLs of the data-portal protocol.
#include "stations/PortalRequest.h"

#include "core/Format.h"

#include <fmt/format.h>
#include <stdexcept>

namespace quorlen {

namespace {

// Letters, digits and "-._~" never need encoding; the comma is the protocol's own
// separator inside a database value and goes in as it is.
bool unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~' || c == ',';
}

std::string encodeAccountText(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (unreserved(c))
            out.push_back(char(c));
        else
            out += fmt::format("%{:02X}", unsigned(c));
    }
    return out;
}

// A positive number typed in a time-limit field, or nothing when it is 0 or less.
bool positiveLimit(const std::string& text, const char* what) {
    auto v = parseInt(text);
    if (!v)
        throw std::invalid_argument("'" + text + "' is not a valid integer value (" + what + ")");
    return *v > 0;
}

} // namespace

std::string formatRequestCoordinate(double v) {
    // The leading zero is dropped after formatting: "0.2500" loses its first character to give
    // ".2500", and "-0.5000" loses its second to give "-.5000". Values such as "-12.5000" stay as
    // they are.
    std::string s = fmtWD(v, 0, 4);
    if (s.rfind("0.", 0) == 0)
        s.erase(0, 1);
    else if (s.rfind("-0.", 0) == 0)
        s.erase(1, 1);
    return s;
}

std::string databaseListUrl(const std::string& dataPortal) {
    return dataPortal + "/getStations?listOfDatabases";
}

std::string stationRequestUrl(const std::string& dataPortal, const StationRequest& r) {
    std::string u = dataPortal + "/getStations";
    u += "?latBegin=" + formatRequestCoordinate(r.LatBegin);
    u += "&latEnd=" + formatRequestCoordinate(r.LatEnd);
    u += "&lonBegin=" + formatRequestCoordinate(r.LonBegin);
    u += "&lonEnd=" + formatRequestCoordinate(r.LonEnd);
    u += "&dateBegin=" + formatDate(r.DateBegin);
    u += "&dateEnd=" + formatDate(r.DateEnd);
    u += "&timeWindow=" + std::to_string(r.timeWindow);
    // These three keys carry no values and go into every station request.
    u += "&verbose&printTypes&noRestriction";
    if (!r.includeCoastalStations) u += "&excludeCoastal";
    if (r.setTimeout) {
        // Each limit is checked on its own. With setTimeout on, a connect text that parseInt
        // rejects throws before the read text is looked at. A valid 0 or negative value just
        // leaves its key out.
        if (positiveLimit(r.connectTimeout, "connect timeout"))
            u += "&connectTimeout=" + r.connectTimeout;
        if (positiveLimit(r.readTimeout, "read timeout")) u += "&readTimeout=" + r.readTimeout;
    }
    // Both duplicate criteria go into one value, joined by the protocol's comma.
    if (r.removeDuplicates) u += "&removeDuplicates=" + r.diffTime + "," + r.diffCoordinates;
    for (const auto& d : r.databases) {
        u += "&database=" + std::to_string(d.id);
        // A database without a user name is sent as its bare id. A password is added only after a
        // user name, so "id,,password" never occurs.
        if (d.username.empty()) continue;
        u += "," + encodeAccountText(d.username);
        if (!d.password.empty()) u += "," + encodeAccountText(d.password);
    }
    return u;
}

std::string shownUrl(const std::string& url) {
    std::string u = maskPasswords(url);
    // Masking comes before the cut, so the shown prefix carries only stars where passwords were.
    if (u.size() <= MaxShownUrl) return u;
    // For example, a 250-character masked URL becomes its first 200 characters followed by "...
    // (250 characters)".
    return u.substr(0, MaxShownUrl) + "... (" + std::to_string(u.size()) + " characters)";
}

std::string maskPasswords(const std::string& url) {
    std::string u = url;
    // user:password@host
    if (auto scheme = u.find("://"); scheme != std::string::npos) {
        auto hostStart = scheme + 3;
        auto hostEnd = u.find_first_of("/?#", hostStart);
        auto at = u.rfind('@', hostEnd == std::string::npos ? u.size() : hostEnd);
        if (at != std::string::npos && at > hostStart) {
            // The first colon after the scheme splits user from password. It must come before the
            // '@', so a host:port without user info is left alone.
            auto colon = u.find(':', hostStart);
            if (colon != std::string::npos && colon < at)
                u.replace(colon + 1, at - colon - 1, "*****");
        }
    }
    // database=id,user,password
    std::size_t pos = 0;
    while ((pos = u.find("database=", pos)) != std::string::npos) {
        // Only a key that follows '&' or '?' or starts the string counts, so "mydatabase=" is
        // passed over.
        if (pos > 0 && u[pos - 1] != '&' && u[pos - 1] != '?') {
            pos += 9;
            continue;
        }
        std::size_t end = u.find_first_of("&#", pos);
        if (end == std::string::npos) end = u.size();
        std::size_t c1 = u.find(',', pos);
        // For "database=7,ann,secret", c1 is the comma after 7 and c2 the comma after ann.
        // "secret", up to the next '&' or '#', becomes "*****". With fewer than two commas the
        // value stays.
        std::size_t c2 = c1 < end ? u.find(',', c1 + 1) : std::string::npos;
        if (c2 < end) {
            u.replace(c2 + 1, end - c2 - 1, "*****");
            // The replacement changed the string's length, so end is moved to just past the five
            // stars.
            end = c2 + 6;
        }
        pos = end;
    }
    return u;
}

} // namespace quorlen
