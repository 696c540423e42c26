// The 3D view projection: matrix building and point projection.
#include "display/Projection3D.h"

#include <cmath>
#include <numbers>

namespace quorlen {

Projection3D::Projection3D() : m_(identity()), a_(identity()) {}

Projection3D::Matrix Projection3D::identity() {
    Matrix m{};
    for (int i = 0; i < 4; ++i)
        m[std::size_t(i)][std::size_t(i)] = 1;
    return m;
}

Projection3D::Matrix Projection3D::scale(double sx, double sy, double sz, double w) {
    Matrix m = identity();
    m[0][0] = sx;
    m[1][1] = sy;
    m[2][2] = sz;
    m[3][3] = w;
    return m;
}

Projection3D::Matrix Projection3D::turn(double degrees, char axis) {
    Matrix m = identity();
    double c, s;
    // Quarter turns are exact, so that flat views put cell edges exactly on pixel
    // boundaries and no 6e-17 of the value leaks into the picture.
    double q = degrees / 90;
    // For whole multiples of 90 degrees, the sine and cosine come from a table. For example, 90
    // gives q = 1, so c = 0 and s = 1; -90 gives index (-1 % 4 + 4) % 4 = 3, so s = -1. The 1e9
    // bound keeps the cast in range.
    if (q == std::trunc(q) && std::fabs(q) < 1e9) {
        static constexpr double cq[4] = {1, 0, -1, 0}, sq[4] = {0, 1, 0, -1};
        auto k = std::size_t(((long long)q % 4 + 4) % 4);
        c = cq[k];
        s = sq[k];
    } else {
        double a = degrees * std::numbers::pi / 180;
        c = std::cos(a);
        s = std::sin(a);
    }
    switch (axis) {
    case 'X':
    case 'x':
        m[1][1] = c;
        m[1][2] = s;
        m[2][1] = -s;
        m[2][2] = c;
        break;
    case 'Y':
    case 'y':
        m[0][0] = c;
        m[0][2] = -s;
        m[2][0] = s;
        m[2][2] = c;
        break;
    case 'Z':
    case 'z':
        m[0][0] = c;
        m[0][1] = s;
        m[1][0] = -s;
        m[1][1] = c;
        break;
    default:
        break; // an unknown axis skips the turn
    }
    return m;
}

Projection3D::Matrix Projection3D::shift(double tx, double ty, double tz) {
    Matrix m = identity();
    // The translation sits in row 3, so points are row vectors multiplied on the left of the
    // matrix.
    m[3][0] = tx;
    m[3][1] = ty;
    m[3][2] = tz;
    return m;
}

Projection3D::Matrix Projection3D::perspective(double d) {
    Matrix m = identity();
    // A distance of at most 1e-5 leaves no perspective. Otherwise 1/d makes w grow with y, so
    // points farther along y shrink after the divide.
    if (d > 1e-5) m[1][3] = 1 / d;
    return m;
}

// The new step t multiplies on the right, so for row vectors it applies after the steps composed
// before it. a_ no longer matches m_, so affine_ is cleared.
void Projection3D::compose(const Matrix& t) {
    affine_ = false;
    Matrix r{};
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = 0; j < 4; ++j) {
            double s = 0;
            for (std::size_t k = 0; k < 4; ++k)
                s += m_[i][k] * t[k][j];
            r[i][j] = s;
        }
    m_ = r;
}

void Projection3D::build(const ProjParams& p) {
    m_ = identity();
    compose(scale(p.AxisScaleX, p.AxisScaleY, p.AxisScaleZ, 1 / p.CommonScale));
    compose(turn(p.Turn1, p.Axis1));
    compose(turn(p.Turn2, p.Axis2));
    compose(turn(p.Turn3, p.Axis3));
    compose(shift(p.x0, p.y0, p.z0));
    compose(perspective(p.Perspective));
    affine_ = false;
    // The view point (x0, y0, z0) is projected through the matrix built so far. The last shift
    // then moves it to (CentreX, CentreY) in screen x and z.
    Point3 c = project(p.x0, p.y0, p.z0);
    compose(shift(p.CentreX - c.x, 0, p.CentreY - c.z));
    // The projection counts as affine when column 3 has no terms. a_ then holds m_ divided by
    // m_[3][3], which folds in the 1/CommonScale weight.
    affine_ = m_[0][3] == 0 && m_[1][3] == 0 && m_[2][3] == 0 && m_[3][3] != 0;
    if (affine_)
        for (std::size_t i = 0; i < 4; ++i)
            for (std::size_t j = 0; j < 4; ++j)
                a_[i][j] = m_[i][j] / m_[3][3];
}

} // namespace quorlen
