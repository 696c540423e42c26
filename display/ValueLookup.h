// The values a child drawing reads: the value of a cell of the page, the value at a real
// grid position, the mean around a cell corner, and the colour a cell is drawn in.
#pragma once

#include "core/DisplaySettings.h"
#include "core/Model.h"
#include "display/FieldPage.h"

#include <optional>

namespace quorlen {

inline constexpr Colour Silver = rgb(192, 192, 192);
inline constexpr double NoValue = 2e35;

// Value of the page's field in cell (i, j) when the cell lies in the page and has one.
// Fields 201..204 are read at the page's layer, the others at layer 1.
std::optional<double> FastGetValue(const Model& m, const TFieldPage& page, int i, int j);

// Value at a real grid position: bilinear between four valued cells (iCond 0), else the
// nearest cell's value (iCond 1), else NoValue (iCond -1).
struct PositionValue {
    double value = NoValue;
    int iCond = -1;
};
PositionValue GetValue(const Model& m, const TFieldPage& page, double X, double Y);

// Mean of the valued cells of the page around the corner point (X, Y), and their number.
struct MeanValue {
    double mean = 0;
    int n = 0;
};
std::optional<MeanValue> MeanGetValue(const Model& m, const TFieldPage& page, double X, double Y);

// A water cell of a 3D field that does not reach down to the page's layer.
bool shallowerThanLayer(const Model& m, const TFieldPage& page, int i, int j);

// Colour of a cell: silver when the cell does not reach the layer drawn; otherwise the
// palette colour of the middle of the value's colour band (of the value itself in
// two-colour mode).
Colour FieldColor(const Model& m, const DisplaySettings& d, const TFieldPage& page, int i, int j);

// A value moved to the middle of its colour band of width s; 0 falls in the band below 0.
double bandMiddle(double v, double s);

} // namespace quorlen
