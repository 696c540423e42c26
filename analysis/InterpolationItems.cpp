// The interpolation items of the station map and the shared slot interpolation.
#include "analysis/InterpolationItems.h"

#include "core/Palette.h"
#include "core/Workspace.h"
#include "stations/Parameters.h"
#include "stations/StationSession.h"

#include <filesystem>
#include <stdexcept>

namespace quorlen {

namespace {

// The cell-data file of the session, made absolute on first use so that a later change of
// the current folder does not lose it.
const std::string& cellDataFile(StationSession& s) {
    // A name already set is returned unchanged, whether or not it is absolute, so every call in a
    // session uses one path.
    if (s.CellDataFileName.empty())
        s.CellDataFileName = std::filesystem::absolute(DefaultCellDataFileName).string();
    return s.CellDataFileName;
}

void nameSlot(Workspace& ws, int field, int parameter) {
    // The slot takes the long name of the parameter. The palette ranges are then recomputed from
    // the model.
    ws.model.fieldName(field) = ParamLong[std::size_t(parameter)];
    SetMinMaxPalette(ws.model, ws.display);
}

int slotOf(const GriddedDataLogic& d) {
    // ReplaceFirstField selects the salinity slot; otherwise the temperature slot is used.
    return d.ReplaceFirstField ? fSalinity : fTemperature;
}

InterpolParams paramsOf(const GriddedDataLogic& d) {
    // Positional initialisation: the four distances must follow FillDistances' member order, then
    // AveragingCellSize and withQuestion follow InterpolParams' order.
    return {
        {d.InterpolDistance, d.ExtrapolDistance, d.VertInterpolDistance, d.VertExtrapolDistance},
        d.AveragingCellSize,
        d.form.chkQuestionable};
}

} // namespace

FillResult interpolateIntoSlot(Workspace& ws, StationSession& s, const std::string& code, int field,
                               const InterpolParams& p, Messages& msg, Progress& progress) {
    auto parameter = parameterIndex(code);
    // The index is needed here to name the slot, so an unknown code is refused before any file is
    // written.
    if (!parameter) throw std::invalid_argument("\"" + code + "\" is not a station parameter");
    FillResult r = InterpolField(ws, s.store(), s.requestArea, *ws.model.field3D(field), code, p,
                                 cellDataFile(s), msg, progress);
    // The workspace takes the same absolute path that was just filled from.
    ws.CellDataFileName = cellDataFile(s); // the cells a drawing marks as filled
    nameSlot(ws, field, *parameter);
    return r;
}

void InterpolButtonClick(Workspace& ws, StationSession& s, GriddedDataLogic& dialog, int position,
                         Messages& msg, Progress& progress) {
    BusyScope busy(progress);
    // at() throws std::out_of_range for a position past the parameter list.
    const std::string code(ParamCode.at(std::size_t(position)));
    dialog.askPlace(code, msg);
    // slotOf and paramsOf read the dialog only after askPlace has returned.
    interpolateIntoSlot(ws, s, code, slotOf(dialog), paramsOf(dialog), msg, progress);
}

void FillCellsItemClick(Workspace& ws, StationSession& s, GriddedDataLogic& dialog, int position,
                        Progress& progress) {
    BusyScope busy(progress);
    const std::string code(ParamCode.at(std::size_t(position)));
    const int field = slotOf(dialog);
    // Only the block means are computed; there is no FillField step, and the file is read straight
    // into the slot.
    PrepareCellData(ws, s.store(), s.requestArea, code,
                    averagingBlockSide(dialog.AveragingCellSize, ws.model.CellSize),
                    dialog.form.chkQuestionable, cellDataFile(s));
    ReadCellData(ws.model, *ws.model.field3D(field), cellDataFile(s));
    ws.CellDataFileName = cellDataFile(s);
    // The position is used directly as the parameter index because the code was taken from
    // ParamCode at that position.
    nameSlot(ws, field, position);
}

} // namespace quorlen
