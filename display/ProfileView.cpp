// Profile graph and table.
#include "display/ProfileView.h"

#include "core/Format.h"
#include "display/ImageSaving.h"
#include "display/SectionView.h"

#include <QFontMetrics>
#include <QPen>
#include <cmath>

namespace quorlen {

// The axis ranges come from all the cells of area, not only from the picked cell, so profiles of
// different cells share the same axes.
void ProfileView::Profile_Draw(const TFieldPage& area, double x, double y, int width, int height) {
    const Model& m = ws.model;
    map.reset(std::max(width, 1), std::max(height, 1));
    const ProfileRange r =
        profileRange(m, area.Field, area.iFirst(), area.iLast(), area.jFirst(), area.jLast());
    QPainter& p = map.painter();
    p.setFont(graphFont());
    const QFontMetrics fm(p.font());
    page.set(r.vmin, r.vmax, 0, r.Dmax, map.width(), map.height(), fm.horizontalAdvance("9999"),
             fm.height(), 0);
    table.clear();
    // The nearest cell uses half-even rounding. For example, x = 2.5 gives column 2 and x = 3.5
    // gives column 4.
    cellI = int(roundHalfEven(x));
    cellJ = int(roundHalfEven(y));
    // For a land or unused cell, a cell with no layers, or an unusable page, the picture stays
    // blank and the table stays empty. map.end() still closes the painter.
    if (!m.usedCell(cellI, cellJ) || !m.LayerCount.allocated() || m.LayerCount(cellI, cellJ) <= 0 ||
        !page.usable()) {
        map.end();
        return;
    }
    p.setPen(Qt::black);
    // Depth axis at vmin.
    const int left = page.iPixel(r.vmin), top = page.jPixel(0);
    const int dstep = depthAxisStep(r.Dmax);
    for (double d = 0; d < r.Dmax; d += dstep) {
        const QString label = QString::number(roundHalfEven(d), 'f', 0);
        const int j = page.jPixel(d), w = fm.horizontalAdvance(label);
        p.drawText(QRect(left - 2 - w, j - fm.height() / 2, w, fm.height()),
                   Qt::AlignRight | Qt::AlignVCenter, label);
        p.drawLine(left, j, left + 5, j);
    }
    p.drawLine(left, top, left, page.jPixel(r.Dmax));
    // Value axis at depth 0.
    const ValueAxisStep vs = valueAxisStep(r.vmin, r.vmax);
    int n = 0;
    // Each value is vmin + n × step rather than a running sum. The 1e-9 × step margin drops a tick
    // that rounding puts just under vmax.
    for (double v = r.vmin; v < r.vmax - 1e-9 * vs.step; v = r.vmin + (++n) * vs.step) {
        const QString label = QString::number(v, 'f', vs.decimals);
        const int i = page.iPixel(v), w = fm.horizontalAdvance(label);
        // The first label starts at its tick instead of being centred on it, so it does not stick
        // out left of the depth axis.
        const QRect box(n == 0 ? i : i - w / 2, top - fm.height(), w, fm.height());
        p.drawText(box, Qt::AlignCenter, label);
        p.drawLine(i, top, i, top + 5);
    }
    p.drawLine(left, top, page.iPixel(r.vmax), top);

    table = profileRows(m, area.Field, cellI, cellJ);
    QPen red(QColor(255, 0, 0));
    red.setWidth(3);
    p.setPen(red);
    for (std::size_t k = 1; k < table.size(); ++k)
        p.drawLine(page.iPixel(table[k - 1].value), page.jPixel(table[k - 1].depth),
                   page.iPixel(table[k].value), page.jPixel(table[k].depth));
    // A one-row profile has no segment, so its row is drawn as a single point.
    if (table.size() == 1) p.drawPoint(page.iPixel(table[0].value), page.jPixel(table[0].depth));
    map.end();
}

void ProfileView::SaveBitmap(const std::string& FileName) {
    const Model& m = ws.model;
    std::string text = m.timeStampText();
    if (auto dot = text.find('.'); dot != std::string::npos) text[dot] = ':';
    // The stamp's right end stays 75 pixels left of the picture's edge.
    saveStampedImage(map, stampText(m.TimeStamp, text), 75, FileName);
}

std::string ProfileView::csv() const {
    // Lines end in CR LF.
    std::string s = "Depth,Value\r\n";
    for (const ProfileRow& r : table)
        s += fmtWD(r.depth, 1, 2) + "," + fmtWD(r.value, 1, 2) + "\r\n";
    return s;
}

} // namespace quorlen
