// The projection from grid space (column, row, value) to picture coordinates: a 4x4 matrix
// in row-vector convention built from the user's turns and scales.
#pragma once

#include "core/DisplaySettings.h"

#include <array>

namespace quorlen {

// A point in grid space (x column, y row, z value) or in picture space (X horizontal,
// Y depth along the line of sight, Z vertical).
struct Point3 {
    double x = 0, y = 0, z = 0;
};

class Projection3D {
  public:
    using Matrix = std::array<std::array<double, 4>, 4>;

    Projection3D(); // identity

    // ProjMatrix from a parameter record: scales, three turns, shift to the box centre,
    // perspective, and the shift that puts the box centre on (CentreX, CentreY).
    void build(const ProjParams& p);

    Point3 project(double x, double y, double z) const;
    Point3 project(const Point3& p) const { return project(p.x, p.y, p.z); }
    // Depth of a vertex for the painter's order: the projected depth without the shift.
    double depth(const Point3& p) const { return p.x * m_[0][1] + p.y * m_[1][1] + p.z * m_[2][1]; }
    const Matrix& matrix() const { return m_; }

    // Elementary transformations, each starting from the identity.
    static Matrix identity();
    static Matrix scale(double sx, double sy, double sz, double w);
    static Matrix turn(double degrees, char axis);
    static Matrix shift(double tx, double ty, double tz);
    static Matrix perspective(double d);

  private:
    void compose(const Matrix& t); // m := m x t
    Matrix m_;
};

} // namespace quorlen
