// The draw works a run executes, by kind (the work number mod 100).
#pragma once

namespace quorlen {

class FieldView;

enum DrawWorkKind : int {
    wIsolines = 1,
    wLand = 2,
    wVectors = 3,
    wColor3D = 4,
    wFastColor = 5,
    wSurface = 6,
    wCSPosition = 7,
    wColumns = 8,
    wFilledCells = 9,
    wSmartColor = 10,
    wRiverPoints = 11,
};

// Works of kind 4, 5 and 10 colour the field; a run with one of them gets the legend.
inline bool isColourWork(int kind) {
    return kind == wColor3D || kind == wFastColor || kind == wSmartColor;
}

// Whether a kind of work draws anything yet; the others run as no-ops.
bool isWorkImplemented(int kind);

// Runs one work on the view's current page. Unknown kinds do nothing.
void runDrawWork(FieldView& v, int kind);

} // namespace quorlen
