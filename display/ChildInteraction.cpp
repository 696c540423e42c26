// Child window readout, zoom pages, popup enabling, section position and river points.
#include "display/ChildInteraction.h"

#include "core/Format.h"
#include "display/FieldView.h"
#include "display/ValueLookup.h"
#include "display/Vectors.h"

#include <QPen>
#include <cmath>

namespace quorlen {

namespace {
bool onPage(const TFieldPage& page, double x, double y) {
    return x >= page.xB - 0.5 && x <= page.xE + 0.5 && y >= page.yB - 0.5 && y <= page.yE + 0.5;
}

std::string num(double v, int decimals) {
    return fmtFixedSig(v, 4, decimals);
}
} // namespace

// Empty off the page. Otherwise it gives latitude and longitude, then the grid position rounded
// half to even.
std::string positionReadout(const Workspace& ws, const TFieldPage& page, double x, double y) {
    if (!onPage(page, x, y)) return {};
    auto [lat, lon] = latLonOf(ws.model, ws.projection, x, y);
    return hemisphereText(lat, true) + " " + hemisphereText(lon, false) + "  (" +
           fmtW((long long)roundHalfEven(x), 0) + " " + fmtW((long long)roundHalfEven(y), 0) + ")";
}

// Layer 0 means layer `count`, the last one of the cell. Off a used cell `count` is 0, so every
// layered field reads empty there.
std::string valueReadout(const Workspace& ws, const TFieldPage& page, double x, double y) {
    const Model& m = ws.model;
    const int i = int(roundHalfEven(x)), j = int(roundHalfEven(y));
    const int f = page.Field;
    const bool cell = m.usedCell(i, j) && m.LayerCount.allocated();
    const int count = cell ? m.LayerCount(i, j) : 0;
    const int k = page.Layer == 0 ? count : page.Layer;
    auto value = [&](int decimals) -> std::string {
        const PositionValue p = GetValue(m, page, x, y);
        // A negative iCond means no value at this position, and that shows as an empty readout.
        return p.iCond < 0 ? std::string() : num(p.value, decimals);
    };
    // The readout is empty when the chosen layer is below 1 or past the cell's layers: with 5
    // layers, layer 7 shows nothing.
    if (f >= fSalinity && f <= fSubstance) return count < k || k < 1 ? std::string() : value(2);
    if (f == fVelocity) {
        if (count < k || k < 1 || !m.UVel.allocated() || !m.VVel.allocated()) return {};
        const double u = m.UVel(i, j, k), w = m.VVel(i, j, k);
        if (!isValue(u) || !isValue(w)) return {};
        // Speed is the length of (u, w): u = 3, w = 4 gives 5.0 cm/s after the rounded direction.
        return fmtW((long long)roundHalfEven(compassDirection(u, w)), 0) + "\u00B0 " +
               num(std::sqrt(u * u + w * w), 1) + "cm/s";
    }
    if (f < fLevel) return "3D ???";
    if (f <= fAirTemperature) return value(2);
    // Wind is packed into one number, with the integer part in degrees and the fraction times 100
    // as speed: 270.125 reads as 270° and 12.5 m/s.
    if (f == fWind) {
        if (!cell || !m.Wind.allocated() || count <= 0) return {};
        const double w = m.Wind(i, j);
        if (!isValue(w)) return {};
        const double t = std::trunc(w);
        return fmtW((long long)t, 0) + "\u00B0" + num((w - t) * 100, 1) + "m/s";
    }
    // rivers.at gives a 1-based index into points, and 0 or an out-of-range index means no river
    // point.
    if (f == fRiverPoints) {
        const int n = ws.rivers.at(i, j);
        if (n <= 0 || n > int(ws.rivers.points.size())) return {};
        return fmtW(ws.rivers.points[std::size_t(n - 1)].ID, 0);
    }
    return "2D ???";
}

// Dragged pixel corners become grid coordinates, rounded half to even, moved one cell inward and
// clamped to the current page. For example, 10.3 to 20.6 gives xB = 11 and xE = 20. A span under
// one cell keeps the current page. Screen rows grow downward, so the top pixel sets yE.
TFieldPage zoomPage(const TFieldPage& cur, const TFieldPage& req, int i1, int j1, int i2, int j2) {
    TFieldPage p = req;
    const int left = std::min(i1, i2), right = std::max(i1, i2);
    const int top = std::min(j1, j2), bottom = std::max(j1, j2);
    p.xB = std::max(roundHalfEven(cur.xCoord(left)) + 1, cur.xB);
    p.xE = std::min(roundHalfEven(cur.xCoord(right)) - 1, cur.xE);
    p.yB = std::max(roundHalfEven(cur.yCoord(bottom)) + 1, cur.yB);
    p.yE = std::min(roundHalfEven(cur.yCoord(top)) - 1, cur.yE);
    if (p.xE - p.xB < 1 || p.yE - p.yB < 1) {
        p.xB = cur.xB;
        p.xE = cur.xE;
        p.yB = cur.yB;
        p.yE = cur.yE;
    }
    return p;
}

// Every setting of req is kept except the extent, which becomes the whole model.
TFieldPage unzoomPage(const Model& m, const TFieldPage& req) {
    TFieldPage p = req;
    p.xB = m.iBegin;
    p.xE = m.iEnd;
    p.yB = m.jBegin;
    p.yE = m.jEnd;
    return p;
}

ChildPopupState childPopupState(const Model& m, bool blank, int pageField, std::size_t vertices) {
    const bool vector = m.CurField == fVelocity || m.CurField == fWind;
    const bool scalar3D = pageField >= fSalinity && pageField <= fSubstance;
    ChildPopupState s;
    // fVelocity itself counts as a vector field, so the cross section is offered only for fields
    // before it. Unlike the other entries, this one tests the model's current field rather than
    // the page's.
    s.crossSection = !blank && m.CurField <= fVelocity && !vector;
    s.vertexFile = vertices > 1;
    s.drawDistribution = vertices > 1 && scalar3D;
    s.verticalProfile = !blank && scalar3D;
    s.zoom = !blank;
    s.saveGridForArea = !blank && pageField == fDepth;
    return s;
}

// Segments run between neighbouring vertices, with the start of each one labelled in the loop and
// the last vertex labelled after it, so every vertex gets one letter.
void DrawCSPosition(FieldView& v) {
    const auto& vs = v.ws.CSVertices;
    if (vs.size() < 2) return;
    if (v.eps.active()) {
        std::string s = fmtExponent(4 / v.ws.display.eps.Scale, 15, 4);
        // The font size, 4 divided by the EPS scale, is right-aligned to 23 characters.
        if (s.size() < 23) s.insert(0, 23 - s.size(), ' ');
        v.eps.writeLine("(A) " + s + " 12  setminfont");
    }
    constexpr Colour black = 0;
    QPainter& p = v.GraphicPage.painter();
    QFont font("Courier New");
    font.setPointSize(8);
    auto label = [&](std::size_t k) {
        const Point3 pt = v.projection().project(vs[k].x, vs[k].y, 0);
        const QPoint px = v.canvas.pixel(pt);
        const QString letter(QChar(vertexLetter(k)));
        p.setFont(font);
        p.setPen(Qt::black);
        // The letter is centred in a 40-pixel box around the vertex pixel.
        p.drawText(QRect(px.x() - 20, px.y() - 20, 40, 40), Qt::AlignCenter, letter);
        if (v.eps.active()) {
            std::string s = "(" + std::string(1, vertexLetter(k)) + ")";
            // EPS labels take the projected x and z, not pixels.
            appendWD(s, pt.x, 18, 5);
            appendWD(s, pt.z, 18, 5);
            v.eps.writeLine(s + " cctext");
        }
    };
    for (std::size_t k = 0; k + 1 < vs.size(); ++k) {
        v.canvas.Gr3DDraw(vs[k].x, vs[k].y, 0, vs[k + 1].x, vs[k + 1].y, 0, black);
        label(k);
    }
    label(vs.size() - 1);
}

// Each arrow is one cell long. Direction 0 points to +y and 90 to +x. The head is two 0.25-cell
// strokes at a + 225 and a + 135 from the tip: for a = 90, the tip is (i + 1, j) and both strokes
// slant back toward -x. The EPS line width is 3 for the arrows and reset to 0.25 afterwards.
void DrawRiverPoints(FieldView& v, double z) {
    constexpr double Radian = 0.0174528;
    const RiverPoints& r = v.ws.rivers;
    const TFieldPage& pg = v.CurPage;
    const QColor red(255, 0, 0);
    QPen pen(red);
    pen.setWidth(3);
    v.eps.setLineWidth(3);
    auto stroke = [&](double x1, double y1, double x2, double y2) {
        const Point3 a = v.projection().project(x1, y1, z), b = v.projection().project(x2, y2, z);
        QPainter& p = v.GraphicPage.painter();
        p.setPen(pen);
        p.drawLine(v.canvas.pixel(a), v.canvas.pixel(b));
        v.eps.line(a.x, a.z, b.x, b.z, rgb(255, 0, 0));
    };
    for (int i = pg.iFirst(); i <= pg.iLast(); ++i) {
        // A stop is checked once per column, and the break still reaches the line-width reset
        // below.
        if (!v.keepGoing()) break;
        for (int j = pg.jFirst(); j <= pg.jLast(); ++j) {
            const int n = r.at(i, j);
            if (n <= 0 || n > int(r.points.size())) continue;
            const double a = r.points[std::size_t(n - 1)].Direction;
            const double tx = i + std::sin(a * Radian), ty = j + std::cos(a * Radian);
            stroke(i, j, tx, ty);
            for (double h : {a + 225, a + 135})
                stroke(tx, ty, tx + 0.25 * std::sin(h * Radian), ty + 0.25 * std::cos(h * Radian));
        }
    }
    v.eps.setLineWidth(0.25);
}

} // namespace quorlen
