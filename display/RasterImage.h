// The off-screen picture of a drawing and its pixel-level operations, with the conventions
// the pictures are made to: a line leaves out its end pixel, a filled polygon includes its
// outline, a filled rectangle leaves out its right and bottom edges.
#pragma once

#include "core/DisplaySettings.h"

#include <QImage>
#include <QPainter>
#include <QPoint>
#include <algorithm>
#include <memory>

namespace quorlen {

QRgb toQRgb(Colour c);
Colour fromQRgb(QRgb c);

// The dotted frame of a rubber band: black dots on every third pixel of each side of r,
// counted from its left and top ends.
void drawDottedFrame(QPainter& p, const QRect& r);

class RasterImage {
  public:
    // A new white picture; the resolution is fixed at 96 dpi so that text sizes in points
    // do not depend on the screen.
    void reset(int width, int height);
    void release();

    QImage& image() { return image_; }
    const QImage& image() const { return image_; }
    bool isNull() const { return image_.isNull(); }
    int width() const { return image_.width(); }
    int height() const { return image_.height(); }

    // A 1-pixel line from (x1, y1) towards (x2, y2); (x2, y2) itself is not set.
    void line(int x1, int y1, int x2, int y2, Colour c);
    // A filled polygon with its outline in the same colour (n >= 1).
    void polygon(const QPoint* pts, int n, Colour c);
    // The rectangle between two corners in either order, right and bottom edges excluded.
    void fillRect(int x1, int y1, int x2, int y2, Colour c);
    // The rectangle between two corners in either order, all edges included: the pixels a
    // filled axis-parallel polygon with these corners covers.
    void fillBox(int x1, int y1, int x2, int y2, Colour c) {
        fillInclusive(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2),
                      toQRgb(c));
    }

    // A painter on the picture for text and wide pens; it stays open until end().
    QPainter& painter();
    // Finishes pending painting; call before the picture is shown, copied or saved.
    void end();

  private:
    void fillInclusive(int x1, int y1, int x2, int y2, QRgb c);
    QImage image_;
    std::unique_ptr<QPainter> painter_;
};

} // namespace quorlen
