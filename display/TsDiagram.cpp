/*
 * Builds a T–S diagram from station samples and renders it to a raster image or to EPS. The
 * constructor converts each sample's in-situ temperature to potential temperature once, keeping
 * theta_ parallel to samples_, and fixes the fitted range and the depth palette. setSize and
 * setRange change only the mapping that plot, pixelOf and valueAt derive from. isopycnals, draw
 * and writeEps recompute everything else from that state on every call, so a zoom or resize needs
 * no other update, and sampleAt skips the same off-plot samples the drawing skips.
 */
#include "display/TsDiagram.h"

#include "core/AtomicFile.h"
#include "core/Format.h"
#include "core/Palette.h"
#include "core/Teos10.h"
#include "display/ImageSaving.h"
#include "display/Isolines.h"
#include "display/PaletteLegend.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <limits>

namespace quorlen {
namespace {

constexpr int kLegendWidth = 20;
constexpr int kLegendRoom = 90; // legend bar and its labels right of the plot
constexpr int kDot = 1;         // a sample covers its pixel and one around it
constexpr int kGrid = 96;       // σ0 grid points along each axis
constexpr Colour kIsopycnalColour = 0x808080;

// A step of 1, 2 or 5 times a power of ten giving about `count` intervals over `width`.
double niceStep(double width, int count) {
    // Zero, negative or NaN widths give a step of 1. Otherwise p is the power of ten at or below
    // width/count, and the first of 1, 2 or 5 times p that reaches it wins; width 3.7 over 8 gives
    // raw 0.4625, p 0.1 and step 0.5. The 1.0001 keeps a raw value a hair above a nice step from
    // jumping to the next one.
    if (!(width > 0)) return 1;
    const double raw = width / count;
    const double p = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0})
        if (raw <= m * p * 1.0001) return m * p;
    return 10 * p;
}

// Multiples of step from the first at or above lo up to hi, with a tiny tolerance so that a hi
// which is itself a multiple is kept; 4.3..6.1 by 0.5 gives 4.5, 5, 5.5 and 6. A value within
// rounding of zero is stored as exactly 0.
std::vector<double> levelsIn(double lo, double hi, double step) {
    std::vector<double> r;
    for (double v = std::ceil(lo / step) * step; v <= hi + 1e-9 * step; v += step)
        r.push_back(std::fabs(v) < 1e-9 * step ? 0.0 : v);
    return r;
}

std::string numberText(double v, double step) {
    // Decimals follow the step: none from 1 up, otherwise enough to show the step, so 0.5 gives 1
    // and 0.05 gives 2. The 1e-9 keeps an exact power of ten such as 0.1 at 1 decimal rather than
    // 2.
    const int d = step >= 1 ? 0 : int(std::ceil(-std::log10(step) - 1e-9));
    return fmtWD(v, 0, d);
}

// TEOS-10 chain: practical to absolute salinity, potential to conservative temperature, then the
// potential density anomaly.
double sigma0Of(double sp, double theta) {
    const double sa = teos10::absoluteSalinity(sp);
    return teos10::potentialDensityAnomaly(sa, teos10::conservativeFromPotential(sa, theta));
}

// The depth scale runs from 0 to a whole number of about ten nice steps covering the deepest
// sample, and is at least one step; 237 m gives step 50 and max 250. A maximum depth under 1 m is
// treated as 1 m for the step.
Palette makeDepthPalette(double maxDepth) {
    Palette p;
    p.min = 0;
    p.zFillStep = niceStep(std::max(maxDepth, 1.0), 10);
    p.max = std::max(std::ceil(maxDepth / p.zFillStep), 1.0) * p.zFillStep;
    p.MyShortPalette = defaultKeyColours();
    buildColourTable(p);
    return p;
}

} // namespace

