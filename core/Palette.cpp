// Palettes and colour mapping.
#include "core/Palette.h"

#include "core/AtomicFile.h"
#include "core/Format.h"
#include "core/TextScanner.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace quorlen {

namespace {
// Turns a field number into its position in the per-field tables below, which list fields in order
// from FirstField; a field outside FirstField..LastField would index past them.
constexpr int fieldIndex(int f) {
    return f - FirstField;
}
} // namespace

// The fourteen key colours as red, green and blue, running from pure blue at the first to pure red
// at the last; buildColourTable() spreads them over 256 entries.
std::array<KeyColour, 14> defaultKeyColours() {
    return {{{0, 0, 255},
             {87, 141, 253},
             {111, 198, 255},
             {121, 215, 255},
             {146, 251, 254},
             {88, 250, 209},
             {58, 252, 136},
             {111, 253, 85},
             {182, 254, 129},
             {247, 253, 2},
             {253, 236, 19},
             {253, 171, 2},
             {253, 121, 2},
             {255, 0, 0}}};
}

// One step per field, in field order; resetDisplaySettings() gives it to each palette as
// zFillStep.
double defaultStep(int field) {
    static constexpr double steps[] = {0.1, 0.1, 0.01, 1.0, 0.01, 1.0, 0.5, 0.25, 1.0};
    return steps[fieldIndex(field)];
}

// The range a palette falls back on when SetMinMaxPalette() finds no value for its field.
std::pair<double, double> defaultRange(int field) {
    static constexpr std::pair<double, double> ranges[] = {{0, 35},     {-2, 25},    {0, 50000},
                                                           {1, 1.01},   {-0.5, 0.5}, {0, 500},
                                                           {950, 1050}, {-10, 20},   {5, 5.01}};
    return ranges[fieldIndex(field)];
}

// Spreads the 14 keys over 256 entries in 13 equal intervals of 255/13 (about 19.6) entries,
// interpolating each channel between the two keys around an entry and truncating toward zero.
void buildColourTable(Palette& p) {
    const double s = 255.0 / 13.0;
    auto channel = [&](int i, auto get) {
        // n is the interval holding entry i, and a and b are its two keys counted from 1; b is
        // capped at 14 so the last entries read no key past the end. Example: entry 20 lies in
        // interval 1, between keys 2 and 3, and its red is 87 + trunc(24 / 19.6 x 0.38) = 87.
        int n = int(std::trunc(i / s));
        int a = std::min(n + 1, 14), b = std::min(n + 2, 14);
        double ka = get(p.MyShortPalette[std::size_t(a - 1)]);
        double kb = get(p.MyShortPalette[std::size_t(b - 1)]);
        double v = ka + std::trunc((kb - ka) / s * (i - (a - 1) * s));
        // Keeping the low 8 bits holds each channel to 0..255.
        return int(static_cast<long long>(v) & 255);
    };
    for (int i = 0; i < 256; ++i) {
        int r = channel(i, [](const KeyColour& k) { return double(k.r); });
        int g = channel(i, [](const KeyColour& k) { return double(k.g); });
        int b = channel(i, [](const KeyColour& k) { return double(k.b); });
        p.table[std::size_t(i)] = rgb(r, g, b);
    }
}

// In two-colour mode, a value at or above the bound gets the last entry and every other value gets
// the first.
Colour colourOf(const Palette& p, double x) {
    if (p.twoColors) return x >= p.twoColorsBound ? p.table[255] : p.table[0];
    double r = p.max - p.min;
    // A range made 1e-6 wide for an all-equal field computes a hair below 1e-6 in double;
    // such a range is still a valid range, so the comparison allows for that rounding.
    double slack = 8 * DBL_EPSILON * std::max({std::fabs(p.min), std::fabs(p.max), 1.0});
    // A range narrower than that gives colour 0, not a table entry. With min near 1000 the slack
    // is about 1.8e-12.
    if (r < 1e-6 - slack) return 0;
    double t = x - p.min;
    if (t < 0 || std::isnan(t)) return p.table[0]; // NaN would index nowhere
    if (t > r) return p.table[255];
    // Entries are chosen by rounding half to even: with range 0 to 35, a value of 17.5 gives 127.5
    // and so entry 128. The clamp keeps the result within the table.
    double e = roundHalfEven(t * 255.0 / r);
    return p.table[std::size_t(std::clamp(e, 0.0, 255.0))];
}

// The table is always rebuilt from the keys, so reversing the keys reverses the whole mapping.
void reversePalette(Palette& p) {
    std::reverse(p.MyShortPalette.begin(), p.MyShortPalette.end());
    buildColourTable(p);
}

