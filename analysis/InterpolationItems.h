// What the station map's "Interpolation" and "Fill cells" items do once the "Gridded
// data" dialog has closed with OK, and the interpolation of one parameter into a field
// slot that they share with the "build" script command.
#pragma once

#include "analysis/GriddedDataLogic.h"
#include "analysis/Interpolation.h"

namespace quorlen {

class StationSession;

// Interpolates parameter `code` from the session's store over its request area into slot
// `field` (201 or 202) and names the slot after the parameter. The palette ranges follow.
FillResult interpolateIntoSlot(Workspace& ws, StationSession& s, const std::string& code, int field,
                               const InterpolParams& p, Messages& msg, Progress& progress);

// "Interpolation" item `position` (0..11): the salinity and temperature questions, then
// the interpolation into the slot the dialog chose.
void InterpolButtonClick(Workspace& ws, StationSession& s, GriddedDataLogic& dialog, int position,
                         Messages& msg, Progress& progress);
// "Fill cells" item `position`: only the block means, loaded into the chosen slot.
void FillCellsItemClick(Workspace& ws, StationSession& s, GriddedDataLogic& dialog, int position,
                        Progress& progress);

} // namespace quorlen
