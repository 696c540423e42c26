/*
 * Checks the palette legend bar against a cell-by-cell rebuild of its colours, its refusal to draw
 * for unusable steps or ranges, the shift a legend strip gives the map, and SaveBitmap's format
 * choice, corner stamp and error reporting. The palette helper sets range and step on a default
 * colour table. drawn returns a painted 8 x 6 view together with its workspace, so each save test
 * starts from a finished fastcolour picture.
 */
#include "core/FileError.h"
#include "core/Palette.h"
#include "display/DrawCommands.h"
#include "display/FieldView.h"
#include "display/ImageSaving.h"
#include "display/PaletteLegend.h"
#include "display/ValueLookup.h"
#include "tests/display/DisplayTestSupport.h"
#include "tests/support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace quorlen;
using test::qrgbOf;

namespace {
Palette palette(double mn, double mx, double step) {
    Palette p;
    p.MyShortPalette = defaultKeyColours();
    buildColourTable(p);
    p.min = mn;
    p.max = mx;
    p.zFillStep = step;
    return p;
}
} // namespace

TEST(PaletteLegend, CellsFollowThePaletteFromTopToBottom) {
    struct Case {
        double mn, mx, step;
    };
    // Ten cells of 20 pixels; a range that is not a multiple of the step; five million
    // cells on 200 pixels (a substance range), where later cells cover earlier ones.
    for (Case c : {Case{0, 10, 1}, Case{-1.37, 20.2, 0.5}, Case{0, 50000, 0.01}}) {
        Palette p = palette(c.mn, c.mx, c.step);
        RasterImage img;
        img.reset(120, 260);
        // The bar is placed at left 10 and top 20 and is 200 pixels high, so column 20 lies inside
        // it and column 5 lies to its left.
        ASSERT_TRUE(drawPaletteLegend(img, 10, 20, 25, 200, p));
        img.end();
        const QImage& q = img.image();
        // The bar painted cell by cell, as the cells are defined.
        const double s = c.step, n = std::ceil(c.mx / s) - std::trunc(c.mn / s);
        // For -1.37..20.2 in steps of 0.5: n = ceil(40.4) - trunc(-2.74) = 41 + 2 = 43 cells of
        // about 4.65 pixels each, topped by t = 41 * 0.5 = 20.5.
        const double cellH = 200 / n, t = std::ceil(c.mx / s) * s;
        std::vector<Colour> rows(260, rgb(255, 255, 255));
        // Cells run downwards from t, each in the colour of its middle value: for 0..10 in steps
        // of 1, cell 1 shows 9.5 and cell 10 shows 0.5.
        for (double k = 1; k <= n; ++k) {
            // Each cell covers its rounded height plus one row, so neighbours share a row and the
            // later cell takes it. With 50000 / 0.01 cells on 200 rows, each cell is one row and
            // later cells overwrite earlier ones.
            int top = 20 + int(std::nearbyint((k - 1) * cellH));
            for (int y = top; y < top + int(std::nearbyint(cellH)) + 1; ++y)
                rows[std::size_t(y)] = colourOf(p, t - (k - 1) * s - s / 2);
        }
        for (int y = 0; y < 260; ++y)
            ASSERT_EQ(q.pixel(20, y), qrgbOf(rows[std::size_t(y)])) << c.mx << " row " << y;
        // Row 30 falls in the first cell, which spans rows 20 to 40, so it must show 9.5
        // regardless of the rebuild above.
        if (c.step == 1) {
            EXPECT_EQ(q.pixel(20, 30), qrgbOf(colourOf(p, 9.5)));
        }
        EXPECT_EQ(q.pixel(5, 100), qRgb(255, 255, 255)); // left of the bar
    }
}

TEST(PaletteLegend, NothingForAStepOfZeroOrANarrowRange) {
    // Zero and negative steps, a range only 5e-7 wide, and a minimum above the maximum all make
    // the call return false and leave the bar's area white.
    for (Palette p :
         {palette(0, 10, 0), palette(0, 10, -1), palette(3, 3 + 5e-7, 0.1), palette(5, 2, 0.1)}) {
        RasterImage img;
        img.reset(100, 100);
        EXPECT_FALSE(drawPaletteLegend(img, 10, 20, 25, 60, p));
        img.end();
        EXPECT_EQ(img.image().pixel(20, 50), qRgb(255, 255, 255));
    }
}

TEST(PaletteLegend, RunWithTheLegendShiftsTheMapIntoTheRest) {
    auto ws = test::makeWorkspace(10, 10, 1, [](int, int) { return 20.0; });
    test::fillField(*ws, fTemperature, [](int i, int, int) { return i; });
    test::resetPalettes(*ws);
    ws->display.DrawPalette = true;
    NoProgress np;
    FieldView v(*ws, np);
    test::openView(v, 405, 330);
    runDrawCommand(v, *findDrawCommand("fastcolour"));
    EXPECT_EQ(v.paletteWidth, 75);
    // The map keeps 405 - 75 = 330 pixels, and 330 / 11 gives Scale 30. Ten cells take 300, and
    // the remaining 30 are split 15 a side after the strip.
    EXPECT_EQ(v.CurPage.iPixel(0.5), 75 + 15); // 330 pixels for 10 cells, centred after the strip
    const Palette& p = ws->display.palette(fTemperature);
    double t = std::ceil(p.max / p.zFillStep) * p.zFillStep;
    EXPECT_EQ(v.GraphicPage.image().pixel(20, 21), qrgbOf(colourOf(p, t - p.zFillStep / 2)));
}

