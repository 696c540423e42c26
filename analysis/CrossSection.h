// A vertical section of a field along the polyline of cross-section vertices: values at a
// real grid position and depth, the length and greatest depth of the section, and the
// section cut into columns of runs of equal colour, as the section picture shows them.
#pragma once

#include "analysis/AxisPage.h"
#include "core/DisplaySettings.h"
#include "core/Model.h"
#include "core/SectionFiles.h"

#include <functional>
#include <vector>

namespace quorlen {

inline constexpr double SectionNoValue = 2e35;

// Value of field f in layer k at a real grid position: bilinear between the four cells
// around it when all four have a value; else, for the depth field, the value of the
// nearest cell (-500 when that is land); else the nearest valued corner; else 2e35.
double bilinearValue(const Model& m, int f, double X, double Y, int k);

// One run of a column: the rectangle from (x1, y1) to (x2, y2) in section units (distance
// along the section, depth) filled with one colour.
struct SectionRun {
    double x1, y1, x2, y2;
    Colour colour;
};

class CrossSection {
  public:
    CrossSection(const Model& m, int field, const std::vector<CSVertex>& vertices);

    int field() const { return field_; }
    // Total length of the polyline in grid units.
    double length() const { return length_; }
    // The greatest bilinear depth along the polyline (0 when none).
    double maxDepth() const;
    // Distance from the first vertex to vertex v.
    double distanceOf(std::size_t v) const { return cumulative_[v]; }
    // Something to draw: two or more vertices apart from each other.
    bool drawable() const { return vertices_.size() >= 2 && length_ > 0; }

    // The field at grid position (X, Y) and depth z, between layer centres linearly.
    double Get3DValue(double X, double Y, double z) const;
    // The field at distance l along the section and depth z; 2e35 below the sea floor and
    // beyond the ends.
    double GetF(double l, double z) const;

    // Cuts every segment into columns `quality` pixels wide and every column into runs
    // `quality` pixels high, from the surface to two steps above the floor, and hands each
    // run of one colour to `sink`. Returns the number of cell lookups made.
    long long columns(const AxisPage& page, int quality, const Palette& palette,
                      const std::function<void(const SectionRun&)>& sink) const;

  private:
    const Model& m_;
    int field_;
    std::vector<CSVertex> vertices_;
    std::vector<double> cumulative_;
    double length_ = 0;
};

} // namespace quorlen
