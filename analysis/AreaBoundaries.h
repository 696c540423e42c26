// The rules of the "Area boundaries" dialog: the drawing's area shown as latitudes and
// longitudes in degrees and minutes (DDMM), the checks of typed values, their conversion to
// the grid rectangle and value range the next drawing requests, and the boundaries files.
#pragma once

#include "core/BoundaryFile.h"
#include "core/Workspace.h"

#include <optional>
#include <string>

namespace quorlen {

// The part of a drawing's page the dialog reads and writes: grid rectangle and value range
// (zB > zE: the drawing computes the range itself).
struct AreaBounds {
    double xB = 1, xE = 1, yB = 1, yE = 1;
    double zB = 99, zE = -99;
};

inline constexpr const char* DiscordantValuesMessage = "Discordant values";

// The dialog's fields: the four coordinates as shown (degrees, whole minutes and hemisphere,
// "53°50'N", "09°30'W"), the value range as typed, and "Calculating vertical range".
struct AreaBoundaryTexts {
    std::string LonBegin, LonEnd, LatBegin, LatEnd, Min, Max;
    bool autoMinMax = true;
};

// The fields for a page: corners as shown, range in general format with 4 digits.
AreaBoundaryTexts areaBoundaryTexts(const Workspace& ws, const AreaBounds& page);

// A coordinate field is acceptable when it is an angle (as shown, or a signed DDMM number)
// whose minutes are below 60.
bool coordinateTextValid(const std::string& text);
// A range field is acceptable when it is a number.
bool rangeTextValid(const std::string& text);

// OK: the typed area as a grid rectangle clamped to the region, and the range (99 / -99 when
// computed automatically). Nothing when the rectangle is empty or inverted, a manual range
// is not increasing, or a field is not a valid number ("Discordant values").
std::optional<AreaBounds> requestedArea(const Workspace& ws, const AreaBoundaryTexts& t);

// "Read" and "Save" of a boundaries file, whose lines hold signed DDMM numbers (5350, -0930);
// reading checks the box when the file's lower end lies above its upper end.
AreaBoundaryTexts readAreaBoundaries(const std::string& path);
void saveAreaBoundaries(const std::string& path, const AreaBoundaryTexts& t);

} // namespace quorlen
