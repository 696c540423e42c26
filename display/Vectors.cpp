// Arrows and barbs.
#include "display/Vectors.h"

#include "core/Format.h"
#include "display/FieldView.h"

#include <cmath>

namespace quorlen {

namespace {

// Degrees to radians as the arrows have always been drawn.
constexpr double Radian = 0.0174528;

struct VectorSettings {
    double stepX = 1, stepY = 1, scale = 1;
    Colour colour = 0;
};

// The first group of a vector field holds steps, scale and colour instead of levels. Steps
// below one column would never advance the loops.
VectorSettings settingsOf(const FieldView& v, int field) {
    VectorSettings s;
    const auto& groups = v.ws.display.LineParams[std::size_t(field - FirstField)];
    if (groups.empty()) return s;
    const LineGroup& g = groups.front();
    s.stepX = g.First >= 1 ? g.First : 1;
    s.stepY = g.Last >= 1 ? g.Last : 1;
    s.scale = g.Step;
    s.colour = g.colour;
    return s;
}

// Calls at(i, j, x, y) for every step-th position of the page, letting events run once per
// column; ends when Stop is pressed.
template <class At> void forEachVectorPoint(FieldView& v, const VectorSettings& s, At at) {
    const TFieldPage& pg = v.CurPage;
    for (double x = pg.xB; x <= pg.xE; x += s.stepX) {
        if (!v.keepGoing()) return;
        for (double y = pg.yB; y <= pg.yE; y += s.stepY) {
            if (v.StopDrawing) return;
            const int i = int(roundHalfEven(x)), j = int(roundHalfEven(y));
            if (v.ws.model.usedCell(i, j)) at(i, j, x, y);
        }
    }
}

// A stroke of length L on the grid plane from (x, y) towards the compass direction a.
void stroke(FieldView& v, double x, double y, double L, double a, Colour c) {
    v.canvas.Gr3DDraw(x, y, 0, x + L * std::sin(a * Radian), y + L * std::cos(a * Radian), 0, c);
}

} // namespace

double compassDirection(double u, double v) {
    if (std::fabs(u) < 1e-5) return v < -1e-5 ? 180 : 0;
    return (u > 1e-5 ? 90 : 270) - std::atan(v / u) * 57.29583;
}

void DrawVelocity(FieldView& v) {
    const Model& m = v.ws.model;
    if (!m.UVel.allocated() || !m.VVel.allocated()) return;
    const VectorSettings s = settingsOf(v, fVelocity);
    const int k = v.CurPage.Layer;
    forEachVectorPoint(v, s, [&](int i, int j, double x, double y) {
        const int c = m.LayerCount(i, j), kk = k == 0 ? c : k;
        if (c <= 0 || c < kk || kk < 1) return;
        // The components belong to the cell faces: averaged to the centre where the
        // neighbour on the other face is water deep enough.
        double u = m.UVel(i, j, kk), w = m.VVel(i, j, kk);
        if (i > m.iBegin && m.LayerCount(i - 1, j) >= kk) u = (u + m.UVel(i - 1, j, kk)) / 2;
        if (j > m.jBegin && m.LayerCount(i, j - 1) >= kk) w = (w + m.VVel(i, j - 1, kk)) / 2;
        const double su = s.scale * u, sw = s.scale * w;
        const double L = std::sqrt(su * su + sw * sw) / 10, a = compassDirection(su, sw);
        const double tx = x + L * std::sin(a * Radian), ty = y + L * std::cos(a * Radian);
        v.canvas.Gr3DDraw(x, y, 0, tx, ty, 0, s.colour);
        stroke(v, tx, ty, L / 4, a + 225, s.colour);
        stroke(v, tx, ty, L / 4, a + 135, s.colour);
        v.vectorDrawn();
    });
}

void DrawWind(FieldView& v) {
    const Model& m = v.ws.model;
    if (!m.Wind.allocated()) return;
    const VectorSettings s = settingsOf(v, fWind);
    forEachVectorPoint(v, s, [&](int i, int j, double x, double y) {
        if (m.LayerCount(i, j) <= 0) return;
        // The speed to the hundredth of a m/s the value can hold: the value is kept in single
        // precision, which would turn 7.5 m/s into 7.4997 and lose a barb.
        const double w = m.Wind(i, j), d = std::trunc(w);
        const double speed = roundHalfEven((w - d) * 10000) / 100;
        const double dx = s.scale * std::sin(d * Radian), dy = s.scale * std::cos(d * Radian);
        v.canvas.Gr3DDraw(x, y, 0, x + dx, y + dy, 0, s.colour);
        // One barb per 5 m/s, from the tip towards the foot a fifth of the shaft apart.
        const double n = roundHalfEven(speed / 5);
        for (int b = 0; b < n; ++b)
            stroke(v, x + dx - b * dx / 5, y + dy - b * dy / 5, s.scale / 4, d + 45, s.colour);
        v.vectorDrawn();
    });
}

} // namespace quorlen
