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

    Point3 project(double x, double y, double z) const {
        if (affine_) { // without perspective the final division is the same for all points
            const Matrix& a = a_;
            return {x * a[0][0] + y * a[1][0] + z * a[2][0] + a[3][0],
                    x * a[0][1] + y * a[1][1] + z * a[2][1] + a[3][1],
                    x * a[0][2] + y * a[1][2] + z * a[2][2] + a[3][2]};
        }
        const Matrix& m = m_;
        double w = x * m[0][3] + y * m[1][3] + z * m[2][3] + m[3][3];
        return {(x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0]) / w,
                (x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1]) / w,
                (x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2]) / w};
    }
    Point3 project(const Point3& p) const { return project(p.x, p.y, p.z); }
    // Depth of a vertex for the painter's order: the projected depth without the shift.
    double depth(const Point3& p) const { return p.x * m_[0][1] + p.y * m_[1][1] + p.z * m_[2][1]; }
    const Matrix& matrix() const { return m_; }
    // The picture's horizontal coordinate depends on x alone and its vertical one on y
    // alone (flat views): X = x * a[0][0] + a[3][0], Z = y * a[1][2] + a[3][2].
    bool separable() const {
        return affine_ && a_[1][0] == 0 && a_[2][0] == 0 && a_[0][2] == 0 && a_[2][2] == 0;
    }
    const Matrix& affineMatrix() const { return a_; }

    // Elementary transformations, each starting from the identity.
    static Matrix identity();
    static Matrix scale(double sx, double sy, double sz, double w);
    static Matrix turn(double degrees, char axis);
    static Matrix shift(double tx, double ty, double tz);
    static Matrix perspective(double d);

  private:
    void compose(const Matrix& t); // m := m x t
    Matrix m_;
    bool affine_ = true;
    Matrix a_; // m_ divided by its constant w when affine_
};

} // namespace quorlen
