// Area boundaries: page <-> degrees and minutes, checks, boundaries files.
#include "analysis/AreaBoundaries.h"

#include "core/Coordinates.h"
#include "core/Format.h"

#include <algorithm>

namespace quorlen {

namespace {

// Degrees and whole minutes with the hemisphere, so that a western or southern area reads
// back as it is shown.
std::string coordinateField(double angle, bool latitude) {
    return hemisphereText(angle, latitude, true);
}

// A boundaries file line as the field shows it; a line that is no angle is shown as it stands
// and refused when the dialog is confirmed.
std::string fieldOfFileLine(const std::string& line, bool latitude) {
    auto a = angleOfText(line);
    return a ? coordinateField(*a, latitude) : line;
}

std::string fileLineOfField(const std::string& field) {
    auto a = angleOfText(field);
    return a ? ddmmText(*a) : field;
}

} // namespace

AreaBoundaryTexts areaBoundaryTexts(const Workspace& ws, const AreaBounds& page) {
    AreaBoundaryTexts t;
    auto [latB, lonB] = latLonOf(ws.model, ws.projection, page.xB, page.yB);
    auto [latE, lonE] = latLonOf(ws.model, ws.projection, page.xE, page.yE);
    t.LonBegin = coordinateField(lonB, false);
    t.LonEnd = coordinateField(lonE, false);
    t.LatBegin = coordinateField(latB, true);
    t.LatEnd = coordinateField(latE, true);
    t.Min = fmtGeneral(page.zB, 4);
    t.Max = fmtGeneral(page.zE, 4);
    t.autoMinMax = page.zB > page.zE;
    return t;
}

bool coordinateTextValid(const std::string& text) {
    return angleOfText(text).has_value();
}

bool rangeTextValid(const std::string& text) {
    return parseReal(text).has_value();
}

std::optional<AreaBounds> requestedArea(const Workspace& ws, const AreaBoundaryTexts& t) {
    const Model& m = ws.model;
    auto latB = angleOfText(t.LatBegin), lonB = angleOfText(t.LonBegin);
    auto latE = angleOfText(t.LatEnd), lonE = angleOfText(t.LonEnd);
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
    AreaBoundaryTexts t{fieldOfFileLine(f[0], false),
                        fieldOfFileLine(f[1], false),
                        fieldOfFileLine(f[2], true),
                        fieldOfFileLine(f[3], true),
                        f[4],
                        f[5],
                        false};
    t.autoMinMax = *parseReal(t.Min) > *parseReal(t.Max); // both checked by the reader
    return t;
}

void saveAreaBoundaries(const std::string& path, const AreaBoundaryTexts& t) {
    writeBoundaryFile(path, {fileLineOfField(t.LonBegin), fileLineOfField(t.LonEnd),
                             fileLineOfField(t.LatBegin), fileLineOfField(t.LatEnd), t.Min, t.Max});
}

} // namespace quorlen
