// Station text lines for tests: the names and types lines and data lines of HydroChem rows
// made from a few values.
#pragma once

#include "stations/Parameters.h"

#include <string>
#include <vector>

namespace quorlen::test {

inline std::string namesLine() {
    std::string s;
    for (auto c : HydroChemColumn)
        s += (s.empty() ? "" : ",") + std::string(c);
    return s;
}

inline std::string typesLine() {
    std::string s;
    for (auto c : HydroChemTypeWord)
        s += (s.empty() ? "\"" : ",\"") + std::string(c) + "\"";
    return s;
}

// A data line with temperature `temp` (flag 1) and every other value absent (0, flag 0).
inline std::string rowLine(int serverId, const std::string& id, double lat, double lon,
                           const std::string& obsDate, double depth, double temp = 10.5,
                           const std::string& ship = "\"Ship\"") {
    std::string s = std::to_string(serverId) + ",\"" + id + "\"," + std::to_string(lat) + "," +
                    std::to_string(lon) + ",\"" + obsDate + "\",\"" + obsDate.substr(11) + "\"," +
                    ship + "," + std::to_string(depth) + "," + std::to_string(temp) + ",1";
    for (int p = 1; p < nParams; ++p)
        s += ",0,0";
    return s;
}

} // namespace quorlen::test
