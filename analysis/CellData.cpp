// Reading the cell-data file and loading it into a field.
#include "analysis/CellData.h"

#include "core/Model.h"
#include "core/TextScanner.h"

#include <algorithm>

namespace quorlen {

// The first line holds the request area's four indices iB iE jB jE, and anything after them on
// that line is skipped. Area indices beyond ±1e9 are refused before the cast to int.
CellData readCellDataFile(const std::string& path) {
    TextScanner text = TextScanner::fromFile(path);
    if (text.atEof()) text.fail("the cell-data file is empty: it names no request area");
    CellData d;
    auto toInt = [&](long long v) {
        if (v < -1000000000LL || v > 1000000000LL) text.fail("grid index out of range");
        return int(v);
    };
    d.area.iB = toInt(text.readInt());
    d.area.iE = toInt(text.readInt());
    d.area.jB = toInt(text.readInt());
    d.area.jE = toInt(text.readInt());
    text.skipLine();
    // Each later line gives one entry as i j k value, with the rest of the line ignored. Entries
    // are kept as read, even when they lie outside the region or repeat a position.
    while (!text.atEof()) {
        CellDataEntry e;
        e.i = text.readInt();
        e.j = text.readInt();
        e.k = text.readInt();
        e.value = float(text.readReal());
        text.skipLine();
        d.entries.push_back(e);
    }
    return d;
}

bool onRegionLayer(const Model& m, const CellDataEntry& e) {
    // The region test comes first, so LayerCount is read only for cells of the region.
    if (e.i < m.iBegin || e.i > m.iEnd || e.j < m.jBegin || e.j > m.jEnd) return false;
    return e.k >= 1 && e.k <= m.LayerCount(int(e.i), int(e.j));
}

RequestArea ReadCellData(const Model& m, Field3D& F, const CellData& data) {
    if (!F.allocated()) F.allocate(m.layout);
    for (int i = m.iBegin; i <= m.iEnd; ++i)
        for (int j = m.jBegin; j <= m.jEnd; ++j) {
            float* c = F.column(i, j);
            // Layers 1 to LayerCount + 1 are set to MissingValue, so a cell without an entry stays
            // empty.
            std::fill(c + 1, c + m.LayerCount(i, j) + 2, MissingValue);
        }
    for (const CellDataEntry& e : data.entries)
        if (onRegionLayer(m, e)) F(int(e.i), int(e.j), int(e.k)) = e.value;
    F.presence() = 0;
    return data.area;
}

RequestArea ReadCellData(const Model& model, Field3D& F, const std::string& path) {
    return ReadCellData(model, F, readCellDataFile(path));
}

} // namespace quorlen
