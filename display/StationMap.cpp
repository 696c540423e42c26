// The station map's drawing.
#include "display/StationMap.h"

#include "core/Format.h"
#include "core/Model.h"
#include "display/EpsOutput.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace quorlen {

namespace {

QColor qcolour(Colour c) {
    return QColor(redOf(c), greenOf(c), blueOf(c));
}

int roundInt(double v) {
    return int(roundHalfEven(v));
}

} // namespace

// n of 7 passes the bounds 1, 2 and 5 and stops at 10, giving colours[3]; n of 1 or below gives
// colours[0], and above 99 colours[6].
Colour densityColour(int n) {
    // Walking the upper bounds of the classes from the second one.
    static constexpr int bounds[] = {0, 1, 2, 5, 10, 15, 99, 255};
    static constexpr Colour colours[] = {rgb(192, 192, 192), rgb(255, 255, 0), rgb(0, 255, 0),
                                         rgb(255, 0, 0),     rgb(185, 0, 0),   rgb(128, 64, 0),
                                         rgb(0, 0, 0)};
    for (int k = 1; k < 8; ++k)
        if (bounds[k] >= n) return colours[k - 1];
    return colours[6];
}

StationMapCanvas::StationMapCanvas(QImage& map, const TMapPage& page, EpsOutput* eps)
    : map_(map), page_(page), eps_(eps && eps->active() ? eps : nullptr) {
    if (!map_.isNull()) painter_ = std::make_unique<QPainter>(&map_);
}

StationMapCanvas::~StationMapCanvas() = default;

void StationMapCanvas::MapFillRect(double x1, double y1, double x2, double y2, Colour c) {
    const double xl = std::min(x1, x2), xr = std::max(x1, x2);
    const double yl = std::min(y1, y2), yu = std::max(y1, y2);
    const int left = page_.iPixel(xl), right = page_.iPixel(xr);
    // The upper grid edge yu gives the top pixel row, as pixel rows run against grid rows.
    const int top = page_.jPixel(yu), bottom = page_.jPixel(yl);
    // Width and height are pixel differences, so the right and bottom pixel lines belong to the
    // next cell.
    if (painter_) painter_->fillRect(QRect(left, top, right - left, bottom - top), qcolour(c));
    // PostScript gets r g b w h x y fillrect in grid units, which writeMapPageSetup has mapped
    // onto the paper.
    if (eps_) {
        std::string s;
        appendWD(s, redOf(c) / 255.0, 11, 4);
        appendWD(s, greenOf(c) / 255.0, 11, 4);
        appendWD(s, blueOf(c) / 255.0, 11, 4);
        for (double v : {xr - xl, yu - yl, xl, yl}) {
            s += ' ';
            appendWD(s, v, 1, 4);
        }
        eps_->writeLine(s + " fillrect");
    }
}

void StationMapCanvas::MapDrawLine(double x1, double y1, double x2, double y2, Colour c) {
    if (painter_) {
        painter_->setPen(qcolour(c));
        painter_->drawLine(page_.iPixel(x1), page_.jPixel(y1), page_.iPixel(x2), page_.jPixel(y2));
    }
    if (eps_) {
        std::string s;
        appendWD(s, redOf(c) / 255.0, 11, 3);
        appendWD(s, greenOf(c) / 255.0, 11, 3);
        appendWD(s, blueOf(c) / 255.0, 11, 3);
        eps_->writeLine(s + " setrgbcolor");
        s.clear();
        appendWD(s, x1, 11, 3);
        appendWD(s, y1, 11, 3);
        eps_->writeLine(s + " moveto");
        s.clear();
        appendWD(s, x2, 11, 3);
        appendWD(s, y2, 11, 3);
        eps_->writeLine(s + " lineto");
        eps_->writeLine(" stroke");
    }
}

void StationMapCanvas::DrawCross(double x, double y, Colour c) {
    if (x < page_.xB || x > page_.xE || y < page_.yB || y > page_.yE) return;
    // Half a side of 1.5 pixels in grid units: with Scale 6 pixels per unit, d is 0.25 and the
    // square spans 0.5 units, three pixels.
    const double d = 1.5 / page_.Scale;
    MapFillRect(x - d, y - d, x + d, y + d, c);
}