// Pressure comes from each sample's depth and latitude, and the potential temperature is stored at
// the sample's index in theta_, which every later method indexes by sample number. maxDepth starts
// at 0, so negative depths never raise it.
TsDiagram::TsDiagram(std::vector<TsPoint> samples) : samples_(std::move(samples)) {
    theta_.reserve(samples_.size());
    double maxDepth = 0;
    TsRange r{std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest(),
              std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest()};
    for (const TsPoint& p : samples_) {
        const double sa = teos10::absoluteSalinity(p.s);
        const double th =
            teos10::potentialTemperature(sa, p.t, teos10::pressureFromDepth(p.depth, p.lat));
        theta_.push_back(th);
        maxDepth = std::max(maxDepth, p.depth);
        r = {std::min(r.sMin, p.s), std::max(r.sMax, p.s), std::min(r.tMin, th),
             std::max(r.tMax, th)};
    }
    // With no samples the extreme start values would remain, so a fixed frame of salinity 0..35
    // and temperature 0..20 is used instead.
    if (samples_.empty()) r = {0, 35, 0, 20};
    // A 5% margin on each side, taken from a span of at least 0.5 so that a nearly uniform set
    // still gets room; S 7.0..7.2 gives 0.025 and a range of 6.975..7.225.
    const double ds = std::max(r.sMax - r.sMin, 0.5) * 0.05;
    const double dt = std::max(r.tMax - r.tMin, 0.5) * 0.05;
    fitted_ = {r.sMin - ds, r.sMax + ds, r.tMin - dt, r.tMax + dt};
    range_ = fitted_;
    depthPalette_ = makeDepthPalette(maxDepth);
}

void TsDiagram::setSize(int width, int height) {
    // The smallest size, 200 × 150, still leaves the plot a positive width and height after
    // plot()'s fixed margins.
    width_ = std::max(width, 200);
    height_ = std::max(height, 150);
}

TsDiagram::Plot TsDiagram::plot() const {
    // Fixed room for tick labels and the y title on the left, the x labels and title below, and
    // the legend on the right; 640 × 480 gives 64..550 across and 16..436 down.
    return {64, 16, width_ - kLegendRoom, height_ - 44};
}

bool TsDiagram::insidePlot(double x, double y) const {
    const Plot p = plot();
    return x >= p.left && x <= p.right && y >= p.top && y <= p.bottom;
}

std::pair<double, double> TsDiagram::pixelOf(double s, double theta) const {
    const Plot p = plot();
    // Salinity grows to the right and potential temperature upwards, so theta is measured from the
    // bottom edge; valueAt is the exact inverse.
    return {p.left + (s - range_.sMin) / (range_.sMax - range_.sMin) * (p.right - p.left),
            p.bottom - (theta - range_.tMin) / (range_.tMax - range_.tMin) * (p.bottom - p.top)};
}

std::pair<double, double> TsDiagram::valueAt(double x, double y) const {
    const Plot p = plot();
    return {range_.sMin + (x - p.left) / (p.right - p.left) * (range_.sMax - range_.sMin),
            range_.tMin + (p.bottom - y) / (p.bottom - p.top) * (range_.tMax - range_.tMin)};
}

std::optional<TsRange> TsDiagram::zoomedRange(int x1, int y1, int x2, int y2) const {
    // A band under 3 pixels in either direction counts as a click, not a zoom.
    if (std::abs(x2 - x1) < 3 || std::abs(y2 - y1) < 3) return std::nullopt;
    // The band's lower-left corner holds the smallest salinity and temperature and its upper-right
    // corner the largest, whichever way it was dragged, so the returned range is ordered.
    const auto [s1, t1] = valueAt(std::min(x1, x2), std::max(y1, y2));
    const auto [s2, t2] = valueAt(std::max(x1, x2), std::min(y1, y2));
    return TsRange{s1, s2, t1, t2};
}

std::optional<std::size_t> TsDiagram::sampleAt(double x, double y, double radius) const {
    std::optional<std::size_t> best;
    // Distances are compared squared, starting from the radius, so nothing farther away is ever
    // chosen.
    double bestD = radius * radius;
    for (std::size_t n = 0; n < samples_.size(); ++n) {
        const auto [px, py] = pixelOf(samples_[n].s, theta_[n]);
        if (!insidePlot(px, py)) continue; // not drawn
        const double d = (px - x) * (px - x) + (py - y) * (py - y);
        // The <= lets a later sample at the same distance win, as draw paints later dots over
        // earlier ones.
        if (d <= bestD) {
            bestD = d;
            best = n;
        }
    }
    return best;
}

std::string TsDiagram::describe(std::size_t n) const {
    // at() throws std::out_of_range for a number beyond the samples before theta_ is indexed.
    const TsPoint& p = samples_.at(n);
    return fmt::format("station {}, {} m: S {}, T {} \u00b0C, \u03b8 {} \u00b0C, \u03c30 {}",
                       p.station, fmtWD(p.depth, 0, 1), fmtWD(p.s, 0, 3), fmtWD(p.t, 0, 3),
                       fmtWD(theta_[n], 0, 3), fmtWD(sigma0Of(p.s, theta_[n]), 0, 3));
}

