// The behaviour of the "Gridded data" dialog without its widgets: the interpolation
// distances with their defaults and minimums, how they are shown and stored, the
// plausibility warning, the choice of field slot and the salinity and temperature questions.
#pragma once

#include "core/Messages.h"

#include <array>
#include <string>

namespace quorlen {

struct Model;
class Settings;

// What the dialog's controls hold.
struct GriddedDataForm {
    int rgSelectPlace = 0; // 0 = first slot, 1 = second
    bool rgSelectPlaceEnabled = false;
    std::array<std::string, 2> placeCaptions;
    std::string tfInterpolDistance, tfExtrapolDistance;         // km
    std::string tfVertInterpolDistance, tfVertExtrapolDistance; // m
    std::string tfSizeOfAveragingCell;                          // km
    bool chkDefault = false;                                    // "Set as default"
    bool chkQuestionable = true;                                // "Use of questionable data"
};

class GriddedDataLogic {
  public:
    // All in metres.
    double InterpolDistance = 999999, ExtrapolDistance = 9999;
    double VertInterpolDistance = 50, VertExtrapolDistance = 10;
    double AveragingCellSize = 999;
    // True when the result goes to the first slot (Salinity), false for the second
    // (Temperature). Kept between commands.
    bool ReplaceFirstField = true;
    GriddedDataForm form;

    // The five distances from the settings; when any is missing or not a number, all five
    // take the built-in defaults.
    void FormCreate(const Settings& s);
    // Preselects the slot (the first while it holds no data), captions it with the field
    // names and shows the distances with two significant digits (km and m).
    void FormShow(const Model& m);
    // Whether the focus may leave an edit holding `text` (it must be a number).
    static bool EditExit(const std::string& text);
    // OK: takes the edits (raised to their minimums), stores them as defaults when asked
    // (the settings file is written at once), otherwise warns about strange values. Returns
    // true when the dialog closes with OK.
    bool btOKClick(double CellSize, Settings& s, Messages& msg);

    // The salinity and temperature questions asked before interpolating `FieldName`; they
    // may move the result to the slot the hydrodynamic model expects.
    void askPlace(const std::string& FieldName, Messages& msg);
};

// Block side in cells of an averaging cell: Ceil(AveragingCellSize / CellSize), at least 1.
int averagingBlockSide(double AveragingCellSize, double CellSize);

} // namespace quorlen
