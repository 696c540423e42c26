// The table of drawing commands.
#include "display/DrawCommands.h"

#include "display/DrawWorks.h"
#include "display/FieldView.h"

#include <algorithm>

namespace quorlen {

namespace {
using N = CommandNeeds;
// Each entry gives the script name, the caption, the 3D flag, the works in queue order and how
// many of the four slots are used; works() never shows the slots past that count. A work's kind is
// its number mod 100, so 20403 and 20903 queue vectors and 20604 queues a 3D colour work.
constexpr DrawCommand commands[] = {
    {"fastcolour", "&Fast colour", false, {5, 2}, 2, N::ScalarField},
    {"colour", "Colour", false, {4, 2}, 2, N::ScalarField},
    {"isolines", "&Isolines", false, {2, 1}, 2, N::ScalarField},
    {"colourisolines", "&Colour and isolines", false, {4, 1, 2}, 3, N::ScalarField},
    {"colourvelocity", "Colour and velocity", false, {4, 2, 20403}, 3, N::ModelResults},
    {"colourisolinesvelocity",
     "Colour, isolines and velocity",
     false,
     {4, 1, 2, 20403},
     4,
     N::ModelResults},
    {"colourwind", "Colour and wind", false, {4, 2, 20903}, 3, N::ModelResults},
    {"colourisolineswind",
     "Colour, isolines and wind",
     false,
     {4, 1, 2, 20903},
     4,
     N::ModelResults},
    {"vectors", "&Vectors", false, {2, 3}, 2, N::VectorField},
    {"colour3d", "&Colour and isolines", true, {2, 4, 1}, 3, N::ScalarField},
    {"surface", "&Surface", true, {2, 6}, 2, N::ScalarField},
    {"vectors3d", "&Vectors", true, {2, 3}, 2, N::VectorField},
    {"columns", "C&olumns", true, {20604, 2, 8}, 3, N::ScalarField},
    {"smartcolour", "", false, {10, 2}, 2, N::ScalarField},
};
} // namespace

std::span<const DrawCommand> drawCommands() {
    return commands;
}

// The comparison is exact and case-sensitive, in table order. The pointer points into the static
// table, so it stays valid for the whole program.
const DrawCommand* findDrawCommand(std::string_view name) {
    for (const DrawCommand& c : commands)
        if (c.name == name) return &c;
    return nullptr;
}

bool isDrawCommandEnabled(const DrawCommand& c, const Model& m) {
    bool vectorField = m.CurField == fVelocity || m.CurField == fWind;
    bool needs = false;
    switch (c.needs) {
    case N::ScalarField:
        needs = !vectorField;
        break;
    case N::VectorField:
        needs = vectorField;
        break;
    case N::ModelResults:
        needs = m.isModelResult;
        break;
    }
    // Land boundaries are left out of the test, so a command whose only working work is land stays
    // disabled. The kind is taken mod 100 before the check, so 20403 counts as vectors.
    auto works = c.works();
    bool draws = std::any_of(works.begin(), works.end(),
                             [](int w) { return w % 100 != wLand && isWorkImplemented(w % 100); });
    return needs && draws;
}

// The view is reset for the command's 2D or 3D view before any work is queued.
void runDrawCommand(FieldView& v, const DrawCommand& c) {
    v.InitDrawWork(c.case3D);
    for (int w : c.works())
        v.AddDrawWork(w);
    v.ExecDrawWork();
}

// This is always a 2D run, and the current and wind overlays are queued after land and the filled
// cells.
void DrawDefault(FieldView& v) {
    const Workspace& ws = v.ws;
    const int f = ws.model.CurField;
    v.InitDrawWork(false);
    v.AddDrawWork(f == fVelocity || f == fWind ? wVectors : wSmartColor);
    v.AddDrawWork(wLand);
    if (ws.display.DrawFilledCells) v.AddDrawWork(wFilledCells);
    if (ws.display.DrawVelocity) v.AddDrawWork(20403);
    if (ws.display.DrawWind) v.AddDrawWork(20903);
    v.ExecDrawWork();
}

} // namespace quorlen