// Sets each field's palette range to the least and greatest of its values over the region, leaving
// out values of -500 or less. Velocity, air pressure and air temperature are scanned only for
// model results, and a field with nothing scanned takes defaultRange().
void SetMinMaxPalette(const Model& m, DisplaySettings& d) {
    for (int f = FirstField; f <= LastField; ++f) {
        double mn = 1e25, mx = -1e25;
        auto take = [&](double v) {
            if (v > -500) {
                mn = std::min(mn, v);
                mx = std::max(mx, v);
            }
        };
        const Field3D* a3 = nullptr;
        const Field2D* a2 = nullptr;
        switch (f) {
        case fSalinity:
            a3 = &m.Salinity;
            break;
        case fTemperature:
            a3 = &m.Temperature;
            break;
        case fSubstance:
            a3 = &m.Substance;
            break;
        case fVelocity:
            a3 = m.isModelResult ? &m.Velocity : nullptr;
            break;
        case fLevel:
            a2 = &m.Level;
            break;
        case fDepth:
            a2 = &m.Depth;
            break;
        case fAirPressure:
            a2 = m.isModelResult ? &m.AirPressure : nullptr;
            break;
        case fAirTemperature:
            a2 = m.isModelResult ? &m.AirTemperature : nullptr;
            break;
        default:
            break;
        }
        // An array that is not allocated counts as absent, and nothing is scanned when LayerCount
        // is not allocated.
        if (a3 && !a3->allocated()) a3 = nullptr;
        if (a2 && !a2->allocated()) a2 = nullptr;
        if ((a3 || a2) && m.LayerCount.allocated()) {
            // The least and greatest of a column's values kept as singles, which they are,
            // without branches so that whole vectors are compared at once: fine grids hold
            // tens of millions of them.
            constexpr float None = std::numeric_limits<float>::infinity();
            float least = None, most = -None;
            for (int i = m.iBegin; i <= m.iEnd; ++i) {
                for (int j = m.jBegin; j <= m.jEnd; ++j) {
                    int c = m.LayerCount(i, j);
                    if (a3) {
                        const float* col = a3->column(i, j);
                        // Layers run from 1 to the cell's layer count. A cell with no layers adds
                        // nothing, and a 2D value is taken only where its cell has a layer.
                        for (int k = 1; k <= c; ++k) {
                            const float v = col[k];
                            // A left-out value becomes infinity in these comparisons, so it can
                            // never be the least or the greatest.
                            least = std::min(least, v > -500 ? v : None);
                            most = std::max(most, v > -500 ? v : -None);
                        }
                    } else if (c > 0) {
                        take((*a2)(i, j));
                    }
                }
            }
            // least above most means no value was found, so nothing is taken.
            if (least <= most) {
                take(least);
                take(most);
            }
        }
        Palette& p = d.palette(f);
        // Values that are all equal leave mn equal to mx; the range is then widened to 1e-6, which
        // colourOf() still accepts as a range.
        if (mn > mx) {
            std::tie(mn, mx) = defaultRange(f);
        } else if (mx - mn < 1e-6) {
            mx = mn + 1e-6;
        }
        p.min = mn;
        p.max = mx;
        // Two-colour mode is switched off, and its bound is placed at the middle of the range.
        p.twoColors = false;
        p.twoColorsBound = (mn + mx) / 2;
    }
}

// Keys are replaced as they are read, and the colour table is rebuilt only after all fourteen
// lines and the end of the file have passed the checks.
void readPaletteFile(const std::string& path, Palette& p) {
    TextScanner t = TextScanner::fromFile(path, MaxSmallFileBytes);
    // A palette file is fourteen lines of three values and nothing else: a value out of range
    // or more on a line is a damaged or foreign file, whose colours would be a guess.
    const auto value = [&t](const char* what) {
        const long long v = t.requireInt(what);
        if (v < 0 || v > 255)
            t.fail(std::to_string(v) + " is not a colour value of 0 to 255 (" + what +
                   " was expected)");
        return std::uint8_t(v);
    };
    for (auto& k : p.MyShortPalette) {
        k.r = value("a red value");
        k.g = value("a green value");
        k.b = value("a blue value");
        if (!t.atLineEnd()) t.fail("the line holds more than the red, green and blue values");
        t.skipLine();
    }
    if (!t.atEof()) t.fail("the file holds more than the 14 key colours");
    buildColourTable(p);
}

// Writes one line of red, green and blue per key, in the form readPaletteFile() reads back.
void savePaletteFile(const std::string& path, const Palette& p) {
    AtomicFile f(path);
    for (const auto& k : p.MyShortPalette)
        f.line(fmtW(k.r, 5) + fmtW(k.g, 5) + fmtW(k.b, 5));
    f.commit();
}

// Ranges are set first from the model's values. Then every palette gets the default keys and a
// rebuilt table, each field gets its default fill step, one line group and its z scale, and the
// projection and eps parameters return to their defaults.
void resetDisplaySettings(const Model& m, DisplaySettings& d) {
    SetMinMaxPalette(m, d);
    for (auto& p : d.palettes) {
        p.MyShortPalette = defaultKeyColours();
        buildColourTable(p);
    }
    for (int f = FirstField; f <= LastField; ++f)
        d.palette(f).zFillStep = defaultStep(f);

    // One line group per field, in field order.
    static constexpr LineGroup lines[] = {{0, 35, 0.5, 0},    {-2, 25, 0.5, 0},    {0, 35, 0.5, 0},
                                          {1, 1, 1, 0},       {-0.5, 0.5, 0.1, 0}, {0, 500, 25, 0},
                                          {800, 1100, 10, 0}, {-20, 40, 5, 0},     {5, 5, 5, 0}};
    for (int f = FirstField; f <= LastField; ++f)
        d.lines(f) = {lines[fieldIndex(f)]};

    d.proj = ProjParams{};
    static constexpr double zScales[] = {1.5, 1.5, 1.5, 1.0, 10, 0.1, 0.1, 1.0, 1.0};
    for (int f = FirstField; f <= LastField; ++f)
        d.zScale(f) = zScales[fieldIndex(f)];
    d.eps = TEpsParm{};
}

} // namespace quorlen
