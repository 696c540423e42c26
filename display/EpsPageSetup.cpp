// The PostScript page set-up of a drawing run: the picture fitted between the margins, the
// header and footer, the palette legend or the velocity scale bar, the section and value
// axes, and the mapping from picture coordinates to points.
#include "core/AtomicFile.h"
#include "core/Format.h"
#include "core/Model.h"
#include "core/Palette.h"
#include "display/EpsOutput.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace quorlen {

namespace {
void num(std::string& s, double v, int w, int d) {
    appendWD(s, v, w, d);
}
// A legend of more cells than this (a tiny colour step over a wide range) would be
// megabytes of cells far thinner than a printer dot; it is left out.
constexpr double MaxLegendCells = 100000;
// A scale bar needs at least this many arrow lengths to reach half an inch: shorter arrows
// are invisible, and the loop below would run almost for ever for a vanishing scale.
constexpr double MaxScaleBarTicks = 1000;
} // namespace

void EpsOutput::beginPage(const EpsPageRequest& r) {
    if (!file_) return;
    TEpsParm& p = *parm_;
    // The millimetre settings become inches here. band is the height kept for the legend or the
    // scale bar below the picture.
    const double band = p.HeightPalette * 2.5 / 25.4;
    p.PgXsize = (p.SizeX - (p.Left + p.Right)) / 25.4;
    // The header and footer each take 1.5 times their point size, turned into inches, on top of
    // the margins and the band.
    p.PgYsize =
        (p.SizeY - (p.Bottom + p.Top)) / 25.4 - (p.HeaderSize + p.FooterSize) * 1.5 / 72 - band;
    double sx = p.PgXsize / (r.X2 - r.X1), sy = p.PgYsize / (r.Y2 - r.Y1);
    // sx and sy are inches per picture unit, and they are made to keep r.ratio by shrinking the
    // roomier one. For example, 8 by 6 inches for a 100 by 100 picture gives 0.08 and 0.06, and
    // with ratio 1, sx drops to 0.06.
    if (r.ratio <= sx / sy)
        sx = sy * r.ratio;
    else
        sy = sx / r.ratio;
    // The fitted picture is centred in the space left, 1 inch in from the left margin in that
    // example, and lifted above the footer and the band.
    p.PgXzero = p.Left / 25.4 + (p.PgXsize - (r.X2 - r.X1) * sx) / 2;
    p.PgYzero =
        p.Bottom / 25.4 + (p.PgYsize - (r.Y2 - r.Y1) * sy) / 2 + p.FooterSize * 1.5 / 72 + band;
    sx *= 72;
    sy *= 72;
    p.ScaleX = sx;
    p.ScaleY = sy;
    // Scale, the mean of both axes, is what setLineWidth divides by.
    p.Scale = (sx + sy) / 2;
    // With flip and Y1 = 0, the later transform puts Y = 0 at the top of the picture, Y2 · sy
    // above the origin, and Y = Y2 at the bottom.
    const double vy = r.flip ? -sy : sy, ty = r.flip ? r.Y1 - r.Y2 : -r.Y1;

    const double cx = (p.Left / 25.4 + p.PgXsize / 2) * 72;
    // Texts are placed before the coordinate transform, so their positions are in points. cx is
    // the centre of the printable width.
    auto text = [&](const std::string& font, int size, const std::string& t, double y) {
        line_ = "/" + font + " findfont ";
        appendW(line_, size, 3);
        line_ += " scalefont setfont";
        put();
        textLine(quoted(t), cx, y, " centtext ");
    };
    text(p.FooterFont, p.FooterSize, p.DefFooter ? r.footer : p.Footer, p.Bottom / 25.4 * 72);
    std::string header = p.Header;
    if (p.DefHeader) {
        header = defaultHeader_;
        std::replace(header.begin(), header.end(), '\\', '/');
    }
    // The default header is the one given to open. The header's baseline sits one font size below
    // the top margin.
    text(p.HeaderFont, p.HeaderSize, header, (p.SizeY - p.Top) / 25.4 * 72 - p.HeaderSize);

    // The legend takes precedence, so the velocity scale bar is drawn only on a 2D Velocity page
    // with no colour work queued.
    if (r.palette) {
        const double x1 =
            p.Left / 25.4 + p.PgXsize / 2 - p.WidthPalette / 2 / 25.4 + p.HorizShiftPal / 25.4;
        const double y1 = p.PgYzero - band + p.VertShiftPal / 25.4;
        if (r.fieldPalette)
            paletteLegend(*r.fieldPalette, x1, y1, x1 + p.WidthPalette / 25.4,
                          p.PgYzero - 0.2 * band + p.VertShiftPal / 25.4);
    } else if (r.field == fVelocity && !r.case3D) {
        velocityScaleBar(r, p.Left / 25.4, p.Left / 25.4 + p.PgXsize, p.PgYzero - band);
    }
    if (r.sectionAxis) sectionAxis(r, sx, vy);
    // The value axis is centred on the vertical middle of the picture.
    if (r.zLength > 0) valueAxis(r, 72 * p.PgYzero + (r.Y2 - r.Y1) / 2 * vy, vy);

    // From here on, coordinates are in picture units: the origin moves to the picture's corner,
    // the axes are scaled, and the picture's lower extents are shifted to that corner.
    pointLine(72 * p.PgXzero, 72 * p.PgYzero, " translate");
    pointLine(sx, vy, " scale");
    pointLine(-r.X1, ty, " translate");
    // The width is set after the scale so that 0.25 points comes out in picture units.
    setLineWidth(0.25);
}

