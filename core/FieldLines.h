// Line groups the text field file and the model input share: the layer boundaries and the
// depth list, in their fixed-width layout.
#pragma once

#include "core/AtomicFile.h"
#include "core/Model.h"

#include <string>

namespace quorlen {

// LayerDepth[1..nLayers-1], 7:2 each, a line break after the twelfth, then a line end.
void writeBoundaryLines(AtomicFile& f, const Model& m);
// i 6, j 6, depth 7:2 for every cell with layers; then iEnd+1, jEnd+1, minDel 7:2.
void writeDepthList(AtomicFile& f, const Model& m);
// A name as it can stand between apostrophes on one line: apostrophes and control
// characters, which would end the name or the line early, become blanks.
std::string quotableName(const std::string& name);

} // namespace quorlen
