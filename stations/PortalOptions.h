// The data portal's connection options and the duplicate-removal criteria, as kept in the
// settings file: ten keys read when the station window is created and written by the
// accounts dialog's "Save as default".
#pragma once

#include "core/Settings.h"

#include <string>

namespace quorlen {

// Every request ends after this long, however steadily its answer trickles in.
inline constexpr long DefaultRequestTimeLimitSeconds = 600;
// A request that gets (next to) nothing for this long fails.
inline constexpr long DefaultLowSpeedSeconds = 60;

struct PortalOptions {
    std::string dataPortal = DefaultDataPortal;
    bool checkRemoveDuplicates = true;
    int diffCoordinates = 1; // minutes of arc
    int diffTime = 1;        // minutes
    bool useProxy = false;
    std::string proxyAddress;
    std::string proxyPort = "81";
    bool setTimeout = true;
    std::string connectTimeout = "30"; // seconds, as typed
    std::string readTimeout = "300";
    // Not in the dialog: kept only in the settings file, and never written by the program.
    long requestTimeLimit = DefaultRequestTimeLimitSeconds;
    long lowSpeedTime = DefaultLowSpeedSeconds;

    // Every key replaces the field, except that the two limits keep their defaults when
    // absent; a criterion that is not an integer, or a limit that is not a positive one,
    // throws std::invalid_argument naming the key.
    void load(const Settings& s);
    // Sets the ten keys in the order of the dialog (the file is not written).
    void store(Settings& s) const;
};

} // namespace quorlen
