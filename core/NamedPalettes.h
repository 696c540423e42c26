// Palettes chosen by name: the built-in default key colours and the palette files shipped
// beside the program (viridis, cividis, bluered), or any palette file given by its path.
#pragma once

#include "core/DisplaySettings.h"

#include <string>
#include <vector>

namespace quorlen {

// The name of the built-in key colours.
inline constexpr const char* DefaultPaletteName = "default";

// "default", then the stems of the ".pal" files in `programDir`, sorted.
std::vector<std::string> paletteNames(const std::string& programDir);

// A palette argument names a file when it has a folder or the ".pal" extension; otherwise
// it is the name of a palette.
bool isPaletteFileName(const std::string& nameOrFile);

// Key colours of `p` from the named palette ("default" or a shipped file's stem) or from
// the palette file `nameOrFile` names. The table is rebuilt. Throws FileError (the palette
// is then unchanged) for an unknown name or a file that cannot be read.
void applyNamedPalette(Palette& p, const std::string& nameOrFile, const std::string& programDir);

} // namespace quorlen
