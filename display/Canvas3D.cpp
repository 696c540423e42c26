// Drawing primitives in grid space.
#include "display/Canvas3D.h"

#include <algorithm>

namespace quorlen {

// The raster gets the rounded pixels of the projected x and z, while the EPS output gets the
// unrounded projected x and z.
void Canvas3D::Gr3DDraw(double x1, double y1, double z1, double x2, double y2, double z2,
                        Colour c) {
    Point3 a = projection_.project(x1, y1, z1), b = projection_.project(x2, y2, z2);
    QPoint pa = pixel(a), pb = pixel(b);
    image_.line(pa.x(), pa.y(), pb.x(), pb.y(), c);
    if (eps_.active()) eps_.line(a.x, a.z, b.x, b.z, c);
}

void Canvas3D::Gr3DPaintRgn(const Point3* pts, int n, Colour c) {
    // The clamp keeps the fixed arrays in bounds. With n = 3, px[3] and px[4] repeat px[2], so the
    // raster always receives five points, while the EPS output receives only the n real ones.
    n = std::clamp(n, 1, 5);
    QPoint px[5];
    double X[5], Z[5];
    for (int k = 0; k < n; ++k) {
        Point3 p = projection_.project(pts[k]);
        px[k] = pixel(p);
        X[k] = p.x;
        Z[k] = p.z;
    }
    for (int k = n; k < 5; ++k)
        px[k] = px[n - 1];
    image_.polygon(px, 5, c);
    if (eps_.active()) eps_.polygon(X, Z, n, c);
}

void Canvas3D::Gr3DFillRectangle(double x1, double y1, double x2, double y2, double z, Colour c) {
    double xl = std::min(x1, x2), xh = std::max(x1, x2);
    double yl = std::min(y1, y2), yh = std::max(y1, y2);
    if (projection_.separable()) {
        // Flat views fill one cell per call, millions of times: two columns and two rows
        // are projected instead of four corners, with the same numbers as project().
        const auto& a = projection_.affineMatrix();
        const ColumnMemo& m = columns(xl, xh, a);
        // On this path Z depends on y alone, and the z argument is not used.
        const double Zl = yl * a[1][2] + a[3][2], Zh = yh * a[1][2] + a[3][2];
        // Pixel rows come from the two projected Z values, and pixel columns come from the memo.
        image_.fillBox(m.il, page_.jPixel(Zl), m.ih, page_.jPixel(Zh), c);
        if (eps_.active()) {
            const double X[4] = {m.Xl, m.Xh, m.Xh, m.Xl}, Z[4] = {Zl, Zl, Zh, Zh};
            eps_.polygon(X, Z, 4, c);
        }
        return;
    }
    const Point3 pts[4] = {{xl, yl, z}, {xh, yl, z}, {xh, yh, z}, {xl, yh, z}};
    Gr3DPaintRgn(pts, 4, c);
}

// Each input to Xl, Xh, il and ih is compared exactly, and any change recomputes all four. The
// returned reference is to memo_, so it is replaced by the next call. Cells running down one
// column share xl and xh, so only their two rows are projected.
const Canvas3D::ColumnMemo& Canvas3D::columns(double xl, double xh, const Projection3D::Matrix& a) {
    ColumnMemo& m = memo_;
    const bool same = m.xl == xl && m.xh == xh && m.scale == page_.Scale && m.xB == page_.xB &&
                      m.shift == page_.iPixelShift && m.a00 == a[0][0] && m.a30 == a[3][0];
    if (!same) {
        m.xl = xl;
        m.xh = xh;
        m.scale = page_.Scale;
        m.xB = page_.xB;
        m.shift = page_.iPixelShift;
        m.a00 = a[0][0];
        m.a30 = a[3][0];
        m.Xl = xl * a[0][0] + a[3][0];
        m.Xh = xh * a[0][0] + a[3][0];
        m.il = page_.iPixel(m.Xl);
        m.ih = page_.iPixel(m.Xh);
    }
    return m;
}

} // namespace quorlen
