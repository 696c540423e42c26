// The two requests Quorlen sends to a data portal: the URLs with their query keys in order
// and the formatting of every value; and the masking of passwords in URLs shown to people.
#pragma once

#include "stations/StationDate.h"

#include <string>
#include <vector>

namespace quorlen {

inline constexpr const char* PortalUserAgent = "Mozilla/7.0 (Windows; Quorlen actually)";

// One checked remote database of a station request with the user's account on it.
struct RequestedDatabase {
    int id = 0;
    std::string username, password;
};

struct StationRequest {
    double LatBegin = 0, LatEnd = 0, LonBegin = 0, LonEnd = 0;
    Date DateBegin, DateEnd;
    int timeWindow = 0; // seasonal window, days
    bool includeCoastalStations = true;
    // Time limits passed to the portal, as typed ("Set timeout").
    bool setTimeout = false;
    std::string connectTimeout, readTimeout;
    // Criteria passed to the portal's own duplicate removal, as typed ("Remove duplicates").
    bool removeDuplicates = false;
    std::string diffTime, diffCoordinates;
    std::vector<RequestedDatabase> databases;
};

// Coordinates in requests: optional minus, no leading zero before the point, four decimals
// (0.25 -> ".2500", -12.5 -> "-12.5000").
std::string formatRequestCoordinate(double v);

// <dataPortal>/getStations?listOfDatabases
std::string databaseListUrl(const std::string& dataPortal);
// <dataPortal>/getStations?latBegin=...&database=... With "Set timeout" on, a time limit
// text that is not an integer throws std::invalid_argument before anything is sent. User
// names and passwords are percent-encoded where a character would change the URL's
// meaning ("&", "#", "+", blanks, ...); other values go in as they are.
std::string stationRequestUrl(const std::string& dataPortal, const StationRequest& r);

// The URL with every password replaced by "*****": the third part of each database value
// and the password of a user-info part. For logs and messages.
std::string maskPasswords(const std::string& url);

// The URL as messages show it: passwords masked, and cut after MaxShownUrl characters (a
// request can carry a megabyte of user name).
inline constexpr std::size_t MaxShownUrl = 200;
std::string shownUrl(const std::string& url);

} // namespace quorlen
