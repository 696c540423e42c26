// Colours of station databases: 24-bit values with red in the low byte, their six-digit
// hexadecimal text (red first), and the conversion of colour texts sent by a data portal.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorlen {

using TColor = int;

inline constexpr TColor rgbColor(int r, int g, int b) {
    return r | (g << 8) | (b << 16);
}

// Stations of a database that the list of databases does not hold are drawn in this mid
// grey: black would make them look like the selected station.
inline constexpr TColor UnknownDatabaseColor = rgbColor(128, 128, 128);

// "RRGGBB", upper-case.
std::string TColorToHex(TColor c);
// Characters 1-2, 3-4 and 5-6 as red, green and blue; black when they are not hexadecimal.
TColor HexToTColor(std::string_view hex);
// One of the 140 named colours, by exact lower-case name.
std::optional<TColor> namedColor(std::string_view lowerCaseName);
// A portal's colour text: an optional "#" and three hexadecimal pairs, else a colour name
// (compared in lower case), else black.
TColor portalColor(std::string_view text);

} // namespace quorlen