void EpsOutput::pointLine(double x, double y, std::string_view op) {
    // Both numbers are written at width 15 with 5 decimals, with no separator between them.
    num(line_, x, 15, 5);
    num(line_, y, 15, 5);
    line_ += op;
    put();
}

void EpsOutput::textLine(const std::string& quotedText, double x, double y, std::string_view op) {
    line_ = quotedText + " ";
    // At width 1 the numbers take only the room they need, so explicit spaces keep them apart.
    num(line_, x, 1, 4);
    line_ += ' ';
    num(line_, y, 1, 4);
    line_ += op;
    put();
}

void EpsOutput::paletteLegend(const Palette& pal, double x1, double y1, double x2, double y2) {
    const double s = pal.zFillStep;
    // A step that is zero, negative or NaN draws no legend.
    if (!(s > 0)) return;
    const double a = std::trunc(pal.min / s);
    // The cells run from index a to the index of max: min 0, max 10 and step 2 give a = 0 and n =
    // 6.
    const double n = std::trunc(pal.max / s) - a + 1;
    // The test !(n >= 1) also rejects a NaN count.
    if (!(n >= 1) || n > MaxLegendCells) return;
    double x = 72 * x1;
    // w and h are in points, and h is half the height between y1 and y2.
    const double w = 72 * (x2 - x1) / n, h = 36 * (y2 - y1);
    line_ = "(";
    // setminfont sizes a Courier font so that the label of max fits within h, at most 12 points.
    num(line_, pal.max, 1, 1);
    line_ += ") ";
    num(line_, h, 1, 4);
    line_ += " 12  setminfont";
    put();
    // Labelling every `every` cells keeps the labels about 1.5 h apart. For example, h = 10 and w
    // = 4 give every = 4, and since k starts at 2 the first label falls after cell 2.
    const long long every = (long long)std::trunc(1.5 * h / w) + 1;
    long long k = every / 2;
    const long long cells = (long long)n;
    for (long long c = 1; c <= cells; ++c) {
        ++k;
        // Each cell takes the colour of its middle value, (a + 0.5) · s for the first cell.
        const Colour col = colourOf(pal, (a + double(c) - 0.5) * s);
        num(line_, redOf(col) / 255.0, 8, 4);
        num(line_, greenOf(col) / 255.0, 8, 4);
        num(line_, blueOf(col) / 255.0, 8, 4);
        line_ += ' ';
        num(line_, w, 1, 4);
        line_ += ' ';
        num(line_, h, 1, 4);
        line_ += ' ';
        num(line_, x, 1, 4);
        line_ += ' ';
        num(line_, 72 * y1, 1, 4);
        line_ += " fillrect";
        put();
        // Labels mark the boundary value (a + c) · s at the right edge of cell c. No label is put
        // within half a spacing of the right end or after the last cell.
        if (k % every == 0 && k <= cells - every / 2 && c < cells) {
            textLine("(" + fmtWD((a + double(c)) * s, 1, 1) + ")", x + w, 72 * y1 + 1.075 * h,
                     " centtext");
        }
        x += w;
    }
}

