#include "display/TsDiagram.h"

#include "core/Format.h"
#include "core/Palette.h"
#include "core/Teos10.h"
#include "tests/display/EpsReading.h"
#include "tests/support/TestSupport.h"

#include <cmath>
#include <gtest/gtest.h>

namespace quorlen {
namespace {

// Surface samples (potential temperature equals temperature there) of three stations, a
// deep one below them, and a wide empty band in the middle of the plot for the isopycnals.
std::vector<TsPoint> fixture() {
    return {{"5/A", 55, 0, 12, 6},   {"5/A", 55, 0, 4, 6.5}, {"5/B", 55, 0, 14, 20},
            {"5/B", 55, 0, 2, 20.5}, {"5/C", 55, 0, 13, 8},  {"5/C", 55, 90, 5, 19}};
}

double sigma0(double s, double theta) {
    const double sa = teos10::absoluteSalinity(s);
    return teos10::potentialDensityAnomaly(sa, teos10::conservativeFromPotential(sa, theta));
}

struct TsDiagramTest : testing::Test {
    TsDiagram d{fixture()};
    TsDiagramTest() { d.setSize(640, 480); }
};

TEST_F(TsDiagramTest, SamplesLieAtTheirPixelsInTheirDepthsColour) {
    RasterImage image;
    d.draw(image);
    for (std::size_t n = 0; n < d.samples().size(); ++n) {
        const TsPoint& p = d.samples()[n];
        const auto [x, y] = d.pixelOf(p.s, d.theta(n));
        SCOPED_TRACE(p.station + " " + std::to_string(p.depth));
        EXPECT_EQ(image.image().pixel(int(std::lround(x)), int(std::lround(y))),
                  toQRgb(colourOf(d.depthPalette(), p.depth)));
    }
    EXPECT_NE(colourOf(d.depthPalette(), 0), colourOf(d.depthPalette(), 90));
    // The deep sample's potential temperature is below its in-situ one.
    EXPECT_LT(d.theta(5), 5.0);
    EXPECT_NEAR(d.theta(0), 12.0, 1e-9);
}

TEST_F(TsDiagramTest, AnIsopycnalCrossesARowWhereSigma0Says) {
    RasterImage image;
    d.draw(image);
    const auto isos = d.isopycnals();
    ASSERT_GE(isos.size(), 3u);
    // Every vertex of every line lies where σ0 has the line's level.
    for (const Isopycnal& i : isos)
        for (const auto& line : i.lines)
            for (const auto& [px, py] : line) {
                const auto [s, t] = d.valueAt(px, py);
                ASSERT_NEAR(sigma0(s, t), i.sigma0, 0.01) << px << "," << py;
            }
    // Along the row of 9 °C (no sample on it), find by bisection where σ0 meets a level
    // in the middle of the range, and look for the line's pixel there.
    const double y = d.pixelOf(10, 9).second;
    const Isopycnal& iso = isos[isos.size() / 2];
    double lo = d.pixelOf(d.range().sMin, 9).first, hi = d.pixelOf(d.range().sMax, 9).first;
    for (int n = 0; n < 60; ++n) {
        const double mid = 0.5 * (lo + hi);
        const auto [s, t] = d.valueAt(mid, y);
        (sigma0(s, t) < iso.sigma0 ? lo : hi) = mid;
    }
    const int x = int(std::lround(lo)), row = int(std::lround(y));
    bool found = false;
    for (int dx = -1; dx <= 1 && !found; ++dx)
        for (int dy = -1; dy <= 1 && !found; ++dy) {
            const QRgb c = image.image().pixel(x + dx, row + dy);
            found = qRed(c) == 0x80 && qGreen(c) == 0x80 && qBlue(c) == 0x80;
        }
    EXPECT_TRUE(found) << "no isopycnal " << iso.sigma0 << " near " << x << "," << row;
    // Beside it the picture is blank.
    EXPECT_EQ(image.image().pixel(x + 8, row), qRgb(255, 255, 255));
}

TEST_F(TsDiagramTest, RubberBandZoomsAndThePointerNamesTheSample) {
    const auto [x, y] = d.pixelOf(20, 14);
    const auto found = d.sampleAt(x + 2, y - 1);
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, 2u);
    EXPECT_EQ(d.describe(2),
              "station 5/B, 0.0 m: S 20.000, T 14.000 \u00b0C, \u03b8 14.000 \u00b0C, \u03c30 " +
                  fmtWD(sigma0(20, 14), 0, 3));
    EXPECT_FALSE(d.sampleAt(x + 30, y));

    EXPECT_FALSE(d.zoomedRange(100, 100, 101, 300)); // too thin
    const auto a = d.pixelOf(5, 15), b = d.pixelOf(9, 3);
    const auto z = d.zoomedRange(int(b.first), int(b.second), int(a.first), int(a.second));
    ASSERT_TRUE(z);
    EXPECT_NEAR(z->sMin, 5, 0.1);
    EXPECT_NEAR(z->tMax, 15, 0.1);
    d.setRange(*z);
    const auto moved = d.pixelOf(6, 12);
    EXPECT_EQ(d.sampleAt(moved.first, moved.second), 0u);
    EXPECT_FALSE(d.sampleAt(d.pixelOf(20, 14).first, d.pixelOf(20, 14).second)); // off the plot
}

TEST_F(TsDiagramTest, PostscriptRendersTheSamplesAndLines) {
    test::TempDir dir;
    const std::string eps = dir.file("ts.eps");
    d.save(eps);
    const QImage r = test::renderEps(eps);
    ASSERT_FALSE(r.isNull());
    ASSERT_EQ(r.width(), 640);
    ASSERT_EQ(r.height(), 480);
    for (std::size_t n = 0; n < d.samples().size(); ++n) {
        const auto [x, y] = d.pixelOf(d.samples()[n].s, d.theta(n));
        const QRgb want = toQRgb(colourOf(d.depthPalette(), d.samples()[n].depth));
        const QRgb got = r.pixel(int(x), int(y));
        EXPECT_NEAR(qRed(got), qRed(want), 2) << n;
        EXPECT_NEAR(qGreen(got), qGreen(want), 2) << n;
        EXPECT_NEAR(qBlue(got), qBlue(want), 2) << n;
    }
    // The PNG of the same diagram is written too.
    d.save(dir.file("ts.png"));
    EXPECT_EQ(QImage(QString::fromStdString(dir.file("ts.png"))).size(), QSize(640, 480));
}

} // namespace
} // namespace quorlen
