// Named palettes: the default key colours and the palette files beside the program.
#include "core/NamedPalettes.h"

#include "core/FileError.h"
#include "core/Palette.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace quorlen {

namespace fs = std::filesystem;

// Collects the stem of each regular file in `programDir` whose extension is exactly ".pal". Errors
// end the scan quietly, so a missing or unreadable folder still yields the list {"default"}.
std::vector<std::string> paletteNames(const std::string& programDir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(programDir, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".pal" && it->is_regular_file(ec))
            names.push_back(it->path().stem().string());
    std::sort(names.begin(), names.end());
    // The built-in name goes in after the sort, so it always comes first whatever the file names
    // sort to.
    names.insert(names.begin(), DefaultPaletteName);
    return names;
}

// Examples: "viridis" is a palette name; "Viridis.PAL" is a file, because the extension is
// lower-cased before the test; "pals/viridis" is a file because it has a folder.
bool isPaletteFileName(const std::string& nameOrFile) {
    const fs::path given(nameOrFile);
    std::string ext = given.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return given.has_parent_path() || ext == ".pal";
}

void applyNamedPalette(Palette& p, const std::string& nameOrFile, const std::string& programDir) {
    // The palette is built in a copy and assigned to `p` only at the end, so any throw from the
    // reads leaves `p` as it was.
    Palette read = p;
    if (nameOrFile == DefaultPaletteName) {
        read.MyShortPalette = defaultKeyColours();
        buildColourTable(read);
    } else if (isPaletteFileName(nameOrFile)) {
        readPaletteFile(nameOrFile, read);
    } else {
        const fs::path file = fs::path(programDir) / (nameOrFile + ".pal");
        std::error_code ec;
        // An empty name would point at a bare ".pal" in the folder, so it is rejected outright.
        // The error lists every known name, "default" included.
        if (nameOrFile.empty() || !fs::is_regular_file(file, ec)) {
            std::string known;
            for (const std::string& n : paletteNames(programDir))
                known += (known.empty() ? "" : ", ") + n;
            throw FileError(file.string(), 0,
                            "no palette named \"" + nameOrFile + "\" (known: " + known + ")");
        }
        readPaletteFile(file.string(), read);
    }
    p = read;
}

} // namespace quorlen
