// New region grid: block averages, lake removal, smoothing and the region file writer.
#include "analysis/NewRegionGrid.h"

#include "analysis/TukeyFilter.h"
#include "core/AtomicFile.h"
#include "core/Coordinates.h"
#include "core/Format.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace quorlen {

namespace {

std::string trimmed(const std::string& s) {
    // Strips spaces, tabs, CR and LF from both ends; a line made only of these gives an empty
    // string.
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// Origin texts and offsets of the new grid's header. The offsets put the first new cell at
// the geographic position of the centre of the block it averages, read back through the
// same conversions the loaded region uses.
struct Header {
    std::string lat, lon;
    double xOffset = 0, yOffset = 0;
};

Header headerOf(const Workspace& ws, const NewGridArea& area, int n) {
    const Model& m = ws.model;
    // The centre of the first block in old cell coordinates: for x0 = 1 and n = 3 it is 2, the
    // middle cell; for n = 2 it is 1.5, between cells 1 and 2.
    const double xc = area.x0 + n / 2.0 - 0.5, yc = area.y0 + n / 2.0 - 0.5;
    Header h;
    // Without offsets, the origin texts are the latitude and longitude of that centre, and both
    // offsets stay 0.
    if (!m.HasOffsets) {
        auto [lat, lon] = latLonOf(m, ws.projection, xc, yc);
        h.lat = angleText(lat, false);
        h.lon = angleText(lon, false);
        return h;
    }
    h.lon = "0000";
    // A projected grid moves its offsets by the metres from the first used cell to the block
    // centre.
    if (m.Projected) {
        h.lat = "9900";
        h.xOffset = m.XOffset + (xc - m.iBegin) * m.CellSize;
        h.yOffset = m.YOffset + (yc - m.jBegin) * m.CellSize;
        return h;
    }
    const double lat = latitudeOf(m, ws.projection, xc, yc);
    // The latitude text keeps only the whole degrees, truncated toward zero, followed by "00"; the
    // remaining fraction goes into yOffset.
    const double degrees = std::trunc(lat);
    h.lat = fmtZeros(degrees, 2, 0) + "00";
    h.yOffset =
        m.YOffset - (yc - m.jBegin) * m.CellSize + (degrees - m.LatOrigin) * MetresPerDegree;
    // The new origin longitude is 0: an old one is carried into the offset at the first
    // row's latitude (exact when the region's own origin longitude is 0, as such grids have).
    h.xOffset = m.XOffset - (xc - m.iBegin) * m.CellSize -
                m.LonOrigin * MetresPerDegree * std::cos(lat * ShortDegree);
    return h;
}

} // namespace

std::vector<std::string> newGridBoundaryLines(const Model& m, const NewGridArea& area) {
    double dmax = -999;
    // The deepest point of the area, clipped to the grid; it stays -999 when the area misses the
    // grid.
    for (int i = std::max(area.x0, m.iBegin); i <= std::min(area.x1, m.iEnd); ++i)
        for (int j = std::max(area.y0, m.jBegin); j <= std::min(area.y1, m.jEnd); ++j)
            dmax = std::max(dmax, double(m.Depth(i, j)));
    int B = 0;
    while (B < m.nLayers && m.LayerDepth[std::size_t(B)] < dmax)
        ++B;
    B = std::max(B, 1);
    std::vector<std::string> lines;
    for (int k = 0; k < B; ++k)
        lines.push_back(fmtFixedSig(m.LayerDepth[std::size_t(k)], 4, 1));
    lines.push_back(fmtFixedSig(NewGridBottomLine, 4, 1));
    return lines;
}

std::vector<std::string> boundaryLineErrors(const std::vector<std::string>& lines) {
    std::vector<std::string> errors;
    for (std::size_t k = 0; k < lines.size(); ++k)
        if (!parseReal(lines[k]))
            errors.push_back("Check layers' boundaries. Line " + std::to_string(k + 1) +
                             " can not be converted to real value");
    return errors;
}

double newMinDelOf(const std::string& text, Messages& msg) {
    auto v = parseReal(text);
    // NaN and infinities count as not a number.
    if (!v || !std::isfinite(*v)) {
        msg.information("Something wrong with newMinDel value. newMinDel:=0.1");
        return 0.1;
    }
    return *v <= 0 ? 0.1 : *v;
}

int newGridSize(int from, int to, int n) {
    // For from = 1 and to = 10, n = 3 gives 4 and n = 2 gives 4.5 rounded to 4, plus 1, so 5; from
    // == to gives 1.
    return std::max(1, int(roundHalfEven(double(to - from) / n)) + 1);
}

Field2D averagedDepths(const Model& m, const NewGridArea& area, int n) {
    const int nI = newGridSize(area.x0, area.x1, n), nJ = newGridSize(area.y0, area.y1, n);
    Field2D D;
    D.allocate(nI - 1, nJ - 1);
    // A block counts as water only when more than half of its n² cells are deeper than 1e-6. Cells
    // clipped off outside the grid count as land: n = 3 needs at least 5 water cells, n = 2 needs
    // 3.
    const double half = double(n) * n / 2;
    for (int p = 0; p < nI; ++p) {
        // Each block is clipped to the grid's used columns and rows.
        const int i0 = std::max(area.x0 + p * n, m.iBegin);
        const int i1 = std::min(area.x0 + p * n + n - 1, m.iEnd);
        for (int q = 0; q < nJ; ++q) {
            const int j0 = std::max(area.y0 + q * n, m.jBegin);
            const int j1 = std::min(area.y0 + q * n + n - 1, m.jEnd);
            int count = 0;
            double sum = 0;
            for (int i = i0; i <= i1; ++i)
                for (int j = j0; j <= j1; ++j)
                    if (double d = m.Depth(i, j); d > 1e-6) {
                        ++count;
                        sum += d;
                    }
            // The mean is taken over the water cells only, so land cells do not pull the depth
            // toward 0.
            D(p, q) = count > half ? float(sum / count) : 0.0f;
        }
    }
    return D;
}

bool removeLakes(Field2D& D, int p, int q) {
    // The negated comparison also rejects a NaN start depth.
    if (!D.contains(p, q) || !(D(p, q) >= 0.01f)) return false;
    const std::size_t nI = std::size_t(D.ni()), nJ = std::size_t(D.nj()), size = nI * nJ;
    float* d = D.data();
    // 1 = water not reached yet, 2 = reached; an explicit stack instead of recursion.
    std::vector<std::uint8_t> state(size);
    for (std::size_t c = 0; c < size; ++c)
        state[c] = d[c] >= 0.01f ? 1 : 0;
    std::vector<std::size_t> todo;
    auto reach = [&](std::size_t c) {
        if (state[c] != 1) return;
        state[c] = 2;
        todo.push_back(c);
    };
    // Cells are flattened as p * nJ + q, matching the i = c / nJ split below.
    reach(std::size_t(p) * nJ + std::size_t(q));
    while (!todo.empty()) {
        const std::size_t c = todo.back();
        todo.pop_back();
        const std::size_t i = c / nJ, j = c - i * nJ;
        if (i > 0) reach(c - nJ);
        if (i + 1 < nI) reach(c + nJ);
        if (j > 0) reach(c - 1);
        if (j + 1 < nJ) reach(c + 1);
    }
    // Every unreached cell is set to 0, including shallow ones below 0.01 that were already land.
    for (std::size_t c = 0; c < size; ++c)
        if (state[c] != 2) d[c] = 0;
    return true;
}

bool writeNewRegionGrid(const Workspace& ws, const NewGridArea& area, const NewGridParams& p,
                        Messages& msg) {
    const Model& m = ws.model;
    const int n = std::max(p.n, 1);
    const int width = area.x1 - area.x0 + 1, height = area.y1 - area.y0 + 1;
    // A block wider or taller than the area is refused even when the other side fits.
    if (n > width || n > height) {
        msg.error("The block of " + std::to_string(n) + " x " + std::to_string(n) +
                  " cells is larger than the area of " + std::to_string(width) + " x " +
                  std::to_string(height) + " cells");
        return false;
    }
    const auto errors = boundaryLineErrors(p.boundaries);
    // Parse errors are reported one by one; the "two lines needed" message appears only when there
    // were none.
    if (p.boundaries.size() < 2 || !errors.empty()) {
        for (const auto& e : errors)
            msg.error(e);
        if (errors.empty())
            msg.error("Check layers' boundaries: the surface and one more line are needed");
        return false;
    }

    Field2D D = averagedDepths(m, area, n);
    if (p.removeLakes) {
        // The point is an old cell; it lies in the new cell of the block that contains it.
        const int dx = p.xIndex - area.x0, dy = p.yIndex - area.y0;
        // Integer division truncates toward zero, so an offset of -2 with n = 3 would land in
        // block 0. Mapping negative offsets to -1 makes contains() reject them.
        const int pi = dx >= 0 ? dx / n : -1, qi = dy >= 0 ? dy / n : -1;
        if (!D.contains(pi, qi)) {
            msg.error("The point of the main area (" + std::to_string(p.xIndex) + ", " +
                      std::to_string(p.yIndex) + ") lies outside the new grid");
            return false;
        }
        if (!removeLakes(D, pi, qi)) {
            msg.error("The point of the main area (" + std::to_string(p.xIndex) + ", " +
                      std::to_string(p.yIndex) + ") lies on land in the new grid");
            return false;
        }
    }
    // Smoothing runs after lake removal, over the whole new grid.
    if (p.useTukey) TukeyFilter(D, 0, D.ni() - 1, 0, D.nj() - 1, 1e-6);

    const Header h = headerOf(ws, area, n);
    // The last boundary line is the bottom line, so the layer count is one less than the number of
    // lines.
    const int L = int(p.boundaries.size()) - 1;
    std::string line;
    appendW(line, D.ni(), 6);
    appendW(line, D.nj(), 6);
    appendW(line, L, 5);
    // The cell size is n old cells; it is written negative when the region has offsets.
    appendWD(line, m.HasOffsets ? -m.CellSize * n : m.CellSize * n, 8, 1);
    line += " " + h.lat + " " + h.lon;
    if (m.HasOffsets) {
        appendWD(line, h.xOffset, 11, 1);
        line += " ";
        appendWD(line, h.yOffset, 11, 1);
    }
    AtomicFile f(p.fileName);
    f.line(line + " ");
    line.clear();
    // The surface line is skipped; the second line onward is written trimmed, each followed by a
    // space.
    for (std::size_t k = 1; k < p.boundaries.size(); ++k)
        line += trimmed(p.boundaries[k]) + " ";
    f.line(line);
    // Rows are written from the last q down to 0, each value preceded by a space, 6 wide with 2
    // decimals.
    for (int q = D.nj() - 1; q >= 0; --q) {
        line.clear();
        for (int i = 0; i < D.ni(); ++i) {
            line += ' ';
            appendWD(line, D(i, q), 6, 2);
        }
        f.line(line);
    }
    // The minimum thickness is written last with no line end; commit then puts the file in place.
    f.write(fmtWD(p.newMinDel, 6, 2));
    f.commit();
    return true;
}

} // namespace quorlen