std::vector<Isopycnal> TsDiagram::isopycnals() const {
    // σ0 at grid points spanning the plot, cut level by level with the drawing's isoline
    // code: two triangles per grid square, the segments joined into lines.
    const Plot p = plot();
    // kGrid × kGrid points in row order, with b running down the plot and a across, so at(a, b)
    // finds entry b * kGrid + a; x and y are pixels and z is σ0 there.
    std::vector<Point3> grid;
    grid.reserve(std::size_t(kGrid * kGrid));
    double lo = std::numeric_limits<double>::max(), hi = std::numeric_limits<double>::lowest();
    for (int b = 0; b < kGrid; ++b)
        for (int a = 0; a < kGrid; ++a) {
            const double x = p.left + double(a) / (kGrid - 1) * (p.right - p.left);
            const double y = p.top + double(b) / (kGrid - 1) * (p.bottom - p.top);
            const auto [s, t] = valueAt(x, y);
            // Salinity below zero, reachable when a zoomed range extends past 0, is clamped to 0
            // before the conversion.
            const double z = sigma0Of(std::max(s, 0.0), t);
            grid.push_back({x, y, z});
            lo = std::min(lo, z);
            hi = std::max(hi, z);
        }
    std::vector<Isopycnal> out;
    // A flat or undefined σ0 field gives no levels.
    if (!(hi > lo)) return out;
    auto at = [&](int a, int b) -> const Point3& { return grid[std::size_t(b * kGrid + a)]; };
    // About 15 nice levels over the σ0 spread found on the grid, so the lines depend on the
    // current range and size.
    for (double level : levelsIn(lo, hi, niceStep(hi - lo, 15))) {
        std::vector<Segment> segments;
        for (int b = 0; b + 1 < kGrid; ++b)
            for (int a = 0; a + 1 < kGrid; ++a) {
                for (auto cut :
                     {cutTriangle(at(a, b), at(a + 1, b), at(a + 1, b + 1), 0, 0, 1, -level),
                      cutTriangle(at(a, b), at(a + 1, b + 1), at(a, b + 1), 0, 0, 1, -level)})
                    if (cut) segments.push_back(*cut);
            }
        Isopycnal iso{level, {}};
        for (const auto& chain : chainSegments(segments)) {
            std::vector<std::pair<double, double>> line;
            for (const Point3& q : chain)
                line.emplace_back(q.x, q.y);
            // Chains of fewer than two points cannot be drawn and are dropped, as are levels left
            // with no line.
            if (line.size() >= 2) iso.lines.push_back(std::move(line));
        }
        if (!iso.lines.empty()) out.push_back(std::move(iso));
    }
    return out;
}

