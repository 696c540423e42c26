// Writing the initial temperature and salinity of the Orvane model as a text field file
// of the model form, with every model-only value zero.
#include "core/ModelInput.h"

#include "core/Coordinates.h"
#include "core/FieldLines.h"
#include "core/FileError.h"
#include "core/Format.h"

namespace quorlen {

void writeModelInput(const Workspace& ws, const std::string& path) {
    const Model& m = ws.model;
    if (!m.RegionLoaded)
        throw FileError(path, 0, "no region is loaded, so there are no fields to write");
    // The origin is the geographic position of the first cell, so the file describes a
    // latitude/longitude grid without offsets whatever kind of grid is loaded.
    std::pair<double, double> origin;
    try {
        origin = latLonOf(m, ws.projection, m.iBegin, m.jBegin);
    } catch (const ProjectionError& e) {
        throw FileError(path, 0, e.what());
    }
    AtomicFile f(path);
    std::string s;
    appendWD(s, 0, 8, 1);
    for (int v : {m.iBegin, m.iEnd, m.jBegin, m.jEnd})
        appendW(s, v, 6);
    appendW(s, m.nLayers, 5);
    appendWD(s, m.CellSize, 8, 1);
    s += ' ' + angleText(origin.first, false) + ' ' + angleText(origin.second, false);
    s += " 'Temperature' 'Salinity' 'Velocity' ";
    f.line(s);
    writeBoundaryLines(f, m);
    writeDepthList(f, m);
    for (int i = m.iBegin; i <= m.iEnd; ++i)
        for (int j = m.jBegin; j <= m.jEnd; ++j) {
            int c = m.LayerCount(i, j);
            if (c <= 0) continue;
            s.clear();
            appendW(s, i, 6);
            appendW(s, j, 6);
            appendW(s, c, 4);
            appendWD(s, 0, 7, 3);
            appendWD(s, 0, 8, 2);
            appendWD(s, 0, 6, 2);
            appendWD(s, 0, 8, 3);
            s += "\r\n";
            const float* t = m.Temperature.column(i, j);
            const float* sal = m.Salinity.column(i, j);
            for (int k = 1; k <= c; ++k) {
                appendWD(s, 0, 7, 2);
                appendWD(s, 0, 7, 2);
                s += ' ';
                appendWD(s, t[k], 7, 2);
                s += ' ';
                appendWD(s, sal[k], 7, 2);
                appendWD(s, 0, 7, 2);
                s += "\r\n";
            }
            f.write(s);
        }
    s.clear();
    for (int k = 0; k < 3; ++k)
        appendW(s, 99999, 6);
    appendWD(s, 99.9, 7, 3);
    appendWD(s, 99.9, 8, 2);
    appendWD(s, 99.9, 6, 2);
    appendWD(s, 99.9, 8, 3);
    f.line(s);
    f.commit();
}

} // namespace quorlen
