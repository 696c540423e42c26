// Boundary lines and depth list of the text field files.
#include "core/FieldLines.h"

#include "core/Format.h"

namespace quorlen {

// Boundaries after the twelfth go on a second line; that break sits inside s, so f.line ends only
// the last line. With 20 layers, 19 values are written: 12, then 7.
void writeBoundaryLines(AtomicFile& f, const Model& m) {
    std::string s;
    for (int k = 1; k < m.nLayers; ++k) {
        appendWD(s, m.LayerDepth[std::size_t(k)], 7, 2);
        if (k == 12) s += "\r\n";
    }
    f.line(s);
}

void writeDepthList(AtomicFile& f, const Model& m) {
    std::string s;
    for (int i = m.iBegin; i <= m.iEnd; ++i)
        for (int j = m.jBegin; j <= m.jEnd; ++j) {
            if (m.LayerCount(i, j) <= 0) continue;
            s.clear();
            appendW(s, i, 6);
            appendW(s, j, 6);
            appendWD(s, m.Depth(i, j), 7, 2);
            f.line(s);
        }
    s.clear();
    // An i beyond iEnd ends the depth list for the reader, which takes this line's depth as
    // minDel.
    appendW(s, m.iEnd + 1, 6);
    appendW(s, m.jEnd + 1, 6);
    appendWD(s, m.minDel, 7, 2);
    f.line(s);
}

std::string quotableName(const std::string& name) {
    std::string s = name;
    for (char& c : s)
        if (c == '\'' || static_cast<unsigned char>(c) < ' ') c = ' ';
    return s;
}

} // namespace quorlen
