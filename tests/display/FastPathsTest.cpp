// The shortcuts the drawing loops take give exactly the results of the plain definitions:
// page value reader and model lookup, band colour table and band middles, direct rectangle
// fills and the painter, integer rounding, palette PNGs.
#include "core/Format.h"
#include "core/Palette.h"
#include "display/FieldView.h"
#include "display/ImageSaving.h"
#include "display/RasterImage.h"
#include "display/ValueLookup.h"
#include "tests/display/DisplayTestSupport.h"
#include "tests/support/TestSupport.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace quorlen;

TEST(FastPaths, PageValuesAgreeWithTheModelLookup) {
    // Model results, so that every field has an array; some cells empty, one land column.
    auto ws = std::make_unique<Workspace>();
    Model& m = ws->model;
    m.iEnd = 5;
    m.jEnd = 4;
    m.nLayers = 3;
    for (int k = 0; k < 3; ++k)
        m.LayerDepth[std::size_t(k)] = float(10 * k);
    m.LayerDepth[3] = 999999.9f;
    m.isModelResult = true;
    m.allocateDepth();
    for (int i = 1; i <= 5; ++i)
        for (int j = 1; j <= 4; ++j)
            m.Depth(i, j) = i == 1 ? 0.f : float(5 * i + 3 * j);
    m.setupRegion();
    int n = 0;
    for (int i = 1; i <= 5; ++i)
        for (int j = 1; j <= 4; ++j) {
            float v = (n++ % 7 == 3) ? MissingValue : float(i - 2 * j + 0.25 * n);
            for (Field2D* a : {&m.Level, &m.AirPressure, &m.AirTemperature, &m.Wind})
                (*a)(i, j) = v;
            for (int k = 1; k <= m.LayerCount(i, j); ++k)
                for (Field3D* a :
                     {&m.Salinity, &m.Temperature, &m.Substance, &m.UVel, &m.VVel, &m.Velocity})
                    (*a)(i, j, k) = v + float(k);
        }
    TFieldPage page;
    page.xB = 2, page.xE = 4, page.yB = 1, page.yE = 3; // part of the grid
    for (int f = 200; f <= 211; ++f)
        for (int layer = 0; layer <= 4; ++layer) {
            page.Field = f;
            page.Layer = layer;
            PageValues values(m, page);
            for (int i = 0; i <= 6; ++i)
                for (int j = 0; j <= 5; ++j) {
                    double v = 0;
                    bool got = values.get(i, j, v);
                    auto want =
                        page.containsCell(i, j) ? m.cellValue(f, i, j, layer) : std::nullopt;
                    ASSERT_EQ(got, want.has_value()) << f << " " << layer << " " << i << "," << j;
                    if (got) {
                        EXPECT_EQ(v, *want);
                    }
                }
        }
}

TEST(FastPaths, CellColoursAreThePaletteColoursOfBandMiddles) {
    auto ws = test::makeWorkspace(1, 1, 1, [](int, int) { return 20.0; });
    Palette& p = ws->display.palette(fTemperature);
    p.min = -2;
    p.max = 25;
    TFieldPage page;
    page.Field = fTemperature;
    page.xB = page.xE = page.yB = page.yE = 1;
    for (double step : {0.1, 1.0, 0.25, 7.0, 0.0})
        for (double v : {-30.0, -2.05, -0.3, -0.1, -0.05, 0.0, 0.05, 0.1, 0.3, 2.35, 12.5, 24.99,
                         25.0, 26.0, 1e30, double(MissingValue)}) {
            p.zFillStep = step;
            ws->model.Temperature(1, 1, 1) = float(v);
            double stored = double(float(v));
            EXPECT_EQ(FieldColor(ws->model, ws->display, page, 1, 1),
                      colourOf(p, bandMiddle(stored, step)))
                << "value " << v << " step " << step;
        }
    // Values on and next to band boundaries, where a quotient lands on a whole number.
    for (double step : {0.1, 0.25, 0.3})
        for (int k = -200; k <= 250; ++k)
            for (float v : {float(k * step), std::nextafter(float(k * step), 1e9f),
                            std::nextafter(float(k * step), -1e9f)}) {
                p.zFillStep = step;
                ws->model.Temperature(1, 1, 1) = v;
                ASSERT_EQ(FieldColor(ws->model, ws->display, page, 1, 1),
                          colourOf(p, bandMiddle(double(v), step)))
                    << "value " << v << " step " << step;
            }
}

