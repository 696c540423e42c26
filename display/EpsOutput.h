// The Encapsulated PostScript side of a drawing run: every primitive that draws on the
// off-screen picture also hands its shape here. Nothing is written while no output is open.
#pragma once

#include "core/DisplaySettings.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorlen {

class AtomicFile;

// What the page set-up of a run needs to place the picture on the paper.
struct EpsPageRequest {
    int field = 0;
    double xB = 0, yB = 0;
    double X1 = 0, X2 = 0, Y1 = 0, Y2 = 0; // projected extents of the picture
    double ratio = 1;
    bool case3D = false;
    bool palette = false; // a colour work is queued: the legend goes onto the page
    bool flip = false;    // the vertical axis runs downwards (depths from 0)
    double zLow = 0, zHigh = 0, zLength = 0;
    std::string footer;

    // The field's palette, for the legend (none: no legend).
    const Palette* fieldPalette = nullptr;
    // Picture length of one grid cell along the columns and the vector scale of currents,
    // for the velocity scale bar.
    double cellLength = 0, velocityScale = 0;
    // A section picture gets a depth axis and marks at its vertices (grid x, y).
    bool sectionAxis = false;
    std::vector<std::pair<double, double>> sectionVertices{};
};

class EpsOutput {
  public:
    EpsOutput();
    ~EpsOutput();
    EpsOutput(const EpsOutput&) = delete;
    EpsOutput& operator=(const EpsOutput&) = delete;

    // Starts a new file (which replaces the target only when closed) and writes the
    // prolog; the output is active until close(). The page parameters are read and the
    // scales of each page set-up written back into `parm`. Throws FileError when the file
    // cannot be created.
    void open(const std::string& fileName, TEpsParm& parm, std::string defaultHeader);
    bool active() const { return file_ != nullptr; }
    // The name last chosen for an output.
    const std::string& fileName() const { return fileName_; }

    // Page set-up at the start of a run: header, footer, legend or scale bar, axes, and the
    // mapping of picture coordinates onto the paper.
    void beginPage(const EpsPageRequest&);
    // Ends the output and puts the file in place; throws FileError when it cannot be
    // written (the target is then left as it was).
    void close();
    // Ends the output without a file (a run that failed).
    void abandon() noexcept;

    // Shapes in picture coordinates (X horizontal, Z vertical).
    void line(double X1, double Z1, double X2, double Z2, Colour);
    void polygon(const double* X, const double* Z, int n, Colour);
    // A black open line through n points (isolines).
    void polyline(const double* X, const double* Z, int n);
    // Line width in points, written in picture units of the current page.
    void setLineWidth(double points);
    // One line of PostScript as it stands, for works that write their own commands.
    void writeLine(std::string_view text);

    // A text between parentheses as PostScript reads it back: at most 127 characters, with
    // parentheses and backslashes escaped and other bytes outside printable ASCII written
    // as octal escapes, so that no text can end the string or the line early.
    static std::string quoted(std::string_view text);

  private:
    void writePrologue();
    void paletteLegend(const Palette& p, double x1, double y1, double x2, double y2);
    void velocityScaleBar(const EpsPageRequest& r, double x1, double x2, double y);
    void sectionAxis(const EpsPageRequest& r, double sx, double vy);
    void valueAxis(const EpsPageRequest& r, double y0, double vy);
    // "x y op" with x and y :15:5.
    void pointLine(double x, double y, std::string_view op);
    // "(text) x y op" with x and y :1:4.
    void textLine(const std::string& quotedText, double x, double y, std::string_view op);
    void put(); // writes line_ with the line end and empties it

    std::unique_ptr<AtomicFile> file_;
    TEpsParm* parm_ = nullptr;
    std::string fileName_, defaultHeader_;
    std::string line_; // the line being composed
};

} // namespace quorlen
