// The picture of the cross-section window without its widget: the section of a field along
// the workspace's vertices drawn into an off-screen picture (columns of colour runs,
// vertex labels, depth axis, palette legend), optionally written as PostScript, with the
// readout of the pointer and the saving of the picture. The window owns one; scripts and
// batch drawing drive one headless.
#pragma once

#include "analysis/AxisPage.h"
#include "core/Workspace.h"
#include "display/EpsOutput.h"
#include "display/RasterImage.h"

#include <string>
#include <utility>

namespace quorlen {

class SectionView {
  public:
    explicit SectionView(Workspace& ws);
    SectionView(const SectionView&) = delete;
    SectionView& operator=(const SectionView&) = delete;

    Workspace& ws;
    int iCSField = fTemperature;
    bool Blank = true; // no complete picture
    RasterImage Map;
    AxisPage MapPage;
    EpsOutput eps;
    std::string title; // the window title: the field's caption without the layer

    // Draws the section of iCSField along the workspace's vertices into a new picture of
    // width x height pixels, with the legend. Fewer than two distinct vertices, or a
    // section without depth, give a white picture (sectionDrawn() false).
    void CS_Draw(int width, int height);
    bool sectionDrawn() const { return drawn_; }
    // Why the last picture shows no section (when sectionDrawn() is false).
    std::string emptyReason() const;
    // Length and greatest depth of the last drawn section; cell lookups it made.
    double length() const { return length_; }
    double maxDepth() const { return Dmax_; }
    long long lookups() const { return lookups_; }

    // Status bar panels 1 and 2 for the pointer at pixel (i, j): "h=" depth and "f=" value;
    // both empty off the section, the value empty below the floor.
    std::pair<std::string, std::string> readout(int i, int j) const;

    // The picture with the fields' time stamp, as PNG, JPEG or BMP by extension.
    void SaveBitmap(const std::string& FileName);
    // The section drawn again into width x height pixels while a PostScript output is open.
    void SaveAsPostscript(const std::string& FileName, int width, int height);

  private:
    void DrawCSDistribution(int paletteWidth);
    void MapFillRect(double x1, double y1, double x2, double y2, Colour c);
    void drawLabelsAndAxes();

    bool drawn_ = false;
    double length_ = 0, Dmax_ = 0;
    long long lookups_ = 0;
};

// Draws the section of the current field into width x height pixels and saves it: as
// Encapsulated PostScript when the name ends in ".eps", otherwise as an image. Throws
// FileError, also when there is no section to draw (saying why).
void saveSection(SectionView& s, int width, int height, const std::string& FileName);

// The font of the section and profile labels.
QFont graphFont();

} // namespace quorlen
