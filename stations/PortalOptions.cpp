// Reading and writing the portal options in the settings.
#include "stations/PortalOptions.h"

#include "core/Format.h"

#include <climits>
#include <stdexcept>

namespace quorlen {

namespace {

// Accepts any integer that fits in int, zero and negatives included. Unlike limit, there is no
// default for an empty text: it goes to parseInt like any other.
int criterion(const Settings& s, const char* key) {
    std::string text = s.value(key);
    auto v = parseInt(text);
    if (!v || *v < INT_MIN || *v > INT_MAX)
        throw std::invalid_argument("'" + text + "' is not a valid integer value (" + key + ")");
    return int(*v);
}

// Only an empty text falls back to `absent`; otherwise the value must be 1 to INT_MAX.
long limit(const Settings& s, const char* key, long absent) {
    std::string text = s.value(key);
    if (text.empty()) return absent;
    auto v = parseInt(text);
    if (!v || *v <= 0 || *v > INT_MAX)
        throw std::invalid_argument("'" + text + "' is not a positive number of seconds (" + key +
                                    ")");
    return long(*v);
}

const char* boolText(bool b) {
    return b ? "true" : "false";
}

} // namespace

// Keys are read in this order, so when a criterion throws, checkRemoveDuplicates has already been
// replaced and the fields after it keep their earlier values.
void PortalOptions::load(const Settings& s) {
    checkRemoveDuplicates = s.boolValue("checkRemoveDuplicates");
    diffCoordinates = criterion(s, "diffCoordinates");
    diffTime = criterion(s, "diffTime");
    dataPortal = s.value("dataPortal");
    useProxy = s.boolValue("useProxy");
    proxyAddress = s.value("proxyAddress");
    proxyPort = s.value("proxyPort");
    setTimeout = s.boolValue("setTimeout");
    connectTimeout = s.value("connectTimeout");
    readTimeout = s.value("readTimeout");
    requestTimeLimit = limit(s, "requestTimeLimit", DefaultRequestTimeLimitSeconds);
    lowSpeedTime = limit(s, "lowSpeedTime", DefaultLowSpeedSeconds);
}

// requestTimeLimit and lowSpeedTime are not written here.
void PortalOptions::store(Settings& s) const {
    s.setValue("checkRemoveDuplicates", boolText(checkRemoveDuplicates));
    s.setValue("diffCoordinates", std::to_string(diffCoordinates));
    s.setValue("diffTime", std::to_string(diffTime));
    s.setValue("dataPortal", dataPortal);
    s.setValue("useProxy", boolText(useProxy));
    s.setValue("proxyAddress", proxyAddress);
    s.setValue("proxyPort", proxyPort);
    s.setValue("setTimeout", boolText(setTimeout));
    s.setValue("connectTimeout", connectTimeout);
    s.setValue("readTimeout", readTimeout);
}

} // namespace quorlen
