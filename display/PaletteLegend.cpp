// Palette legend drawing.
#include "display/PaletteLegend.h"

#include "core/Format.h"
#include "core/Palette.h"

#include <QFontMetrics>
#include <algorithm>
#include <cmath>

namespace quorlen {

QFont legendFont() {
    QFont f("DejaVu Sans");
    f.setPointSize(8);
    return f;
}

bool drawPaletteLegend(RasterImage& image, int left, int top, int width, int height,
                       const Palette& p) {
    const double mn = p.min, mx = p.max, s = p.zFillStep;
    if (image.isNull() || !(s > 0) || !(mx - mn >= 1e-6) || height <= 0 || width <= 0) return false;
    const double n = std::ceil(mx / s) - std::trunc(mn / s); // number of colour cells
    if (!(n >= 1) || !std::isfinite(n)) return false;

    const int digits = int(std::ceil(std::fabs(std::log10(s))));
    auto label = [&](double v) { return QString::fromStdString(fmtFixedSig(v, 6, digits)); };

    QPainter& painter = image.painter();
    painter.setFont(legendFont());
    const QFontMetrics fm(painter.font());
    const int h = fm.height();
    const int lw = std::max(fm.horizontalAdvance(label(mx)), fm.horizontalAdvance(label(mn)));
    const double cellH = height / n;
    const double t = std::ceil(mx / s) * s;
    const double every = roundHalfEven(n / (height / (2.0 * h)));
    const int w = int(roundHalfEven(width));
    auto cellTop = [&](double k) { return top + int(roundHalfEven((k - 1) * cellH)); };
    const int cellRows = int(roundHalfEven(cellH)) + 1;

    // Cell k (1..n) covers the rows from cellTop(k) on, cellRows high, and later cells
    // cover earlier ones. With thousands of cells on a few hundred pixels only the last
    // cell reaching a row shows there, so the bar is painted row by row.
    const int lastRow = cellTop(n) + cellRows - 1;
    for (int y = top; y <= lastRow; ++y) {
        double k = std::clamp(std::floor((y - top + 0.5) / cellH) + 1, 1.0, n);
        while (k < n && cellTop(k + 1) <= y)
            k += 1;
        while (k > 1 && cellTop(k) > y)
            k -= 1;
        if (cellTop(k) > y || cellTop(k) + cellRows <= y) continue;
        double v = t - (k - 1) * s;
        image.fillRect(left, y, left + w, y + 1, colourOf(p, v - s / 2));
    }

    // Labels on the boundary above cell 1, then on every (every + 1)-th boundary.
    const double stride = every + 1;
    for (double k = 1; k <= n + 1; k += stride) {
        QString text = label(t - (k - 1) * s);
        int tw = fm.horizontalAdvance(text);
        int x = left + w + lw + 2 - tw;
        int y = cellTop(k) - int(roundHalfEven(h / 2.0));
        painter.fillRect(QRect(x, y, tw, h), Qt::white);
        painter.setPen(Qt::black);
        painter.drawText(QRect(x, y, tw, h), Qt::AlignLeft | Qt::AlignVCenter, text);
        if (k + stride == k) break;
    }
    return true;
}

} // namespace quorlen
