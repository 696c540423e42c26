// The drawing primitives of child drawings: lines and filled polygons given in grid space,
// projected onto the page and drawn on the off-screen picture and, when an Encapsulated
// PostScript output is open, into that file.
#pragma once

#include "display/EpsOutput.h"
#include "display/FieldPage.h"
#include "display/Projection3D.h"
#include "display/RasterImage.h"

#include <QPoint>

namespace quorlen {

class Canvas3D {
  public:
    Canvas3D(RasterImage& image, const TFieldPage& page, const Projection3D& projection,
             EpsOutput& eps)
        : image_(image), page_(page), projection_(projection), eps_(eps) {}

    // A line between two grid-space points (the end pixel is not set).
    void Gr3DDraw(double x1, double y1, double z1, double x2, double y2, double z2, Colour c);
    // A filled polygon of 3 to 5 grid-space points, padded to five by repeating the last.
    void Gr3DPaintRgn(const Point3* pts, int n, Colour c);
    // A filled axis-parallel rectangle at height z.
    void Gr3DFillRectangle(double x1, double y1, double x2, double y2, double z, Colour c);

    // Pixel of a projected point.
    QPoint pixel(const Point3& picture) const {
        return {page_.iPixel(picture.x), page_.jPixel(picture.z)};
    }
    const Projection3D& projection() const { return projection_; }
    RasterImage& image() { return image_; }
    EpsOutput& eps() { return eps_; }

  private:
    // The last columns a flat rectangle was mapped for, with what the mapping depends on:
    // cell drawings run down a column, so the next cell usually has the same ones.
    struct ColumnMemo {
        double xl = 0, xh = 0, Xl = 0, Xh = 0;
        int il = 0, ih = 0;
        double scale = 0, xB = 0, a00 = 0, a30 = 0;
        int shift = 0;
    } memo_;
    const ColumnMemo& columns(double xl, double xh, const Projection3D::Matrix& a);

    RasterImage& image_;
    const TFieldPage& page_;
    const Projection3D& projection_;
    EpsOutput& eps_;
};

} // namespace quorlen
