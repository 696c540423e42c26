// Fast and smart colour, land boundaries and filled cells.
#include "display/ColourDrawing.h"

#include "core/Format.h"
#include "core/TextScanner.h"
#include "display/FacetDrawing.h"
#include "display/FieldView.h"
#include "display/ValueLookup.h"

#include <filesystem>
#include <optional>

namespace quorlen {

void FastColorDraw(FieldView& v) {
    const TFieldPage& pg = v.CurPage;
    const Model& m = v.ws.model;
    if (!m.LayerCount.allocated()) return;
    CellColours colour(m, v.ws.display, pg);
    PageValues values(m, pg);
    double val;
    for (double x = pg.xB; x <= pg.xE + 1e-6; x += 1) {
        if (!v.keepGoing()) break;
        const int i = roundToInt(x);
        for (double y = pg.yB; y <= pg.yE + 1e-6; y += 1) {
            const int j = roundToInt(y);
            if (!m.usedCell(i, j) || m.LayerCount(i, j) <= 0) continue;
            if (values.get(i, j, val)) {
                v.canvas.Gr3DFillRectangle(x - 0.5, y - 0.5, x + 0.5, y + 0.5, val, colour(i, j));
            } else if (shallowerThanLayer(m, pg, i, j)) {
                // Water that does not reach the layer drawn has no value there, but is
                // shown in silver so that it is not taken for land.
                v.canvas.Gr3DFillRectangle(x - 0.5, y - 0.5, x + 0.5, y + 0.5, pg.zB, Silver);
            }
        }
    }
}

void SmartColorDraw(FieldView& v) {
    if (v.CurPage.Scale > 1)
        Color3D(v);
    else
        FastColorDraw(v);
}

void DrawLand(FieldView& v, double z) {
    const TFieldPage& pg = v.CurPage;
    const Model& m = v.ws.model;
    if (!m.LayerCount.allocated()) return;
    const double d = v.eps.active() ? 0 : 1 / pg.Scale; // screen lines reach their last pixel
    const Colour black = 0;
    auto land = [&](int i, int j) { return m.usedCell(i, j) && m.LayerCount(i, j) == 0; };
    for (int i = pg.iFirst(); i <= pg.iLast(); ++i) {
        if (!v.keepGoing()) break;
        for (int j = pg.jFirst(); j <= pg.jLast(); ++j) {
            if (!m.usedCell(i, j) || m.LayerCount(i, j) <= 0) continue;
            if (i < m.iEnd && land(i + 1, j))
                v.canvas.Gr3DDraw(i + 0.5, j - 0.5, z, i + 0.5, j + d + 0.5, z, black);
            if (i > m.iBegin && land(i - 1, j))
                v.canvas.Gr3DDraw(i - 0.5, j - 0.5, z, i - 0.5, j + d + 0.5, z, black);
            if (j < m.jEnd && land(i, j + 1))
                v.canvas.Gr3DDraw(i - 0.5, j + 0.5, z, i + d + 0.5, j + 0.5, z, black);
            if (j > m.jBegin && land(i, j - 1))
                v.canvas.Gr3DDraw(i - 0.5, j - 0.5, z, i + d + 0.5, j - 0.5, z, black);
        }
    }
}

void DrawFilledCells(FieldView& v, double z) {
    const std::string& name = v.ws.CellDataFileName;
    if (name.empty() || !std::filesystem::is_regular_file(name)) return;
    std::optional<TextScanner> text;
    try {
        text.emplace(TextScanner::fromFile(name));
    } catch (const FileError&) {
        return; // an unreadable file marks nothing, like a missing one
    }
    const TFieldPage& pg = v.CurPage;
    text->skipLine(); // the header line
    long long pi = -9999, pj = -9999;
    while (!text->atEnd()) {
        if (!v.keepGoing()) break;
        // The column and row lead each line; the rest is not needed here. A line that does
        // not start with two whole numbers marks nothing.
        std::string_view line = text->readLine();
        TextScanner words{std::string(line), name};
        auto i = parseInt(words.nextToken()), j = parseInt(words.nextToken());
        if (!i || !j || (*i == pi && *j == pj)) continue;
        if (*i < pg.iFirst() || *i > pg.iLast() || *j < pg.jFirst() || *j > pg.jLast()) continue;
        v.canvas.Gr3DFillRectangle(*i - 0.5, *j - 0.5, *i + 0.5, *j + 0.5, z, 0);
        pi = *i;
        pj = *j;
    }
}

} // namespace quorlen
