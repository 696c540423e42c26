// Volumes and amounts of the water of an area: the two 3D field slots integrated between two
// horizontal surfaces and inside value ranges of either field (isosurfaces), with the
// per-column thickness of the selected water kept in the level slot when it holds no sea
// level. The "Calculate" dialog and the "calc" script command both run this.
#pragma once

#include "core/Coordinates.h"
#include "core/Model.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace quorlen {

// The columns i1..i2, j1..j2 integrated over.
struct CalculateArea {
    int i1 = 1, i2 = 0, j1 = 1, j2 = 0;
};

// The dialog's choices. Unchecked boxes make their tests pass everywhere.
struct CalculateParams {
    bool horizontal = false; // "Horizontal surfaces": depth range a..b (else 0..99999.9)
    double a = 0, b = 999;   // metres, depth positive downward
    bool iso1 = false;       // isosurfaces of the first slot (201)
    double lo1 = -99, hi1 = 999;
    bool iso2 = false; // isosurfaces of the second slot (202)
    double lo2 = -99, hi2 = 999;
    double c1 = 1, c2 = 1; // coefficients of the amounts
};

struct CalculateResult {
    double V = 0;  // m^3
    double A = 0;  // bottom area, m^2
    double M1 = 0; // amount of the first field, unit x m^3
    double M2 = 0;
    bool emptyCells = false;
    bool wroteThickness = false; // slot 205 now holds the "Thickness" field
    // Set when a surface part was evaluated: the sea level was added to the sums.
    std::optional<bool> levelIncluded;
};

inline constexpr const char* EmptyCellsMessage = "There are empty cells in the area. Be careful!";

// Why the choices cannot give a selection (an empty or inverted depth range, a field range
// whose low end lies above its high end), or nothing. Unchecked boxes are not examined.
std::optional<std::string> calculateParamsRefusal(const Model& m, const CalculateParams& p);

// Horizontal area in m^2 of the cells of row j (and column i for projected grids).
double cellArea(const Model& m, const Projection& p, int i, int j);

// One run over the area. When slot 205 is not named "Level" its columns in the area get the
// selected thickness (-500 where nothing is selected) and the slot is named "Thickness";
// palettes are the caller's to recompute.
CalculateResult calculateVolumes(Model& m, const Projection& p, const CalculateArea& area,
                                 const CalculateParams& params);

// The suffix of the volume text after a run: " (Level included)" when the sea level was
// added, a blank when not, and `previous` when no surface part was evaluated.
std::string levelSuffixAfter(const CalculateResult& r, const std::string& previous);

// The eight result texts in the dialog's notations: volume (with its level suffix) and
// bottom area in scientific notation with 14 digits; amounts, amounts x coefficients and
// means fixed with 2 decimals after 8 significant digits; means blank for a volume of at
// most 1e-6 km^3.
struct CalculateTexts {
    std::string volume, bottomArea;
    std::array<std::string, 2> amount, amountCoef, mean;
};
CalculateTexts calculateTexts(const CalculateResult& r, const CalculateParams& params,
                              const std::string& levelSuffix);

// The results as the dialog shows them, one line per row: "Volume (km^3): ...", "Bottom area
// (km^2): ...", and per field "<name> Amount (unit*km^3): <amount> * <coefficient> =
// <amount x coefficient>" and "<name> Mean value: <mean>".
std::vector<std::string> calculateReport(const Model& m, const CalculateTexts& t,
                                         const CalculateParams& p);

} // namespace quorlen
