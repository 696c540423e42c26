// Reading back what the PostScript writer wrote: the paths of the drawing (points, colour,
// stroked or filled) and a Ghostscript render of the file.
#pragma once

#include <QImage>
#include <string>
#include <vector>

namespace quorlen::test {

struct EpsPath {
    std::vector<std::pair<double, double>> points; // picture coordinates
    double r = 0, g = 0, b = 0;                    // the colour in force
    bool filled = false;                           // "fill" rather than "stroke"
};

// The lines of a file without their CR LF ends; fails the test on a bare LF.
std::vector<std::string> epsLines(const std::string& path);
// The paths drawn after the page mapping (the third line ending in " translate").
std::vector<EpsPath> epsPaths(const std::string& path);

// Renders the file with Ghostscript at 72 dpi into a PNG of its bounding box. Fails the
// test when Ghostscript reports an error; returns a null image then.
QImage renderEps(const std::string& epsPath);

} // namespace quorlen::test
