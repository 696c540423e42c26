// The palettes installed with the program: lightness grows along the sequential ones, the
// diverging one is light in the middle and dark at both ends, names and files are found,
// and the default key colours stay those the program has always had.
#include "core/NamedPalettes.h"

#include "core/FileError.h"
#include "core/Palette.h"
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>

namespace quorlen {
namespace {

// CIE L* of an sRGB colour (D65 white).
double lightness(Colour c) {
    auto linear = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    const double y =
        0.2126 * linear(redOf(c)) + 0.7152 * linear(greenOf(c)) + 0.0722 * linear(blueOf(c));
    const double f = y > 216.0 / 24389 ? std::cbrt(y) : (24389.0 / 27 * y + 16) / 116;
    return 116 * f - 16;
}

Palette shipped(const std::string& name) {
    Palette p;
    applyNamedPalette(p, name, QUORLEN_DATA);
    return p;
}

TEST(NamedPalettes, SequentialPalettesGrowInLightnessAlongTheWholeTable) {
    for (const char* name : {"viridis", "cividis"}) {
        const Palette p = shipped(name);
        const auto& key = p.MyShortPalette;
        for (std::size_t k = 1; k < key.size(); ++k)
            EXPECT_GT(lightness(rgb(key[k].r, key[k].g, key[k].b)),
                      lightness(rgb(key[k - 1].r, key[k - 1].g, key[k - 1].b)))
                << name << " key " << k;
        // Between key colours the table blends each channel and cuts it to a whole number,
        // which may lose a few hundredths of L*, far below what an eye tells apart.
        for (std::size_t i = 1; i < p.table.size(); ++i)
            EXPECT_GT(lightness(p.table[i]), lightness(p.table[i - 1]) - 0.1)
                << name << " entry " << i;
        // From dark to light over most of the range, so grey prints keep the order.
        EXPECT_LT(lightness(p.table[0]), 20) << name;
        EXPECT_GT(lightness(p.table[255]), 85) << name;
    }
}

TEST(NamedPalettes, DivergingPaletteIsLightInTheMiddleBlueBelowRedAbove) {
    const Palette p = shipped("bluered");
    std::array<double, 14> l{};
    for (std::size_t k = 0; k < 14; ++k) {
        const KeyColour c = p.MyShortPalette[k];
        l[k] = lightness(rgb(c.r, c.g, c.b));
    }
    for (std::size_t k = 1; k < 7; ++k)
        EXPECT_GT(l[k], l[k - 1]) << k;
    for (std::size_t k = 8; k < 14; ++k)
        EXPECT_LT(l[k], l[k - 1]) << k;
    EXPECT_GT(std::min(l[6], l[7]), 90); // the middle, where anomalies are near zero
    EXPECT_LT(std::max(l[0], l[13]), 30);
    EXPECT_GT(blueOf(p.table[0]), redOf(p.table[0]));
    EXPECT_GT(redOf(p.table[255]), blueOf(p.table[255]));
}

TEST(NamedPalettes, DefaultKeyColoursAreUnchanged) {
    const int want[14][3] = {{0, 0, 255},     {87, 141, 253}, {111, 198, 255}, {121, 215, 255},
                             {146, 251, 254}, {88, 250, 209}, {58, 252, 136},  {111, 253, 85},
                             {182, 254, 129}, {247, 253, 2},  {253, 236, 19},  {253, 171, 2},
                             {253, 121, 2},   {255, 0, 0}};
    Palette p = shipped("viridis");
    applyNamedPalette(p, "default", QUORLEN_DATA);
    Palette fresh;
    fresh.MyShortPalette = defaultKeyColours();
    buildColourTable(fresh);
    for (int k = 0; k < 14; ++k) {
        const KeyColour c = p.MyShortPalette[std::size_t(k)];
        EXPECT_EQ(c.r, want[k][0]) << k;
        EXPECT_EQ(c.g, want[k][1]) << k;
        EXPECT_EQ(c.b, want[k][2]) << k;
    }
    EXPECT_EQ(p.table, fresh.table);
}

TEST(NamedPalettes, NamesFilesAndFailures) {
    EXPECT_EQ(paletteNames(QUORLEN_DATA),
              (std::vector<std::string>{"default", "bluered", "cividis", "viridis"}));
    test::TempDir dir;
    Palette own;
    own.MyShortPalette = defaultKeyColours();
    own.MyShortPalette[13] = {9, 8, 7};
    savePaletteFile(dir.file("own.pal"), own);
    test::writeFile(dir.file("bad.pal"), "1 2 3\r\n4 x 6\r\n");

    Palette p = shipped("cividis");
    const Palette before = p;
    applyNamedPalette(p, dir.file("own.pal"), QUORLEN_DATA);
    EXPECT_EQ(p.MyShortPalette[13].r, 9);
    p = before;
    for (const std::string& bad :
         {std::string("magma"), std::string(""), dir.file("bad.pal"), dir.file("none.pal")}) {
        EXPECT_THROW(applyNamedPalette(p, bad, QUORLEN_DATA), FileError) << bad;
        EXPECT_EQ(p.table, before.table) << bad; // nothing changed half-way
    }
}

} // namespace
} // namespace quorlen
