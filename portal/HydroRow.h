// One HydroChem row as a back end hands it to the answer writer: views into the back end's
// own buffers, valid until its cursor moves on. Absent text is empty and absent numbers are
// 0, as SQLite reads a null.
#pragma once

#include "stations/Parameters.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace quorlen {

struct HydroRow {
    std::string_view id, ObsDate, ObsTime, Ship;
    double Latitude = 0, Longitude = 0, ObsDep = 0;
    std::array<double, nParams> value{};
    std::array<std::int64_t, nParams> flag{};
};

} // namespace quorlen
