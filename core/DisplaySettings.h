// Per-field display settings and global drawing options: palettes, isoline and vector
// groups, vertical scales, the 3D projection parameters and the PostScript page. Reset to
// their defaults on every region load and on field loads outside a menu batch drawing.
#pragma once

#include "core/Model.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace quorlen {

// A colour is red + 256*green + 65536*blue.
using Colour = std::uint32_t;
inline constexpr Colour rgb(int r, int g, int b) {
    return Colour(r & 255) | (Colour(g & 255) << 8) | (Colour(b & 255) << 16);
}
inline constexpr int redOf(Colour c) {
    return int(c & 255);
}
inline constexpr int greenOf(Colour c) {
    return int((c >> 8) & 255);
}
inline constexpr int blueOf(Colour c) {
    return int((c >> 16) & 255);
}

struct KeyColour {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const KeyColour&) const = default;
};

struct Palette {
    double min = 0, max = 1;                    // MinMaxPalette
    double zFillStep = 0.1;                     // colour step
    std::array<KeyColour, 14> MyShortPalette{}; // key colours 1..14 at indices 0..13
    bool twoColors = false;                     // TwoColors on/off
    double twoColorsBound = 0;                  // TwoColors bound
    std::array<Colour, 256> table{};            // built from the key colours
};

// One isoline group (First, Last, Step, colour); for fields 204 and 209 the single group is
// read as vector StepX, StepY, Scale and colour.
struct LineGroup {
    double First = 0, Last = 0, Step = 0;
    Colour colour = 0;
};

struct ProjParams {
    double x0 = 0, y0 = 0, z0 = 0;
    double Turn1 = 30, Turn2 = 15, Turn3 = 0;
    char Axis1 = 'Z', Axis2 = 'X', Axis3 = 'Y';
    double AxisScaleX = 1, AxisScaleY = 1, AxisScaleZ = 1;
    double CommonScale = 1;
    double Perspective = 0;
    double CentreX = 0, CentreY = 0;
};

struct TEpsParm {
    double Scale = 0, ScaleX = 0, ScaleY = 0;
    double SizeX = 210, SizeY = 297;
    double Top = 25.4, Bottom = 25.4, Left = 31.7, Right = 31.7;
    std::string Header, Footer;
    std::string HeaderFont = "Times-Roman", FooterFont = "Times-Roman";
    int HeaderSize = 14, FooterSize = 12;
    bool DefHeader = true, DefFooter = true;
    double PgXzero = 0, PgYzero = 0, PgXsize = 0, PgYsize = 0;
    double WidthPalette = 210 - (31.7 + 31.7);
    double HeightPalette = (210 - (31.7 + 31.7)) / 28;
    double HorizShiftPal = 0, VertShiftPal = 0;
};

struct DisplaySettings {
    std::array<Palette, 9> palettes;                  // index id - 201
    std::array<std::vector<LineGroup>, 9> LineParams; // index id - 201
    std::array<double, 9> zScaleProject{};            // index id - 201
    ProjParams proj;
    TEpsParm eps;

    // Global options: not reset on load.
    bool DrawPalette = false;
    bool UseActualMinMax = false;
    bool DrawVelocity = false;
    bool DrawWind = false;
    bool DrawFilledCells = false;
    int PaletteStripWidth = 75;

    Palette& palette(int field) { return palettes[std::size_t(field - FirstField)]; }
    const Palette& palette(int field) const { return palettes[std::size_t(field - FirstField)]; }
    std::vector<LineGroup>& lines(int field) { return LineParams[std::size_t(field - FirstField)]; }
    double& zScale(int field) { return zScaleProject[std::size_t(field - FirstField)]; }
};

} // namespace quorlen
