// Pixel operations on the off-screen picture.
#include "display/RasterImage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace quorlen {

QRgb toQRgb(Colour c) {
    return qRgb(redOf(c), greenOf(c), blueOf(c));
}
Colour fromQRgb(QRgb c) {
    return rgb(qRed(c), qGreen(c), qBlue(c));
}

void RasterImage::reset(int width, int height) {
    end();
    // A picture of the same size is painted over; a copy shown on the screen keeps its
    // own pixels, because filling detaches it.
    if (image_.width() != width || image_.height() != height)
        image_ = QImage(std::max(width, 0), std::max(height, 0), QImage::Format_RGB32);
    if (!image_.isNull()) {
        image_.setDotsPerMeterX(3780);
        image_.setDotsPerMeterY(3780);
        image_.fill(Qt::white);
    }
}

void RasterImage::release() {
    end();
    image_ = QImage();
}

QPainter& RasterImage::painter() {
    if (!painter_) {
        painter_ = std::make_unique<QPainter>(&image_);
        painter_->setRenderHint(QPainter::Antialiasing, false);
    }
    return *painter_;
}

void RasterImage::end() {
    if (painter_) {
        painter_->end();
        painter_.reset();
    }
}

void RasterImage::fillInclusive(int x1, int y1, int x2, int y2, QRgb c) {
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, image_.width() - 1);
    y2 = std::min(y2, image_.height() - 1);
    if (x1 > x2 || y1 > y2) return;
    uchar* bits = image_.bits();
    const qsizetype bpl = image_.bytesPerLine();
    for (int y = y1; y <= y2; ++y) {
        auto* row = reinterpret_cast<QRgb*>(bits + y * bpl);
        std::fill(row + x1, row + x2 + 1, c);
    }
}

void RasterImage::fillRect(int x1, int y1, int x2, int y2, Colour c) {
    if (image_.isNull()) return;
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    fillInclusive(x1, y1, x2 - 1, y2 - 1, toQRgb(c));
}

namespace {
// Liang-Barsky clipping of a segment to a box; false when nothing of it lies inside.
bool clipSegment(double& x1, double& y1, double& x2, double& y2, double lo_x, double lo_y,
                 double hi_x, double hi_y) {
    double t0 = 0, t1 = 1, dx = x2 - x1, dy = y2 - y1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x1 - lo_x, hi_x - x1, y1 - lo_y, hi_y - y1};
    for (int k = 0; k < 4; ++k) {
        if (p[k] == 0) {
            if (q[k] < 0) return false;
        } else {
            double t = q[k] / p[k];
            if (p[k] < 0)
                t0 = std::max(t0, t);
            else
                t1 = std::min(t1, t);
        }
    }
    if (t0 > t1) return false;
    double ox = x1, oy = y1;
    x1 = ox + t0 * dx;
    y1 = oy + t0 * dy;
    x2 = ox + t1 * dx;
    y2 = oy + t1 * dy;
    return true;
}
} // namespace

void RasterImage::line(int x1, int y1, int x2, int y2, Colour c) {
    if (image_.isNull()) return;
    const int w = image_.width(), h = image_.height();
    bool keepEnd = false; // the end pixel is dropped only where the line really ends
    // Lines far longer than the picture (3D views, zoomed pages) are cut to it first.
    const long long limit = 4LL * (w + h) + 16;
    if (std::llabs((long long)x2 - x1) > limit || std::llabs((long long)y2 - y1) > limit) {
        double ax = x1, ay = y1, bx = x2, by = y2;
        if (!clipSegment(ax, ay, bx, by, -2, -2, w + 1, h + 1)) return;
        bool endInside = bx == x2 && by == y2;
        x1 = int(std::lround(ax));
        y1 = int(std::lround(ay));
        x2 = int(std::lround(bx));
        y2 = int(std::lround(by));
        keepEnd = !endInside;
    }
    const QRgb q = toQRgb(c);
    int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
    int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    int err = dx + dy;
    int x = x1, y = y1;
    for (;;) {
        bool atEnd = x == x2 && y == y2;
        if (atEnd && !keepEnd) break;
        if (x >= 0 && y >= 0 && x < w && y < h) reinterpret_cast<QRgb*>(image_.scanLine(y))[x] = q;
        if (atEnd) break;
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

void RasterImage::polygon(const QPoint* pts, int n, Colour c) {
    if (image_.isNull() || n <= 0) return;
    // Cells of flat colour drawings are axis-parallel rectangles: filled directly, with
    // the same pixels as the painter would set (interior and outline).
    if (n >= 4) {
        bool rect = pts[0].y() == pts[1].y() && pts[1].x() == pts[2].x() &&
                    pts[2].y() == pts[3].y() && pts[3].x() == pts[0].x();
        for (int k = 4; k < n && rect; ++k)
            rect = pts[k] == pts[3];
        if (rect) {
            fillBox(pts[0].x(), pts[0].y(), pts[2].x(), pts[2].y(), c);
            return;
        }
    }
    QPainter& p = painter();
    QColor col(toQRgb(c));
    p.setPen(QPen(col, 1));
    p.setBrush(col);
    p.drawPolygon(pts, n);
}

void drawDottedFrame(QPainter& p, const QRect& r) {
    p.setPen(Qt::black);
    for (int x = r.left(); x <= r.right(); x += 3) {
        p.drawPoint(x, r.top());
        p.drawPoint(x, r.bottom());
    }
    for (int y = r.top(); y <= r.bottom(); y += 3) {
        p.drawPoint(r.left(), y);
        p.drawPoint(r.right(), y);
    }
}

} // namespace quorlen