TEST(FastPaths, RoundingAndRectanglesAsThePainterDrawsThem) {
    for (double v : {-3.5, -2.5, -0.5, -0.49, 0.0, 0.5, 1.5, 2.5, 2.5000001, 1e6 + 0.5, 7.49})
        EXPECT_EQ(roundToInt(v), int(roundHalfEven(v))) << v;

    // A rectangle filled directly covers the pixels the painter's polygon covers, also when
    // it is one pixel wide or high. (Of a rectangle shrunk to one point the painter draws
    // nothing, the direct fill that pixel, so that no cell vanishes from a zoomed-out map.)
    RasterImage direct, painted;
    direct.reset(40, 30);
    painted.reset(40, 30);
    const QPoint corners[][2] = {{{3, 4}, {9, 12}},
                                 {{20, 2}, {18, 7}},
                                 {{-5, 25}, {50, 28}},
                                 {{5, 14}, {5, 19}},
                                 {{7, 20}, {12, 20}}};
    Colour c = rgb(10, 200, 30);
    for (auto [a, b] : corners) {
        direct.fillBox(a.x(), a.y(), b.x(), b.y(), c);
        QPainter& p = painted.painter();
        p.setPen(QPen(QColor(toQRgb(c)), 1));
        p.setBrush(QColor(toQRgb(c)));
        const QPoint poly[4] = {a, {b.x(), a.y()}, b, {a.x(), b.y()}};
        p.drawPolygon(poly, 4);
    }
    painted.end();
    EXPECT_EQ(direct.image(), painted.image());
}

TEST(FastPaths, FlatRectanglesMatchTheGeneralPolygon) {
    // The flat-view shortcut of Gr3DFillRectangle against Gr3DPaintRgn of the same corners,
    // with scales that put edges on half pixels.
    auto ws = test::makeWorkspace(7, 5, 1, [](int, int) { return 20.0; });
    for (double common : {1.0, 1.3}) {
        ws->display.proj.CommonScale = common;
        NoProgress np;
        FieldView a(*ws, np), b(*ws, np);
        for (FieldView* v : {&a, &b}) {
            test::openPage(*v, 173, 119);
            v->GraphicPage.reset(173, 119);
        }
        for (int i = 1; i <= 7; ++i)
            for (int j = 1; j <= 5; ++j) {
                Colour c = rgb(i * 30, j * 40, 99);
                a.canvas.Gr3DFillRectangle(i - 0.5, j - 0.5, i + 0.5, j + 0.5, 3, c);
                const Point3 pts[4] = {{i - 0.5, j - 0.5, 3},
                                       {i + 0.5, j - 0.5, 3},
                                       {i + 0.5, j + 0.5, 3},
                                       {i - 0.5, j + 0.5, 3}};
                b.canvas.Gr3DPaintRgn(pts, 4, c);
            }
        a.GraphicPage.end();
        b.GraphicPage.end();
        EXPECT_EQ(a.GraphicPage.image(), b.GraphicPage.image()) << common;
    }
}

TEST(FastPaths, PngsKeepEveryColourWithFewOrManyColours) {
    test::TempDir dir;
    auto ws = test::makeWorkspace(2, 2, 1, [](int, int) { return 20.0; });
    NoProgress np;
    FieldView v(*ws, np);
    v.setPaintBoxSize(300, 40);
    for (int colours : {200, 300}) {
        v.GraphicPage.reset(300, 40);
        QImage& img = v.GraphicPage.image();
        for (int x = 0; x < 300; ++x)
            for (int y = 0; y < 20; ++y)
                img.setPixel(x, y, qRgb(x % colours, 7, (x * 3) % 256));
        SaveBitmap(v, dir.file("p.png"));
        QImage back(QString::fromStdString(dir.file("p.png")));
        EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), img) << colours;
    }
}
