// The values a child drawing reads: the value of a cell of the page, the value at a real
// grid position, the mean around a cell corner, and the colour a cell is drawn in.
#pragma once

#include "core/DisplaySettings.h"
#include "core/Model.h"
#include "core/Palette.h"
#include "display/FieldPage.h"

#include <cmath>
#include <optional>
#include <vector>

namespace quorlen {

inline constexpr Colour Silver = rgb(192, 192, 192);
inline constexpr double NoValue = 2e35;

// Value of the page's field in cell (i, j) when the cell lies in the page and has one.
// Fields 201..204 are read at the page's layer, the others at layer 1.
std::optional<double> FastGetValue(const Model& m, const TFieldPage& page, int i, int j);

// FastGetValue for loops over many cells of one page: the model's cell lookup with what is
// the same for every cell (field, arrays, layer, page bounds) settled once.
class PageValues {
  public:
    PageValues(const Model& m, const TFieldPage& page);
    // True, with the value, when cell (i, j) lies in the page and has a value.
    bool get(int i, int j, double& value) const {
        if (i < i0_ || i > i1_ || j < j0_ || j > j1_ || !m_.usedCell(i, j)) return false;
        const int c = m_.LayerCount(i, j);
        const int k = layer_ == 0 ? c : layer_;
        if (c <= 0 || c < k || k < 0) return false;
        double v;
        switch (kind_) {
        case Kind::Layers:
            v = (*a3_)(i, j, k);
            break;
        case Kind::Speed: {
            double u = (*a3_)(i, j, k), w = (*b3_)(i, j, k);
            v = std::sqrt(u * u + w * w);
            break;
        }
        case Kind::Surface:
            v = (*a2_)(i, j);
            break;
        default:
            return false;
        }
        if (!isValue(v)) return false;
        value = v;
        return true;
    }

  private:
    enum class Kind { None, Layers, Speed, Surface };
    const Model& m_;
    Kind kind_ = Kind::None;
    const Field3D *a3_ = nullptr, *b3_ = nullptr;
    const Field2D* a2_ = nullptr;
    int layer_ = 0;
    int i0_ = 0, i1_ = -1, j0_ = 0, j1_ = -1;
};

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
std::optional<MeanValue> MeanGetValue(const PageValues& values, double X, double Y);

// A water cell of a 3D field that does not reach down to the page's layer.
bool shallowerThanLayer(const Model& m, const TFieldPage& page, int i, int j);

// Colour of a cell: silver when the cell does not reach the layer drawn; otherwise the
// palette colour of the middle of the value's colour band (of the value itself in
// two-colour mode).
Colour FieldColor(const Model& m, const DisplaySettings& d, const TFieldPage& page, int i, int j);

// FieldColor for many cells of one page: what is the same for every cell is looked up once,
// and the colour of each colour band is taken from the palette only once.
class CellColours {
  public:
    CellColours(const Model& m, const DisplaySettings& d, const TFieldPage& page);
    Colour operator()(int i, int j);

  private:
    Colour colourOfValue(double v);

    const Model& m_;
    const Palette* palette_ = nullptr;
    const Field3D* a3_ = nullptr;
    const Field2D* a2_ = nullptr;
    int layer_ = 0;
    bool threeD_ = false;
    // Colours of the bands b (the band from b * step to (b + 1) * step) for b in
    // firstBand_ .. firstBand_ + size - 1, filled as they are met; NotYet marks the others.
    static constexpr Colour NotYet = 0xffffffffu;
    std::vector<Colour> bands_;
    double firstBand_ = 0;
    double inverseStep_ = 0;
};

} // namespace quorlen
