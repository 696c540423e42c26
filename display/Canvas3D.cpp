// Drawing primitives in grid space.
#include "display/Canvas3D.h"

#include <algorithm>

namespace quorlen {

void Canvas3D::Gr3DDraw(double x1, double y1, double z1, double x2, double y2, double z2,
                        Colour c) {
    Point3 a = projection_.project(x1, y1, z1), b = projection_.project(x2, y2, z2);
    QPoint pa = pixel(a), pb = pixel(b);
    image_.line(pa.x(), pa.y(), pb.x(), pb.y(), c);
    if (eps_.active()) eps_.line(a.x, a.z, b.x, b.z, c);
}

void Canvas3D::Gr3DPaintRgn(const Point3* pts, int n, Colour c) {
    n = std::clamp(n, 1, 5);
    QPoint px[5];
    double X[5], Z[5];
    for (int k = 0; k < 5; ++k) {
        Point3 p = projection_.project(pts[std::min(k, n - 1)]);
        px[k] = pixel(p);
        X[k] = p.x;
        Z[k] = p.z;
    }
    image_.polygon(px, 5, c);
    if (eps_.active()) eps_.polygon(X, Z, n, c);
}

void Canvas3D::Gr3DFillRectangle(double x1, double y1, double x2, double y2, double z, Colour c) {
    double xl = std::min(x1, x2), xh = std::max(x1, x2);
    double yl = std::min(y1, y2), yh = std::max(y1, y2);
    const Point3 pts[4] = {{xl, yl, z}, {xh, yl, z}, {xh, yh, z}, {xl, yh, z}};
    Gr3DPaintRgn(pts, 4, c);
}

} // namespace quorlen
