// Boundaries files (".bnd"): an area and a value range as the six texts of the fields that
// show them — longitude begin and end, latitude begin and end (DDMM), then the lower and
// upper end of the value range (a lower end above the upper one means "computed").
// The drawing's area dialog and the station map share this one reader and writer.
#pragma once

#include <array>
#include <string>

namespace quorlen {

using BoundaryTexts = std::array<std::string, 6>;

// Reads the first `needed` lines (4 for the station map, 6 for the area dialog), each
// trimmed of blanks; lines past `needed` are kept when present and left empty otherwise.
// A file with fewer lines, a needed line that is not a number, a corner line whose minutes
// are 60 or more, or a file larger than MaxSmallFileBytes throws FileError naming the line.
BoundaryTexts readBoundaryFile(const std::string& path, int needed = 6);
// Writes the six texts, one per line (CR LF), through a temporary file.
void writeBoundaryFile(const std::string& path, const BoundaryTexts& texts);

} // namespace quorlen