void TsDiagram::draw(RasterImage& image) const {
    image.reset(width_, height_);
    const Plot p = plot();
    QPainter& g = image.painter();
    g.setFont(legendFont());
    const QFontMetrics fm(g.font());

    // Isopycnals under the samples, their σ0 written at the upper end of each line.
    const auto isos = isopycnals();
    // Label decimals come from the spacing of the first two levels; with fewer than two levels,
    // 1.0 gives whole numbers.
    const double isoStep = isos.size() >= 2 ? isos[1].sigma0 - isos[0].sigma0 : 1.0;
    // The clip includes the frame's right and bottom pixels, hence the +1.
    g.setClipRect(p.left, p.top, p.right - p.left + 1, p.bottom - p.top + 1);
    g.setPen(QColor(toQRgb(kIsopycnalColour)));
    for (const Isopycnal& iso : isos)
        for (const auto& line : iso.lines) {
            QPainterPath path(QPointF(line[0].first, line[0].second));
            for (std::size_t n = 1; n < line.size(); ++n)
                path.lineTo(line[n].first, line[n].second);
            g.drawPath(path);
            // The label goes at the end with the smaller y, higher on screen, moved down by the
            // ascent so the text sits below that point.
            const auto& top = line.front().second < line.back().second ? line.front() : line.back();
            g.drawText(QPointF(top.first + 2, top.second + fm.ascent() + 1),
                       QString::fromStdString(numberText(iso.sigma0, isoStep)));
        }
    g.setClipping(false);
    // The painter is ended after the isopycnals so that the dots, filled next, lie over them; it
    // is taken again for the frame.
    image.end();

    for (std::size_t n = 0; n < samples_.size(); ++n) {
        const auto [x, y] = pixelOf(samples_[n].s, theta_[n]);
        if (!insidePlot(x, y)) continue;
        // Each dot is a 3 × 3 pixel box around the rounded position, coloured by depth, and later
        // samples cover earlier ones.
        const int ix = int(std::lround(x)), iy = int(std::lround(y));
        image.fillBox(ix - kDot, iy - kDot, ix + kDot, iy + kDot,
                      colourOf(depthPalette_, samples_[n].depth));
    }

    // Frame, ticks and titles.
    QPainter& h = image.painter();
    h.setFont(legendFont());
    h.setPen(Qt::black);
    h.drawRect(p.left, p.top, p.right - p.left, p.bottom - p.top);
    // About 8 ticks per axis. pixelOf's second argument does not affect x, nor its first y, so a
    // fixed value fills it.
    const double sStep = niceStep(range_.sMax - range_.sMin, 8);
    for (double s : levelsIn(range_.sMin, range_.sMax, sStep)) {
        const int x = int(std::lround(pixelOf(s, 0).first));
        h.drawLine(x, p.bottom, x, p.bottom + 4);
        const QString t = QString::fromStdString(numberText(s, sStep));
        h.drawText(x - fm.horizontalAdvance(t) / 2, p.bottom + 5 + fm.ascent(), t);
    }
    const double tStep = niceStep(range_.tMax - range_.tMin, 8);
    for (double t : levelsIn(range_.tMin, range_.tMax, tStep)) {
        const int y = int(std::lround(pixelOf(range_.sMin, t).second));
        h.drawLine(p.left - 4, y, p.left, y);
        const QString s = QString::fromStdString(numberText(t, tStep));
        h.drawText(p.left - 6 - fm.horizontalAdvance(s), y + fm.ascent() / 2, s);
    }
    const QString xTitle = QString::fromUtf8(TsSalinityTitle);
    h.drawText((p.left + p.right - fm.horizontalAdvance(xTitle)) / 2,
               p.bottom + 8 + fm.height() + fm.ascent(), xTitle);
    h.save();
    // The y title is drawn in a frame turned a quarter turn left about a point 14 px from the edge
    // at mid-height, so it reads upwards, centred on the plot.
    h.translate(14, (p.top + p.bottom) / 2.0);
    h.rotate(-90);
    const QString yTitle = QString::fromUtf8(TsTemperatureTitle);
    h.drawText(-fm.horizontalAdvance(yTitle) / 2, 0, yTitle);
    h.restore();
    h.drawText(p.right + 12, p.top + fm.ascent(), QStringLiteral("Depth (m)"));
    image.end();
    // The legend bar sits below the "Depth (m)" title and spans the rest of the plot height.
    drawPaletteLegend(image, p.right + 12, p.top + fm.height() + 4, kLegendWidth,
                      p.bottom - p.top - fm.height() - 4, depthPalette_);
    image.end();
}

void TsDiagram::save(const std::string& path) const {
    // Only an ".eps" or ".EPS" ending selects PostScript; paths shorter than four characters and
    // every other ending go to the raster writer.
    const std::string ext = path.size() >= 4 ? path.substr(path.size() - 4) : std::string();
    if (ext == ".eps" || ext == ".EPS") {
        writeEps(path);
        return;
    }
    RasterImage image;
    draw(image);
    writeImageFile(image.image(), path);
}

