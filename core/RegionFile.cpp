// Reading a region file into the model.
#include "core/RegionFile.h"

#include "core/GridHeader.h"
#include "core/Palette.h"
#include "core/TextScanner.h"

namespace quorlen {

namespace {

// Items 1 to 8: sizes, cell size, origin, offsets and layer boundaries. A file that ends
// inside them is not a region.
void readHeader(TextScanner& t, Model& m) {
    GridHeader g;
    g.iEnd = t.requireInt("the number of columns");
    g.jEnd = t.requireInt("the number of rows");
    g.nLayers = t.requireInt("the number of layers");
    g.cellSize = t.requireReal("the cell size");
    g.latitude = t.requireReal("the latitude of the origin");
    g.longitude = t.requireReal("the longitude of the origin");
    const int originLine = t.line();
    checkGrid(g, t.path(), originLine);
    applyGrid(m, g);
    m.XOffset = m.YOffset = 0;
    if (m.HasOffsets) {
        m.XOffset = t.requireReal("the x offset");
        m.YOffset = t.requireReal("the y offset");
        t.skipLine();
    }
    checkLongitudeSpan(m, t.path(), originLine);
    for (int k = 1; k < m.nLayers; ++k)
        m.LayerDepth[std::size_t(k)] = toSingle(t.requireReal("a layer boundary"));
    t.skipLine();
}

// Item 9: rows from north to south. A file that ends early leaves the rest as land.
void readDepthRows(TextScanner& t, Model& m) {
    bool heights = false;
    for (int j = m.jEnd; j >= 1 && !t.atEof(); --j) {
        for (int i = 1; i <= m.iEnd && !t.atEof(); ++i) {
            float v = toSingle(t.readReal());
            m.Depth(i, j) = v;
            if (double(v) < -0.01) heights = true;
        }
        t.skipLine();
    }
    if (!heights) return;
    // Heights are negative under water: land becomes 0 and the sea gets positive depths.
    for (int i = 1; i <= m.iEnd; ++i)
        for (int j = 1; j <= m.jEnd; ++j) {
            float& d = m.Depth(i, j);
            d = d > 0 ? 0.0f : -d;
        }
}

} // namespace

void loadRegion(Workspace& ws, const std::string& path, Messages& msg) {
    Model& m = ws.model;
    m.isModelResult = false;
    m.SubstancePresent = false;
    ws.RegionFileName = path;
    m.release();
    try {
        TextScanner t = TextScanner::fromFile(path);
        readHeader(t, m);
        m.allocateDepth();
        readDepthRows(t, m);
        if (!t.atEof()) {
            if (takeMinDel(m, t.readReal(), path, msg))
                msg.information("Min thickness of a layer (minDel) got new value");
        }
    } catch (...) {
        m.releaseArrays();
        throw;
    }
    m.TimeStamp = 0;
    for (int f = FirstField; f <= LastField; ++f)
        m.fieldName(f).clear();
    m.fieldName(fDepth) = defaultFieldName(fDepth);
    m.selectDefaults();
    m.setupRegion();
    resetDisplaySettings(m, ws.display);
    m.RegionLoaded = true;
}

} // namespace quorlen
