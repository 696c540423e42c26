// PrepareCellData and InterpolField.
#include "analysis/Interpolation.h"

#include "analysis/GriddedDataLogic.h"
#include "core/AtomicFile.h"
#include "core/Coordinates.h"
#include "core/Format.h"
#include "core/Workspace.h"
#include "stations/Parameters.h"

#include <SQLiteCpp/Statement.h>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace quorlen {

// Upper-cases the code byte by byte and compares it with each ParamCode entry in turn, so "ab" and
// "AB" find the same index; an empty or unknown code gives nullopt.
std::optional<int> parameterIndex(const std::string& code) {
    std::string u;
    for (char c : code)
        u += char(std::toupper(static_cast<unsigned char>(c)));
    for (int p = 0; p < nParams; ++p)
        if (ParamCode[std::size_t(p)] == u) return p;
    return std::nullopt;
}

void PrepareCellData(const Workspace& ws, SQLite::Database& store, const RequestArea& a,
                     const std::string& FieldName, int n, bool withQuestion,
                     const std::string& path) {
    // A block wider than the region would put every block mean outside the grid.
    const Model& grid = ws.model;
    // The larger of the region's column and row counts, in cells; for columns 1..40 and rows 1..25
    // it is 40, so n = 41 throws. This check runs before the parameter is looked up and before n
    // is raised to 1.
    const int across = std::max(grid.iEnd - grid.iBegin + 1, grid.jEnd - grid.jBegin + 1);
    if (n > across)
        throw std::runtime_error("The averaging cell (" + fmtGeneral(n * grid.CellSize / 1000, 6) +
                                 " km) is larger than the region (" +
                                 fmtGeneral(across * grid.CellSize / 1000, 6) +
                                 " km across): choose a smaller one");
    // The code goes into the statement's text, so only the twelve known columns may.
    auto p = parameterIndex(FieldName);
    if (!p) throw std::invalid_argument("\"" + FieldName + "\" is not a station parameter");
    // A block side of 0 or less becomes 1, so each block is a single cell and the divisions below
    // never divide by zero.
    if (n < 1) n = 1;
    const std::string code(ParamCode[std::size_t(*p)]);
    const Model& m = ws.model;

    // Blocks per direction are ceil((iE - iB) / n) + 1: for iB = 1, iE = 10 and n = 3 that is 4,
    // and cell 10 falls in block (10 - 1) / 3 = 3. When iE < iB the count is clamped to 0.
    const int nbi = std::max(0, int(std::ceil(double(a.iE - a.iB) / n)) + 1);
    const int nbj = std::max(0, int(std::ceil(double(a.jE - a.jB) / n)) + 1);
    // Layer indices 0..nLayers each get their own slot in every block.
    const int nk = m.nLayers + 1;
    std::vector<double> sum(std::size_t(nbi) * nbj * nk, 0.0);
    std::vector<int> count(sum.size(), 0);
    // Flattened index of block (bi, bj) and layer k, with k varying fastest.
    auto at = [&](int bi, int bj, int k) { return (std::size_t(bi) * nbj + bj) * nk + k; };

    AtomicFile out(path);
    // First line: the area's column and row bounds and the block side, each right-aligned in 6
    // characters.
    out.line(fmtW(a.iB, 6) + fmtW(a.iE, 6) + fmtW(a.jB, 6) + fmtW(a.jE, 6) + fmtW(n, 6));

    // The code becomes both the value column and the flag column q<code>. Only rows whose flag is
    // above 0 are read.
    std::string sql = "select server_id, id, Latitude, Longitude, ObsDep as H, \n" + code +
                      " as P from HydroChem where \nq" + code + " > 0 ";
    // Without questionable values the flag must also be below 9.
    if (!withQuestion) sql += "\n and q" + code + " < 9";
    SQLite::Statement q(store, sql);
    while (q.executeStep()) {
        const double lat = q.getColumn(2).getDouble(), lon = q.getColumn(3).getDouble();
        // Station positions are rounded to whole cells, halves to even.
        const double gi = roundHalfEven(gridColumn(m, ws.projection, lat, lon));
        const double gj = roundHalfEven(gridRow(m, ws.projection, lat, lon));
        // A station must lie both inside the grid and inside the request area.
        if (!(gi >= m.iBegin && gi <= m.iEnd && gj >= m.jBegin && gj <= m.jEnd)) continue;
        if (!(gi >= a.iB && gi <= a.iE && gj >= a.jB && gj <= a.jE)) continue;
        const int i = int(gi), j = int(gj);
        const int k = m.LayerOfDepth(q.getColumn(4).getDouble(), 1, m.nLayers + 1);
        // A station deeper than the cell's own layers is dropped; a land cell has no layers, so
        // its stations are dropped too.
        if (m.LayerCount(i, j) < k) continue;
        // A value that is absent while its flag says present counts as 0.
        const std::size_t c = at((i - a.iB) / n, (j - a.jB) / n, k);
        sum[c] += q.getColumn(5).getDouble();
        ++count[c];
    }

    // The offset that places a block mean at its block's centre: 0 for n = 1, 1 for n = 2, 2 for n
    // = 3 (1.5 rounded to even), and 2 for n = 5.
    const int h = n < 2 ? 0 : int(roundHalfEven(n / 2.0));
    std::string line;
    for (int bi = 0; bi < nbi; ++bi)
        for (int bj = 0; bj < nbj; ++bj)
            for (int k = 0; k < nk; ++k) {
                const std::size_t c = at(bi, bj, k);
                // Blocks and layers without a station write no line.
                if (count[c] == 0) continue;
                line.clear();
                // The written column is the block's centre: with n = 3 and iB = 1, block 0 is
                // written as column 3.
                appendW(line, bi * n + a.iB + h, 6);
                appendW(line, bj * n + a.jB + h, 6);
                appendW(line, k, 6);
                // The mean is right-aligned in 15 characters with 3 decimals.
                appendWD(line, sum[c] / count[c], 15, 3);
                out.line(line);
            }
    out.commit();
}

FillResult InterpolField(Workspace& ws, SQLite::Database& store, const RequestArea& area,
                         Field3D& F, const std::string& FieldName, const InterpolParams& p,
                         const std::string& cellDataPath, Messages& msg, Progress& progress) {
    // The block side comes from the averaging size over the region's cell size.
    const int n = averagingBlockSide(p.AveragingCellSize, ws.model.CellSize);
    // The cell-data file is written first, and FillField then reads it back from the same path.
    PrepareCellData(ws, store, area, FieldName, n, p.withQuestion, cellDataPath);
    return FillField(ws.model, F, cellDataPath, p.distances, msg, progress,
                     {.BatchMode = ws.BatchMode});
}

} // namespace quorlen