void StationMapCanvas::drawLand(const Model& m) {
    // The whole picture is land-coloured first, also when no region is loaded.
    if (painter_) painter_->fillRect(map_.rect(), qcolour(MapLandColour));
    if (!m.RegionLoaded || !m.LayerCount.allocated()) return;
    const int i0 = std::max(roundInt(page_.xB), m.iBegin),
              i1 = std::min(roundInt(page_.xE), m.iEnd);
    const int j0 = std::max(roundInt(page_.yB), m.jBegin),
              j1 = std::min(roundInt(page_.yE), m.jEnd);
    // One pixel longer on screen, so that the last pixel of an edge is drawn too.
    const double c = eps_ ? 0.0 : 1.0 / page_.Scale;
    // Cells outside the clipped range never count as land, so no coast is drawn along the page or
    // region border.
    auto land = [&](int i, int j) {
        return i >= i0 && i <= i1 && j >= j0 && j <= j1 && m.LayerCount(i, j) == 0;
    };
    // All sea goes first, so no later sea cell covers a coast line drawn for its neighbour.
    for (int i = i0; i <= i1; ++i)
        for (int j = j0; j <= j1; ++j)
            if (m.LayerCount(i, j) > 0)
                MapFillRect(i - 0.5, j - 0.5, i + 0.5, j + 0.5, MapSeaColour);
    for (int i = i0; i <= i1; ++i)
        for (int j = j0; j <= j1; ++j) {
            if (m.LayerCount(i, j) <= 0) continue;
            // Each sea side facing land gets a line on the shared edge: sea at (3, 4) beside land
            // at (4, 4) gives x 3.5 from y 3.5 to 4.5 + c.
            if (land(i + 1, j)) MapDrawLine(i + 0.5, j - 0.5, i + 0.5, j + 0.5 + c, MapCoastColour);
            if (land(i - 1, j)) MapDrawLine(i - 0.5, j - 0.5, i - 0.5, j + 0.5 + c, MapCoastColour);
            if (land(i, j + 1)) MapDrawLine(i - 0.5, j + 0.5, i + 0.5 + c, j + 0.5, MapCoastColour);
            if (land(i, j - 1)) MapDrawLine(i - 0.5, j - 0.5, i + 0.5 + c, j - 0.5, MapCoastColour);
        }
}

void StationMapCanvas::drawMarkers(const std::vector<MapMarker>& markers) {
    // Markers are drawn in order, so a later one covers an earlier one at the same position.
    for (const MapMarker& k : markers)
        DrawCross(k.x, k.y, k.colour);
}

void StationMapCanvas::drawDensity(const Model& m) {
    if (!m.DataDensity.allocated()) return;
    // Only the lower bounds are clipped here; contains() skips the cells the grid lacks.
    const int i0 = std::max(roundInt(page_.xB), 0), i1 = roundInt(page_.xE);
    const int j0 = std::max(roundInt(page_.yB), 0), j1 = roundInt(page_.yE);
    for (int i = i0; i <= i1; ++i)
        for (int j = j0; j <= j1; ++j) {
            if (!m.DataDensity.contains(i, j)) continue;
            int n = m.DataDensity(i, j);
            if (n > 0) MapFillRect(i - 0.5, j - 0.5, i + 0.5, j + 0.5, densityColour(n));
        }
}

void writeMapPageSetup(EpsOutput& eps, TEpsParm& p, const TMapPage& page,
                       const std::string& caption) {
    // Paper sizes and margins are millimetres turned into inches; the height also loses header and
    // footer lines at 1.5 times their point size and a band of PgXsize / 14.
    const double PgXsize = (p.SizeX - (p.Left + p.Right)) / 25.4;
    const double PgYsize = (p.SizeY - (p.Bottom + p.Top)) / 25.4 -
                           (p.HeaderSize + p.FooterSize) * 1.5 / 72 - PgXsize / 14;
    // s, inches per grid unit, is the smaller fit so the whole page fits: 170 mm free width over
    // 100 units gives 0.0669 in, a Scale of 4.82 points.
    const double s = std::min(PgXsize / (page.xE - page.xB), PgYsize / (page.yE - page.yB));
    const double PgXzero = p.Left / 25.4 + (PgXsize - (page.xE - page.xB) * s) / 2;
    const double PgYzero = p.Bottom / 25.4 + (PgYsize - (page.yE - page.yB) * s) / 2 +
                           p.FooterSize * 1.5 / 72 + PgXsize / 14;
    p.PgXsize = PgXsize;
    p.PgYsize = PgYsize;
    p.PgXzero = PgXzero;
    p.PgYzero = PgYzero;
    p.Scale = 72 * s;

    auto text = [&](const std::string& font, int size, const std::string& t, double y) {
        eps.writeLine("/" + font + " findfont " + fmtW(size, 3) + " scalefont setfont");
        std::string s2 = EpsOutput::quoted(t) + " ";
        appendWD(s2, (p.Left / 25.4 + PgXsize / 2) * 72, 1, 4);
        s2 += ' ';
        appendWD(s2, y, 1, 4);
        eps.writeLine(s2 + " centtext ");
    };
    // Texts are written before the transforms, so their positions are in points on the paper; a
    // default header is a single space.
    text(p.FooterFont, p.FooterSize, p.DefFooter ? caption : p.Footer, p.Bottom / 25.4 * 72);
    text(p.HeaderFont, p.HeaderSize, p.DefHeader ? std::string(" ") : p.Header,
         (p.SizeY - p.Top) / 25.4 * 72 - p.HeaderSize);
    std::string s3;
    appendWD(s3, PgXzero * 72, 10, 5);
    appendWD(s3, PgYzero * 72, 10, 5);
    eps.writeLine(s3 + " translate");
    s3.clear();
    appendWD(s3, p.Scale, 10, 5);
    appendWD(s3, p.Scale, 10, 5);
    eps.writeLine(s3 + " scale");
    s3.clear();
    // The last shift makes (xB, yB) the origin, so later shapes are drawn in plain grid
    // coordinates.
    appendWD(s3, -page.xB, 10, 5);
    appendWD(s3, -page.yB, 10, 5);
    eps.writeLine(s3 + " translate");
    eps.setLineWidth(0.25);
}

} // namespace quorlen