void EpsOutput::velocityScaleBar(const EpsPageRequest& r, double x1, double x2, double y) {
    // u is the arrow length in points for 10 cm/s. The bar grows by whole steps of u until it
    // reaches 36 points, half an inch, so u = 10 gives L = 40 and the label "40 cm/s".
    const double u = r.cellLength * r.velocityScale * parm_->Scale;
    if (!(u > 0) || 36 / u > MaxScaleBarTicks) return;
    long long n = 10;
    double L = u;
    while (L < 36) {
        L += u;
        n += 10;
    }
    const std::string label = "(" + std::to_string(n) + " cm/s)";
    // X is the centre between x1 and x2 in points, and the label sits 4 points above the bar.
    const double X = 36 * (x1 + x2), Y = 72 * y;
    line_ = label + " ";
    num(line_, L, 1, 4);
    line_ += " 12  setminfont";
    put();
    textLine(label, X, Y + 4, " centtext");
    writeLine("0.25 setlinewidth");
    // The bar is drawn left to right, then the pen returns to its left end and marks it with a
    // 2-point tick.
    num(line_, X - L / 2, 1, 4);
    line_ += ' ';
    num(line_, Y, 1, 4);
    line_ += " moveto";
    put();
    num(line_, L, 1, 4);
    line_ += " 0 rlineto";
    put();
    num(line_, -L, 1, 4);
    line_ += " 0 rmoveto";
    put();
    writeLine(" 0  2 rmoveto");
    writeLine(" 0 -2 rlineto");
    // One more tick follows after each u, n / 10 ticks in all, the last at the right end.
    for (long long t = 0; t < n / 10; ++t) {
        num(line_, u, 1, 4);
        line_ += " 0 rmoveto";
        put();
        writeLine(" 0  2 rmoveto");
        writeLine(" 0 -2 rlineto");
    }
    writeLine("stroke");
}

void EpsOutput::sectionAxis(const EpsPageRequest& r, double sx, double vy) {
    const TEpsParm& p = *parm_;
    // The frame is drawn before the transform, in points, and lies e outside the picture on each
    // side.
    const double x0 = 72 * p.PgXzero, y0 = 72 * p.PgYzero;
    const double e = 1 / p.Scale;
    setLineWidth(e);
    double xl = x0 - e;
    const double xr = x0 + sx * r.X2 + e, yb = y0 - e, yt = y0 - vy * r.Y2 + e;
    writeLine(" 0 0 0 setrgbcolor       ");
    pointLine(xl, yb, " moveto");
    pointLine(xr, yb, " lineto");
    pointLine(xr, yt, " lineto");
    pointLine(xl, yt, " lineto");
    pointLine(xl, yb, " lineto");
    writeLine("stroke");

    const double m = roundHalfEven(r.Y2);
    // The depth tick spacing comes from the rounded section depth: 120 gives ticks every 20, at 0,
    // 20 and so on up to 100.
    const double o = m < 76 ? 10 : m <= 150 ? 20 : m <= 500 ? 50 : m <= 1000 ? 100 : 500;
    const double tx = xl - 3;
    for (double u = 0; u < r.Y2; u += o) {
        // With flip, the tick for u = 0 lands at the top of the frame and greater depths lie lower
        // down.
        const double v = y0 - vy * (r.Y2 - u);
        writeLine("newpath");
        pointLine(tx, v, " moveto");
        pointLine(xl, v, " lineto");
        writeLine("stroke");
        textLine("(" + std::to_string((long long)u) + ")", tx, v, " righttext");
    }

    const double ut = yt + 3;
    const auto& vs = r.sectionVertices;
    // Each vertex gets a 3-point tick above the frame and its letter, wrapping back to A after Z.
    // The next mark lies sx times the grid distance to the next vertex further right.
    for (std::size_t k = 0; k < vs.size(); ++k) {
        writeLine("newpath");
        pointLine(xl, ut, " moveto");
        pointLine(xl, yt, " lineto");
        writeLine("stroke");
        textLine(std::string("(") + char('A' + k % 26) + ")", xl, ut + 1, " centtext");
        if (k + 1 < vs.size())
            xl += sx * std::hypot(vs[k + 1].first - vs[k].first, vs[k + 1].second - vs[k].second);
    }
}

void EpsOutput::valueAxis(const EpsPageRequest& r, double y0, double vy) {
    const TEpsParm& p = *parm_;
    const double x0 = 72 * p.PgXzero;
    const double e = 1 / p.Scale;
    setLineWidth(e);
    // The axis spans zLength picture units, scaled by vy, from y0.
    const double xa = x0 - e, yb = y0 - e, yt = y0 - vy * r.zLength + e, tx = xa - 3;
    writeLine(" 0 0 0 setrgbcolor ");
    pointLine(xa, yb, " moveto");
    pointLine(xa, yt, " lineto");
    writeLine("stroke");
    auto tick = [&](double y, double value) {
        writeLine("newpath");
        pointLine(tx, y, " moveto");
        pointLine(xa, y, " lineto");
        writeLine("stroke");
        textLine("(" + fmtGeneral(value, 5) + ")", tx, y, " righttext");
    };
    // zHigh is labelled at the y0 end and zLow at the far end, each with five significant digits.
    tick(yb, r.zHigh);
    tick(yt, r.zLow);
}

} // namespace quorlen
