// Palettes: per-field value range, colour step, fourteen key colours interpolated into a
// 256-entry colour table, two-colour mode; the palette file; and the reset of all display
// settings that every region load performs.
#pragma once

#include "core/DisplaySettings.h"
#include "core/Model.h"

#include <cmath>
#include <string>
#include <utility>

namespace quorlen {

std::array<KeyColour, 14> defaultKeyColours();
double defaultStep(int field);
std::pair<double, double> defaultRange(int field);

void buildColourTable(Palette& p);
// The colour a value is drawn with.
Colour colourOf(const Palette& p, double x);
// A value moved to the middle of its colour band of width s; 0 falls in the band below 0.
inline double bandMiddle(double v, double s) {
    if (!(s > 0)) return v; // no bands without a positive step
    return v > 0 ? (std::trunc(v / s) + 0.5) * s : (std::trunc(v / s) - 0.5) * s;
}

// Exchanges key colours k and 15 - k and rebuilds the table.
void reversePalette(Palette& p);

// Ranges and two-colour bounds of all nine fields from the values in the model.
void SetMinMaxPalette(const Model& m, DisplaySettings& d);

// Palette file: 14 lines of red, green, blue. Reading throws FileError on a bad value, with
// the key colours read so far changed and the table not rebuilt.
void readPaletteFile(const std::string& path, Palette& p);
void savePaletteFile(const std::string& path, const Palette& p);

// Display settings back to their defaults, in order: ranges, key colours and tables,
// steps, isoline and vector groups, projection settings and vertical scales, PostScript page.
void resetDisplaySettings(const Model& m, DisplaySettings& d);

} // namespace quorlen