namespace {
// The workspace sits behind a unique_ptr, so the view built on it still finds it after drawn
// returns the bundle by value.
struct Saved {
    std::unique_ptr<Workspace> ws;
    NoProgress np;
    std::unique_ptr<FieldView> v;
};
Saved drawn(int w, int h, double timeStamp) {
    Saved s;
    s.ws = test::makeWorkspace(8, 6, 1, [](int, int) { return 20.0; });
    test::fillField(*s.ws, fTemperature, [](int i, int j, int) { return i * j; });
    test::resetPalettes(*s.ws);
    s.ws->model.TimeStamp = timeStamp;
    s.v = std::make_unique<FieldView>(*s.ws, s.np);
    test::openView(*s.v, w, h);
    runDrawCommand(*s.v, *findDrawCommand("fastcolour"));
    return s;
}
} // namespace

TEST(SaveBitmap, FormatFollowsTheExtensionAndTheSizeIsThePaintBox) {
    struct Case {
        const char* name;
        std::string magic;
    };
    test::TempDir dir;
    // Upper-case extensions count like lower-case ones, while a name without an extension and a
    // .gif name both get the same signature as .bmp.
    for (Case c :
         {Case{"a.png", "\x89PNG"}, Case{"b.PNG", "\x89PNG"}, Case{"c.jpg", "\xFF\xD8"},
          Case{"d.JPEG", "\xFF\xD8"}, Case{"e.bmp", "BM"}, Case{"f", "BM"}, Case{"g.gif", "BM"}}) {
        Saved s = drawn(333, 211, 0);
        std::string path = dir.file(c.name);
        SaveBitmap(*s.v, path);
        EXPECT_EQ(test::readFile(path).substr(0, c.magic.size()), c.magic) << c.name;
        QImage back(QString::fromStdString(path), c.magic == "BM" ? "BMP" : nullptr);
        ASSERT_FALSE(back.isNull()) << c.name;
        EXPECT_EQ(back.size(), QSize(333, 211)) << c.name;
        if (c.magic != "\xFF\xD8") { // lossless formats keep the cells exactly
            EXPECT_EQ(back.pixel(s.v->CurPage.iPixel(4), s.v->CurPage.jPixel(3)),
                      test::cellPixel(*s.v, 4, 3))
                << c.name;
        }
    }
}

TEST(SaveBitmap, StampInTheLowerRightCorner) {
    test::TempDir dir;
    // Without a time stamp a blank on white is stamped; with one, black text on white.
    for (double stamp : {0.0, 2005123112.5}) {
        Saved s = drawn(300, 200, stamp);
        // SaveBitmap draws the stamp into the view's own image, which is why the checks below read
        // img after saving.
        QImage& img = s.v->GraphicPage.image();
        img.fill(qRgb(10, 20, 30)); // so that the white box shows
        SaveBitmap(*s.v, dir.file("s.png"));
        EXPECT_EQ(img.pixel(299, 199), qRgb(255, 255, 255));
        int black = 0, white = 0;
        for (int x = 150; x < 300; ++x)
            for (int y = 170; y < 200; ++y) {
                black += img.pixel(x, y) == qRgb(0, 0, 0);
                white += img.pixel(x, y) == qRgb(255, 255, 255);
            }
        EXPECT_GT(white, 0);
        if (stamp == 0)
            EXPECT_EQ(black, 0);
        else
            EXPECT_GT(black, 50) << "2005-12-31 12:30:00 in the corner";
        EXPECT_EQ(img.pixel(10, 10), qRgb(10, 20, 30)); // the rest is untouched
    }
    // A zero stamp gives a single space whatever text is passed, hence no black pixels in the
    // white box; a non-zero stamp passes its text through.
    EXPECT_EQ(stampText(0, "x"), " ");
    EXPECT_EQ(stampText(2005123112.5, "2005-12-31 12:30:00"), "2005-12-31 12:30:00");
}

TEST(SaveBitmap, UnwritableFolderIsReportedAndKeepsThePreviousFile) {
    test::TempDir dir;
    Saved s = drawn(100, 80, 0);
    std::string missing = dir.file("no/such/folder/x.png");
    try {
        SaveBitmap(*s.v, missing);
        FAIL() << "no error";
    } catch (const FileError& e) {
        EXPECT_EQ(e.path(), missing);
    }
    std::filesystem::create_directory(dir.file("ro"));
    std::string kept = dir.file("ro/x.png");
    test::writeFile(kept, "previous");
    // The folder keeps read and search rights but loses write rights, so the old file stays
    // readable while nothing new can be created in it.
    std::filesystem::permissions(dir.file("ro"), std::filesystem::perms::owner_read |
                                                     std::filesystem::perms::owner_exec);
    if (::geteuid() != 0) { // root writes anywhere
        EXPECT_THROW(SaveBitmap(*s.v, kept), FileError);
        EXPECT_EQ(test::readFile(kept), "previous");
    }
    std::filesystem::permissions(dir.file("ro"), std::filesystem::perms::owner_all);
}
