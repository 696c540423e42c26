// The Encapsulated PostScript side of a drawing run: every primitive that draws on the
// off-screen picture also hands its shape here. Nothing is written while no output is open.
#pragma once

#include "core/DisplaySettings.h"

#include <string>

namespace quorlen {

// What the page set-up of a run needs to place the picture on the paper.
struct EpsPageRequest {
    int field = 0;
    double xB = 0, yB = 0;
    double X1 = 0, X2 = 0, Y1 = 0, Y2 = 0; // projected extents of the picture
    double ratio = 1;
    bool case3D = false;
    bool palette = false; // a colour work is queued: the legend goes onto the page
    double zLow = 0, zHigh = 0, zLength = 0;
    std::string footer;
};

class EpsOutput {
  public:
    bool active() const { return active_; }

    // Page set-up at the start of a run; the end of the run closes the output.
    void beginPage(const EpsPageRequest&) {}
    void close() { active_ = false; }

    // Shapes in picture coordinates (X horizontal, Z vertical).
    void line(double /*X1*/, double /*Z1*/, double /*X2*/, double /*Z2*/, Colour) {}
    void polygon(const double* /*X*/, const double* /*Z*/, int /*n*/, Colour) {}
    void setLineWidth(double /*points*/) {}

  private:
    bool active_ = false;
};

} // namespace quorlen
