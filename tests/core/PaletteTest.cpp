#include "core/Palette.h"

#include "core/FileError.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace quorlen;

namespace {
Palette defaultPalette(double mn, double mx) {
    Palette p;
    p.MyShortPalette = defaultKeyColours();
    buildColourTable(p);
    p.min = mn;
    p.max = mx;
    return p;
}
} // namespace

TEST(Palette, ColourTableFollowsTheFormula) {
    Palette p = defaultPalette(0, 1);
    EXPECT_EQ(p.table[0], rgb(0, 0, 255));
    EXPECT_EQ(p.table[255], rgb(254, 1, 1)); // the formula, not key colour 14
    // Entry 20 lies just past key 2 (s = 19.615...): key2 + trunc((key3-key2)/s * (20 - s)).
    EXPECT_EQ(redOf(p.table[20]), 87 + 0);
    EXPECT_EQ(greenOf(p.table[20]), 141 + 1);
}

TEST(Palette, ColourOfAValue) {
    Palette p = defaultPalette(0, 255);
    EXPECT_EQ(colourOf(p, -1), p.table[0]);
    EXPECT_EQ(colourOf(p, 300), p.table[255]);
    EXPECT_EQ(colourOf(p, 127.5), p.table[128]); // halves to even
    EXPECT_EQ(colourOf(p, 126.5), p.table[126]);
    p.max = 5e-7;
    EXPECT_EQ(colourOf(p, 0), 0u); // range narrower than 1e-6: black
    p.twoColors = true;
    p.twoColorsBound = 10;
    EXPECT_EQ(colourOf(p, 9.999), p.table[0]);
    EXPECT_EQ(colourOf(p, 10), p.table[255]);
}

TEST(Palette, AllEqualFieldMapsToFirstEntry) {
    Model m;
    m.iEnd = 2;
    m.jEnd = 1;
    m.nLayers = 1;
    m.allocateDepth();
    m.Depth(1, 1) = m.Depth(2, 1) = 10;
    m.setupRegion();
    m.Temperature(1, 1, 1) = m.Temperature(2, 1, 1) = 12.5f;
    DisplaySettings d;
    resetDisplaySettings(m, d);
    const Palette& p = d.palette(fTemperature);
    EXPECT_DOUBLE_EQ(p.min, 12.5);
    EXPECT_DOUBLE_EQ(p.max, 12.5 + 1e-6);
    EXPECT_EQ(colourOf(p, 12.5), p.table[0]);
    // 209 never has values: its default range.
    EXPECT_DOUBLE_EQ(d.palette(fWind).min, 5);
    EXPECT_DOUBLE_EQ(d.palette(fWind).max, 5.01);
    EXPECT_DOUBLE_EQ(d.palette(fLevel).zFillStep, 0.01);
    EXPECT_DOUBLE_EQ(d.zScale(fDepth), 0.1);
}

TEST(Palette, ReverseTwiceAndFileRoundTrip) {
    Palette p = defaultPalette(0, 1);
    Palette q = p;
    reversePalette(q);
    EXPECT_EQ(q.table[0], rgb(255, 0, 0));
    reversePalette(q);
    EXPECT_EQ(q.table, p.table);

    test::TempDir dir;
    std::string f = dir.file("a.pal");
    savePaletteFile(f, p);
    std::string text = test::readFile(f);
    EXPECT_EQ(text.substr(0, 17), "    0    0  255\r\n");
    Palette r;
    readPaletteFile(f, r);
    EXPECT_EQ(r.table, p.table);

    test::writeFile(f, "1 2 3\nx 0 0\n");
    EXPECT_THROW(readPaletteFile(f, r), FileError);
    EXPECT_EQ(r.MyShortPalette[0].r, 1);
}

// A file that is not a palette at all (here the start of a PNG image) is named with its
// line, and the message says what was expected in readable text, not the file's bytes.
TEST(Palette, ANonPaletteFileGivesAReadableMessage) {
    test::TempDir dir;
    const std::string f = dir.file("picture.pal");
    test::writeFile(f, std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x02\x80", 20));
    Palette r;
    try {
        readPaletteFile(f, r);
        FAIL() << "no error";
    } catch (const FileError& e) {
        const std::string what = e.what();
        EXPECT_EQ(e.line(), 1);
        EXPECT_EQ(what, f + ", line 1: \"?PNG\" is not a valid integer (a red value was expected)");
        for (unsigned char c : what)
            EXPECT_TRUE(c >= 0x20 && c < 0x7F) << int(c);
    }
}

// A palette file is fourteen lines of three values of 0 to 255: a value out of range is not
// wrapped into one, and more on a line or after the last key colour is refused, each naming
// the file and line; blanks and empty lines after the colours are still a palette.
TEST(Palette, ValuesOutOfRangeAndExtraTextAreRefused) {
    test::TempDir dir;
    const std::string f = dir.file("k.pal");
    const auto lines = [](const std::string& line3, const std::string& after) {
        std::string s;
        for (int k = 1; k <= 14; ++k)
            s += (k == 3 ? line3 : "  10   20  30") + "\r\n";
        return s + after;
    };
    struct Case {
        std::string text;
        std::string error; // empty: read
    } cases[] = {
        {lines("0 255 7", "\r\n  \r\n"), ""},
        {lines("-1 0 0", ""), "line 3: -1 is not a colour value of 0 to 255 (a red value"},
        {lines("0 0 -300", ""), "line 3: -300 is not a colour value of 0 to 255 (a blue value"},
        {lines("0 256 0", ""), "line 3: 256 is not a colour value of 0 to 255 (a green value"},
        {lines("0 0 255 7", ""), "line 3: the line holds more than the red, green and blue"},
        {lines("0 0 255 blue", ""), "line 3: the line holds more than the red, green and blue"},
        {lines("0 0 255", "0 0 0\r\n"), "line 15: the file holds more than the 14 key colours"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(28, 16));
        test::writeFile(f, c.text);
        Palette p;
        try {
            readPaletteFile(f, p);
            EXPECT_EQ(c.error, "");
            EXPECT_EQ(p.MyShortPalette[2].g, 255);
            EXPECT_EQ(p.MyShortPalette[13].b, 30);
        } catch (const FileError& e) {
            EXPECT_NE(c.error, "");
            EXPECT_EQ(std::string(e.what()).rfind(f + ", " + c.error, 0), 0u) << e.what();
        }
    }
}
