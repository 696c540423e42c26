// Facets in grid space for facet colour, 3D surfaces, columns and isolines: triangles over
// the cell centres (with half-cell aprons and corner points along coasts), the six faces of
// a column per cell, their painter's order, and the cut of a triangle with a plane.
#pragma once

#include "core/DisplaySettings.h"
#include "display/Projection3D.h"

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

namespace quorlen {

class FieldView;

struct Facet {
    std::array<std::uint32_t, 4> Angle{}; // vertex numbers; the first n are used
    std::uint8_t n = 3;
    bool Visible = false; // the first three vertices run counter-clockwise in the picture
    Colour Color = 1;     // colour of a column face
    double Key = 0;       // depth: larger is farther
};

// The facets of one work. Depth keys and visibility are taken with the projection in force
// when a facet is added.
class FacetSet {
  public:
    explicit FacetSet(const Projection3D& projection) : projection_(projection) {}

    // Empties the set and keeps its memory for the next work.
    void clear() {
        vertices_.clear();
        facets_.clear();
    }

    std::uint32_t addVertex(double x, double y, double z);
    void addFacet(std::initializer_list<std::uint32_t> vertices, Colour colour = 1);

    const Point3& vertex(std::uint32_t v) const { return vertices_[v]; }
    const Facet& facet(std::uint32_t f) const { return facets_[f]; }
    std::size_t size() const { return facets_.size(); }

    // Facet numbers from the farthest to the nearest; of equal keys the later added first.
    std::vector<std::uint32_t> drawingOrder() const;

  private:
    const Projection3D& projection_;
    std::vector<Point3> vertices_;
    std::vector<Facet> facets_;
};

// The surface of the page's field: two triangles per square of four valued cell centres,
// fans around corner points where cells are missing, and half-cell aprons along coasts.
void SetSurface(FieldView& v, FacetSet& s);
// One box per valued cell, from the page's zB up to the value, coloured by the value.
void SetColumns(FieldView& v, FacetSet& s);

// Draws every facet in drawing order, letting events run between facets. Once Stop is
// seen one more facet is drawn and the rest are dropped.
void forEachFacet(FieldView& v, const FacetSet& s, const std::function<void(const Facet&)>& draw);

// Points closer than 1e-5 in x, y and z count as the same point.
bool samePoint(const Point3& p, const Point3& q);

struct Segment {
    Point3 P, Q;
};
// The segment a triangle has in common with the plane a x + b y + c z + d = 0, if any.
std::optional<Segment> cutTriangle(const Point3& V1, const Point3& V2, const Point3& V3, double a,
                                   double b, double c, double d);

} // namespace quorlen
