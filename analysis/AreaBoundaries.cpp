// Area boundaries: page <-> degrees and minutes, checks, boundaries files.
#include "analysis/AreaBoundaries.h"

#include "core/Coordinates.h"
#include "core/Format.h"

#include <algorithm>

namespace quorlen {

namespace {

// Two degree digits and the minutes, cut to the four digits the field holds.
std::string ddmmField(double angle) {
    return angleText(angle, false).substr(0, 4);
}

std::optional<double> degreesOfField(const std::string& ddmm) {
    auto v = parseReal(ddmm);
    if (!v) return std::nullopt;
    return degreesOfDDMM(*v);
}

} // namespace

AreaBoundaryTexts areaBoundaryTexts(const Workspace& ws, const AreaBounds& page) {
    AreaBoundaryTexts t;
    auto [latB, lonB] = latLonOf(ws.model, ws.projection, page.xB, page.yB);
    auto [latE, lonE] = latLonOf(ws.model, ws.projection, page.xE, page.yE);
    t.LonBegin = ddmmField(lonB);
    t.LonEnd = ddmmField(lonE);
    t.LatBegin = ddmmField(latB);
    t.LatEnd = ddmmField(latE);
    t.Min = fmtGeneral(page.zB, 4);
    t.Max = fmtGeneral(page.zE, 4);
    t.autoMinMax = page.zB > page.zE;
    return t;
}

bool coordinateTextValid(const std::string& ddmm) {
    auto v = parseInt(ddmm);
    return v && *v >= 0 && *v % 100 < 60;
}

bool rangeTextValid(const std::string& text) {
    return parseReal(text).has_value();
}

std::optional<AreaBounds> requestedArea(const Workspace& ws, const AreaBoundaryTexts& t) {
    const Model& m = ws.model;
    auto latB = degreesOfField(t.LatBegin), lonB = degreesOfField(t.LonBegin);
    auto latE = degreesOfField(t.LatEnd), lonE = degreesOfField(t.LonEnd);
    if (!latB || !lonB || !latE || !lonE) return std::nullopt;
    double x1 = roundHalfEven(gridColumn(ws, *latB, *lonB));
    double y1 = roundHalfEven(gridRow(ws, *latB, *lonB));
    double x2 = roundHalfEven(gridColumn(ws, *latE, *lonE));
    double y2 = roundHalfEven(gridRow(ws, *latE, *lonE));
    x1 = std::max(x1, double(m.iBegin));
    x2 = std::min(x2, double(m.iEnd));
    y1 = std::max(y1, double(m.jBegin));
    y2 = std::min(y2, double(m.jEnd));
    double lo = 99, hi = -99;
    if (!t.autoMinMax) {
        auto a = parseReal(t.Min), b = parseReal(t.Max);
        if (!a || !b) return std::nullopt;
        lo = *a;
        hi = *b;
    }
    if (!(x1 < x2 && y1 < y2 && (t.autoMinMax || lo < hi))) return std::nullopt;
    return AreaBounds{x1, x2, y1, y2, lo, hi};
}

AreaBoundaryTexts readAreaBoundaries(const std::string& path) {
    BoundaryTexts f = readBoundaryFile(path, 6);
    AreaBoundaryTexts t{f[0], f[1], f[2], f[3], f[4], f[5], false};
    t.autoMinMax = *parseReal(t.Min) > *parseReal(t.Max); // both checked by the reader
    return t;
}

void saveAreaBoundaries(const std::string& path, const AreaBoundaryTexts& t) {
    writeBoundaryFile(path, {t.LonBegin, t.LonEnd, t.LatBegin, t.LatEnd, t.Min, t.Max});
}

} // namespace quorlen
