// Cross-section vertex files and river point files.
#include "core/SectionFiles.h"

#include "core/AtomicFile.h"
#include "core/FileError.h"
#include "core/FileExcerpt.h"
#include "core/Format.h"
#include "core/InputFile.h"
#include "core/Workspace.h"

#include <algorithm>
#include <cmath>

namespace quorlen {

namespace {
// The blank-separated tokens of one line.
std::vector<std::string_view> tokensOf(std::string_view line) {
    // Splits on spaces and tabs only, and runs of them yield no empty tokens, so " 1\t 2 " gives
    // "1" and "2"; the views point into `line` and last only as long as its text.
    std::vector<std::string_view> t;
    std::size_t p = 0;
    while (p < line.size()) {
        while (p < line.size() && (line[p] == ' ' || line[p] == '\t'))
            ++p;
        std::size_t e = p;
        while (e < line.size() && line[e] != ' ' && line[e] != '\t')
            ++e;
        if (e > p) t.push_back(line.substr(p, e - p));
        p = e;
    }
    return t;
}

// Calls `each(lineNumber, lineText)` for every line; CR LF, LF and CR all end a line.
template <class F> void forEachLine(std::string_view text, F each) {
    // Lines are numbered from 1. The loop stops at the end of the text, so "a\n" gives one line
    // and no empty second one.
    int n = 0;
    std::size_t p = 0;
    while (p < text.size()) {
        std::size_t e = text.find_first_of("\r\n", p);
        if (e == std::string_view::npos) e = text.size();
        each(++n, text.substr(p, e - p));
        // A CR directly followed by LF is one line end, so "a\r\nb" gives two lines and not an
        // empty one between them; a lone CR or LF ends a line by itself.
        if (e < text.size() && text[e] == '\r' && e + 1 < text.size() && text[e + 1] == '\n') ++e;
        p = e + 1;
    }
}

// The numbers of a line's tokens.
double numberOf(std::string_view token, const std::string& path, int line) {
    // parseReal gives no value for a token that is not a number; the error quotes the token and
    // names the line.
    auto r = parseReal(token);
    if (!r) throw FileError(path, line, quotedExcerpt(token) + " is not a number");
    return *r;
}
} // namespace

CSVertex vertexAt(const Workspace& ws, double x, double y) {
    auto [lat, lon] = latLonOf(ws.model, ws.projection, x, y);
    return {x, y, lat, lon};
}

namespace {
// Half a unit of the last decimal written.
constexpr double WrittenRounding = 0.5e-4;

// How far (columns, rows) the position of `v` may move when its numbers are written with 4
// decimals and read back: the rounding of x and y, or that of the latitude and longitude
// carried onto the grid (twice over, for the arithmetic of the conversions).
std::pair<double, double> roundingOnGrid(const Workspace& ws, const CSVertex& v) {
    // Moves the latitude and longitude by each of the four corners of ±0.5e-4 and keeps the
    // largest change of column and of row; doubled, and never below WrittenRounding, which is the
    // rounding of an x or y written directly.
    const double x0 = gridColumn(ws, v.lat, v.lon), y0 = gridRow(ws, v.lat, v.lon);
    double dx = 0, dy = 0;
    for (double a : {-WrittenRounding, WrittenRounding})
        for (double b : {-WrittenRounding, WrittenRounding}) {
            dx = std::max(dx, std::fabs(gridColumn(ws, v.lat + a, v.lon + b) - x0));
            dy = std::max(dy, std::fabs(gridRow(ws, v.lat + a, v.lon + b) - y0));
        }
    return {std::max(2 * dx, WrittenRounding), std::max(2 * dy, WrittenRounding)};
}
} // namespace

std::optional<CSVertex> vertexOnGrid(const Workspace& ws, const CSVertex& v) {
    const Model& m = ws.model;
    // The edge lies half a cell beyond the outer centres: with iBegin 1 and iEnd 100, x may run
    // from 0.5 to 100.5.
    const double x0 = m.iBegin - 0.5, x1 = m.iEnd + 0.5, y0 = m.jBegin - 0.5, y1 = m.jEnd + 0.5;
    // A vertex on the grid is returned unchanged, with its latitude and longitude as given.
    if (v.x >= x0 && v.x <= x1 && v.y >= y0 && v.y <= y1) return v;
    // A NaN fails the range test above and is refused here, before a tolerance is worked out from
    // it.
    if (!std::isfinite(v.x) || !std::isfinite(v.y)) return std::nullopt;
    const auto [tx, ty] = roundingOnGrid(ws, v);
    if (v.x < x0 - tx || v.x > x1 + tx || v.y < y0 - ty || v.y > y1 + ty) return std::nullopt;
    // Within the tolerance the vertex is clamped onto the edge and its latitude and longitude are
    // taken anew from the clamped position. With tx 0.0001, x 100.50003 becomes 100.5, which then
    // reads back inside.
    return vertexAt(ws, std::clamp(v.x, x0, x1), std::clamp(v.y, y0, y1));
}

char vertexLetter(std::size_t index) {
    // Index 26 gives 'A' again and 27 gives 'B'.
    return char('A' + index % 26);
}

std::vector<CSVertex> parseCSText(std::string_view text, const std::string& path,
                                  const Workspace& ws) {
    std::vector<CSVertex> out;
    forEachLine(text, [&](int line, std::string_view s) {
        auto t = tokensOf(s);
        if (t.empty()) return;
        if (t.size() != 2 && t.size() != 4)
            throw FileError(path, line,
                            "a vertex line holds \"x y\" or \"x y lat lon\", not " +
                                std::to_string(t.size()) + " numbers");
        double v[4] = {};
        for (std::size_t k = 0; k < t.size(); ++k)
            v[k] = numberOf(t[k], path, line);
        // With four numbers, the x and y in the file are ignored and the position comes from the
        // latitude and longitude.
        CSVertex p = t.size() == 2 ? vertexAt(ws, v[0], v[1])
                                   : CSVertex{gridColumn(ws, v[2], v[3]), gridRow(ws, v[2], v[3]),
                                              v[2], v[3]};
        // A throw from inside the callback ends the whole parse, so none of the vertices read so
        // far are returned.
        auto onGrid = vertexOnGrid(ws, p);
        if (!onGrid)
            throw FileError(path, line,
                            "the vertex (" + fmtGeneral(p.x, 6) + " " + fmtGeneral(p.y, 6) +
                                ") lies outside the region grid");
        out.push_back(*onGrid);
    });
    return out;
}

std::vector<CSVertex> readCSFile(const std::string& path, const Workspace& ws) {
    return parseCSText(regularFileText(path, MaxSmallFileBytes), path, ws);
}

void writeCSFile(const std::string& path, const std::vector<CSVertex>& vertices) {
    AtomicFile f(path);
    std::string line;
    for (const CSVertex& v : vertices) {
        line.clear();
        // Each number is 10 wide with 4 decimals. This is the rounding that vertexOnGrid allows
        // for when the file is read back.
        appendWD(line, v.x, 10, 4);
        appendWD(line, v.y, 10, 4);
        appendWD(line, v.lat, 10, 4);
        appendWD(line, v.lon, 10, 4);
        f.line(line);
    }
    f.commit();
}

void RiverPoints::reset(const Model& m) {
    points.clear();
    // The grid has iEnd columns and jEnd rows, and every cell starts at 0, meaning no point.
    grid.allocate(m.iEnd, m.jEnd);
}

RiverFileContent parseRiverText(std::string_view text, const std::string& path,
                                const Workspace& ws) {
    const Model& m = ws.model;
    RiverFileContent out;
    bool ended = false;
    forEachLine(text, [&](int line, std::string_view s) {
        auto t = tokensOf(s);
        if (line == 1 || t.empty() || ended) return; // the header, blank lines, past the end
        // Tokens after the fourth are ignored, so the i and j columns that writeRiverFile adds do
        // no harm.
        if (t.size() < 4)
            throw FileError(path, line, "a river point line holds ID, lat, lon and Direction");
        double v[4];
        for (int k = 0; k < 4; ++k)
            v[k] = numberOf(t[std::size_t(k)], path, line);
        // The ID and the Direction must be whole and no larger than 1e9 in size, so that the int
        // conversions below fit.
        for (int k : {0, 3})
            if (v[k] != std::trunc(v[k]) || std::fabs(v[k]) > 1e9)
                throw FileError(path, line,
                                "\"" + std::string(t[std::size_t(k)]) + "\" is not a whole number");
        RiverPoint p{.ID = int(v[0]), .lat = v[1], .lon = v[2], .Direction = int(v[3])};
        // The end test comes after the checks above, so an end line with a bad token still throws.
        if (p.ID <= 0) {
            ended = true;
            return;
        }
        // Ties round to even: a column of 10.5 gives 10 and one of 11.5 gives 12.
        const double x = roundHalfEven(gridColumn(ws, p.lat, p.lon));
        const double y = roundHalfEven(gridRow(ws, p.lat, p.lon));
        // The test is negated so that a NaN position counts as out of bounds.
        if (!(x >= m.iBegin && x <= m.iEnd && y >= m.jBegin && y <= m.jEnd)) {
            // Points outside the region are skipped and do not count toward MaxRiverPoints.
            out.outOfBounds.push_back(p.ID);
            return;
        }
        // The throw comes when one more point would be stored past MaxRiverPoints, so the 1001st
        // in-bounds point fails.
        if (out.points.size() == std::size_t(MaxRiverPoints))
            throw FileError(path, line,
                            "more than " + std::to_string(MaxRiverPoints) + " river points");
        p.i = int(x);
        p.j = int(y);
        out.points.push_back(p);
    });
    return out;
}

std::string riverOutOfBoundsText(const std::vector<int>& ids) {
    if (ids.empty()) return {};
    if (ids.size() == 1) return "River with ID= " + fmtW(ids[0], 0) + " is out of bounds";
    constexpr std::size_t Listed = 10;
    std::string s = fmtW(long(ids.size()), 0) + " river points are out of bounds: IDs ";
    const std::size_t shown = std::min(ids.size(), Listed);
    for (std::size_t k = 0; k < shown; ++k) {
        // " and " comes before the last ID only when every ID is listed. With 4, 7 and 9 the text
        // ends "IDs 4, 7 and 9"; with 12 IDs, ten are joined by commas and " and 2 more" follows.
        if (k > 0) s += k + 1 == ids.size() ? " and " : ", ";
        s += fmtW(ids[k], 0);
    }
    if (ids.size() > shown) s += " and " + fmtW(long(ids.size() - shown), 0) + " more";
    return s;
}

RiverFileContent readRiverFile(const std::string& path, const Workspace& ws) {
    return parseRiverText(regularFileText(path, MaxSmallFileBytes), path, ws);
}

void writeRiverFile(const std::string& path, const std::vector<RiverPoint>& points) {
    AtomicFile f(path);
    f.line("AreaCode Lat Lon Direction");
    std::string line;
    for (const RiverPoint& p : points) {
        // Writing stops at the first ID of 0 or less, the same mark that ends the list when it is
        // read.
        if (p.ID <= 0) break;
        line.clear();
        appendW(line, p.ID, 5);
        appendWD(line, p.lat, 9, 4);
        appendWD(line, p.lon, 9, 4);
        appendW(line, p.Direction, 5);
        appendW(line, p.i, 5);
        appendW(line, p.j, 5);
        f.line(line);
    }
    f.commit();
}

void placeRiverPoints(RiverPoints& r, const Model& m, const std::vector<RiverPoint>& points) {
    r.reset(m);
    for (const RiverPoint& p : points) {
        r.points.push_back(p);
        // Each cell holds the 1-based place of its point in the list. A later point in the same
        // cell overwrites the number, and a point outside the grid is listed but not marked.
        if (r.grid.contains(p.i, p.j)) r.grid(p.i, p.j) = int(r.points.size());
    }
}

} // namespace quorlen