void TsDiagram::writeEps(const std::string& path) const {
    // Pixels become points, with the vertical axis turned upwards.
    AtomicFile f(path);
    const double H = height_;
    // PostScript's origin is at the bottom, so y becomes height − y, and one pixel becomes one
    // point.
    auto xy = [&](double x, double y) { return fmtWD(x, 0, 2) + " " + fmtWD(H - y, 0, 2); };
    // Channel values 0..255 become 0..1 with three decimals.
    auto rgb = [](Colour c) {
        const QRgb q = toQRgb(c);
        return fmtWD(qRed(q) / 255.0, 0, 3) + " " + fmtWD(qGreen(q) / 255.0, 0, 3) + " " +
               fmtWD(qBlue(q) / 255.0, 0, 3) + " setrgbcolor";
    };
    auto text = [&](const std::string& s, double x, double y) {
        f.line(xy(x, y) + " moveto (" + s + ") show");
    };
    f.line("%!PS-Adobe-3.0 EPSF-3.0");
    f.line("%%BoundingBox: 0 0 " + fmtW(width_, 0) + " " + fmtW(height_, 0));
    f.line("%%Title: T-S diagram");
    f.line("%%EndComments");
    // Helvetica's standard encoding has no degree sign: the axis title needs Latin-1.
    f.line("/Helvetica findfont dup length dict begin {1 index /FID ne {def} {pop pop} ifelse} "
           "forall /Encoding ISOLatin1Encoding def currentdict end /Helvetica-Latin1 exch "
           "definefont pop");
    f.line("/Helvetica-Latin1 findfont 9 scalefont setfont 0.5 setlinewidth");
    // d takes x and y from the stack, fills a 2.4-point square centred there and pops both,
    // matching the screen's 3-pixel dot.
    f.line("/d { 1 index 1.2 sub 1 index 1.2 sub 2.4 2.4 rectfill pop pop } bind def");
    const Plot p = plot();
    // The clip's origin is the plot's lower-left corner, which after the flip is (left, bottom).
    f.line("gsave " + xy(p.left, p.bottom) + " " + fmtWD(p.right - p.left, 0, 2) + " " +
           fmtWD(p.bottom - p.top, 0, 2) + " rectclip");
    f.line(rgb(kIsopycnalColour));
    const auto isos = isopycnals();
    const double isoStep = isos.size() >= 2 ? isos[1].sigma0 - isos[0].sigma0 : 1.0;
    for (const Isopycnal& iso : isos)
        for (const auto& line : iso.lines) {
            f.line("newpath " + xy(line[0].first, line[0].second) + " moveto");
            for (std::size_t n = 1; n < line.size(); ++n)
                f.line(xy(line[n].first, line[n].second) + " lineto");
            f.line("stroke");
            const auto& top = line.front().second < line.back().second ? line.front() : line.back();
            // 9 points down puts the baseline of the 9-point font below the line's upper end, as
            // the ascent does on screen.
            text(numberText(iso.sigma0, isoStep), top.first + 2, top.second + 9);
        }
    // All bits start set, so the first drawn dot always emits its colour; after that a colour is
    // written only when it changes.
    Colour last = ~Colour(0);
    for (std::size_t n = 0; n < samples_.size(); ++n) {
        const auto [x, y] = pixelOf(samples_[n].s, theta_[n]);
        if (!insidePlot(x, y)) continue;
        const Colour c = colourOf(depthPalette_, samples_[n].depth);
        if (c != last) f.line(rgb(last = c));
        f.line(xy(x, y) + " d");
    }
    f.line("grestore 0 setgray");
    f.line("newpath " + xy(p.left, p.bottom) + " moveto " + xy(p.right, p.bottom) + " lineto " +
           xy(p.right, p.top) + " lineto " + xy(p.left, p.top) + " lineto closepath stroke");
    const double sStep = niceStep(range_.sMax - range_.sMin, 8);
    for (double s : levelsIn(range_.sMin, range_.sMax, sStep))
        text(numberText(s, sStep), pixelOf(s, 0).first - 6, p.bottom + 14);
    const double tStep = niceStep(range_.tMax - range_.tMin, 8);
    for (double t : levelsIn(range_.tMin, range_.tMax, tStep))
        text(numberText(t, tStep), p.left - 30, pixelOf(range_.sMin, t).second + 3);
    text("Salinity", (p.left + p.right) / 2.0 - 18, p.bottom + 32);
    f.line("gsave " + xy(18, (p.top + p.bottom) / 2.0 + 60) +
           " translate 90 rotate 0 0 moveto (Potential temperature \\(\\260C\\)) show grestore");
    // The depth legend as on the screen: one box per colour step, the deepest at the top.
    const Palette& dp = depthPalette_;
    // One legend box per palette step: a maximum of 250 with step 50 gives 5 boxes, each (plot
    // height − 20) / 5 high, which is 80 at 480 pixels.
    const int steps = int(std::lround((dp.max - dp.min) / dp.zFillStep));
    const double boxH = (p.bottom - p.top - 20.0) / std::max(steps, 1);
    text("Depth (m)", p.right + 12, p.top + 9);
    for (int k = 0; k < steps; ++k) {
        const double y = p.top + 20 + k * boxH;
        // Box k takes the colour of the middle of its band, counted down from the maximum, so the
        // deepest box is at the top; its label, the band's upper depth, goes at the box's top.
        f.line(rgb(colourOf(dp, dp.max - (k + 0.5) * dp.zFillStep)));
        // rectfill takes the lower-left corner, which is the box bottom y + boxH after the flip.
        f.line(xy(p.right + 12, y + boxH) + " " + fmtWD(kLegendWidth, 0, 0) + " " +
               fmtWD(boxH, 0, 2) + " rectfill");
        f.line("0 setgray");
        text(numberText(dp.max - k * dp.zFillStep, dp.zFillStep), p.right + 36, y + 4);
    }
    // The bottom label closes the scale at the palette minimum.
    text(numberText(dp.min, dp.zFillStep), p.right + 36, p.top + 20 + steps * boxH + 4);
    f.line("showpage");
    f.line("%%EOF");
    f.commit();
}

} // namespace quorlen
