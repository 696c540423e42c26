// The data portal's connection options and the duplicate-removal criteria, as kept in the
// settings file: ten keys read when the station window is created and written by the
// accounts dialog's "Save as default".
#pragma once

#include "core/Settings.h"

#include <string>

namespace quorlen {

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

    // Every key replaces the field; a criterion that is not an integer throws
    // std::invalid_argument naming the key.
    void load(const Settings& s);
    // Sets the ten keys in the order of the dialog (the file is not written).
    void store(Settings& s) const;
};

} // namespace quorlen
