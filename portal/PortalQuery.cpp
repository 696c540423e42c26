// Checking the keys of a station request.
#include "portal/PortalQuery.h"

#include "core/Format.h"
#include "portal/RequestText.h"
#include "stations/Parameters.h"

#include <cmath>
#include <set>

namespace quorlen {

namespace {

// An absent key gives an empty range and a repeated key gives a range of two or more; both throw.
const std::string& single(const QueryParams& p, const std::string& key) {
    auto [b, e] = p.equal_range(key);
    if (b == e) throw BadQuery("missing " + key);
    if (std::next(b) != e) throw BadQuery(key + " is given more than once");
    return b->second;
}

// Rejects infinities and NaN as well as text that does not parse.
double real(const QueryParams& p, const std::string& key) {
    const std::string& v = single(p, key);
    auto r = parseReal(v);
    if (!r || !std::isfinite(*r)) throw BadQuery(key + " is not a number: " + v);
    return *r;
}

Date date(const QueryParams& p, const std::string& key) {
    const std::string& v = single(p, key);
    auto d = parseDate(v);
    if (!d) throw BadQuery(key + " is not a date yyyy-mm-dd: " + v);
    return *d;
}

// Takes text that is already fetched, since its keys are optional; 0 passes, and negative or
// non-finite values throw.
double nonNegative(const std::string& key, const std::string& text) {
    auto r = parseReal(text);
    if (!r || !std::isfinite(*r) || *r < 0)
        throw BadQuery(key + " needs numbers of 0 or more: " + text);
    return *r;
}

} // namespace

StationQuery parseStationQuery(const QueryParams& p) {
    StationQuery q;
    q.filter.LatBegin = real(p, "latBegin");
    q.filter.LatEnd = real(p, "latEnd");
    q.filter.LonBegin = real(p, "lonBegin");
    q.filter.LonEnd = real(p, "lonEnd");
    q.filter.DateBegin = date(p, "dateBegin");
    q.filter.DateEnd = date(p, "dateEnd");
    const std::string& window = single(p, "timeWindow");
    auto n = parseInt(window);
    // Both ends are inclusive: 366 passes and 367 throws.
    if (!n || *n < 0 || *n > 366)
        throw BadQuery("timeWindow is not a number of days 0..366: " + window);
    q.filter.timeWindow = int(*n);
    // A flag is on whenever its key is present, whatever its value or however often it repeats.
    q.verbose = p.count("verbose") > 0;
    q.printTypes = p.count("printTypes") > 0;
    q.noRestriction = p.count("noRestriction") > 0;
    q.excludeCoastal = p.count("excludeCoastal") > 0;
    // These keys are only checked, not kept: when present, each must occur once as a number of 0
    // or more.
    for (const char* key : {"connectTimeout", "readTimeout"})
        if (p.count(key)) nonNegative(key, single(p, key));
    if (p.count("removeDuplicates")) {
        const std::string& v = single(p, "removeDuplicates");
        // Split at the first comma: "10,5" means 10 minutes and 5 arcminutes.
        auto comma = v.find(',');
        if (comma == std::string::npos)
            throw BadQuery("removeDuplicates is written minutes,arcminutes: " + v);
        q.removeDuplicates = true;
        q.diffTimeMinutes = nonNegative("removeDuplicates", v.substr(0, comma));
        q.diffCoordinatesMinutes = nonNegative("removeDuplicates", v.substr(comma + 1));
    }
    // A later request for a number already seen is dropped, so the first one wins.
    std::set<int> seen;
    auto [b, e] = p.equal_range("database");
    for (auto it = b; it != e; ++it) {
        const std::string& v = it->second;
        auto c1 = v.find(',');
        auto id = parseInt(v.substr(0, c1));
        // Without a comma the whole value is the number. The error shows it masked in case a
        // password follows an encoded comma.
        if (!id || *id < 0 || *id > MaxServerId)
            throw BadQuery("database is not a database number: " +
                           maskedDatabaseValue(v.substr(0, c1)));
        DatabaseRequest d{int(*id), {}, {}};
        if (c1 != std::string::npos) {
            auto c2 = v.find(',', c1 + 1);
            // For "3,ann,pw": c1 is 1 and c2 is 5, so user is "ann" and password is "pw". With
            // only one comma there is a user but no password.
            d.user = v.substr(c1 + 1, c2 == std::string::npos ? std::string::npos : c2 - c1 - 1);
            if (c2 != std::string::npos) d.password = v.substr(c2 + 1);
        }
        if (seen.insert(d.id).second) q.databases.push_back(std::move(d));
    }
    return q;
}

} // namespace quorlen
