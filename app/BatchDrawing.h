// The menu command "&Batch drawing": a chosen set of field files is read one after another
// and each is drawn the way the last drawing was made and saved as a PNG image beside it.
#pragma once

namespace quorlen {

class MainFormLogic;

// Asks for the field files and draws them; errors of a file are reported and end the run.
void BatchDrawing(MainFormLogic& main);

} // namespace quorlen
