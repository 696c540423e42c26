#include "display/EpsOutput.h"

#include "core/FileError.h"
#include "core/Format.h"
#include "core/Palette.h"
#include "display/DrawCommands.h"
#include "display/FacetDrawing.h"
#include "display/FieldView.h"
#include "display/PostscriptSaving.h"
#include "tests/display/DisplayTestSupport.h"
#include "tests/display/EpsReading.h"
#include "tests/support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <regex>

using namespace quorlen;
namespace fs = std::filesystem;

namespace {

// 20 x 10 cells, the three westernmost columns land; temperature 2 in the western half
// and 8 in the eastern, palette 0..10 in steps of 1.
std::unique_ptr<Workspace> halves() {
    auto ws = test::makeWorkspace(20, 10, 1, [](int i, int) { return i <= 3 ? 0.0 : 10.0; });
    test::fillField(*ws, fTemperature, [](int i, int, int) { return i <= 10 ? 2.0 : 8.0; });
    test::resetPalettes(*ws);
    Palette& p = ws->display.palette(fTemperature);
    p.min = 0;
    p.max = 10;
    p.zFillStep = 1;
    return ws;
}

struct Drawing {
    std::unique_ptr<Workspace> ws = halves();
    NoProgress np;
    FieldView v{*ws, np};
    test::TempDir dir;

    explicit Drawing(std::string_view command = "fastcolour") {
        v.setPaintBoxSize(500, 300);
        v.InitChild();
        v.caption = "Temperature 0-5 m";
        runDrawCommand(v, *findDrawCommand(command));
    }
    std::string save(const std::string& name = "picture.eps") {
        const std::string path = dir.file(name);
        SaveAsPostscript(v, path);
        return path;
    }
    // The rendered pixel of a picture point (72 dpi, rows from the top of the page).
    QPoint paperPixel(double X, double Z, int pageHeight) const {
        const TEpsParm& p = ws->display.eps;
        const double x = 72 * p.PgXzero + (X - v.CurPage.PrjXMin) * p.ScaleX;
        const double y = 72 * p.PgYzero + (Z - v.CurPage.PrjYMin) * p.ScaleY;
        return {int(x), pageHeight - 1 - int(y)};
    }
};

bool near(QRgb a, Colour b, int tolerance = 2) {
    return std::abs(qRed(a) - redOf(b)) <= tolerance &&
           std::abs(qGreen(a) - greenOf(b)) <= tolerance &&
           std::abs(qBlue(a) - blueOf(b)) <= tolerance;
}

std::vector<std::string> linesEndingWith(const std::vector<std::string>& lines,
                                         const std::string& end) {
    std::vector<std::string> out;
    for (const std::string& l : lines)
        if (l.size() >= end.size() && l.compare(l.size() - end.size(), end.size(), end) == 0)
            out.push_back(l);
    return out;
}

} // namespace

TEST(EpsOutput, PrologIsWrittenCharacterForCharacter) {
    Drawing d;
    const std::string path = d.save();
    const std::vector<std::string> lines = test::epsLines(path);
    const std::string expected = test::readFile(test::testData("eps_prolog.txt"));
    std::vector<std::string> want;
    for (std::size_t at = 0, end; (end = expected.find('\n', at)) != std::string::npos;
         at = end + 1)
        want.push_back(expected.substr(at, end - at));
    ASSERT_EQ(want.size(), 88u);
    ASSERT_GT(lines.size(), want.size());
    for (std::size_t k = 0; k < want.size(); ++k) {
        if (k == 2) {
            EXPECT_TRUE(std::regex_match(
                lines[k], std::regex("%%CreationDate: \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d")))
                << lines[k];
            continue;
        }
        EXPECT_EQ(lines[k], want[k]) << "line " << k + 1;
    }
    // Every line ends with CR LF, the last drawing command included.
    const std::string text = test::readFile(path);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    std::size_t crlf = 0;
    for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2)
        ++crlf;
    EXPECT_EQ(crlf, lines.size());
}

TEST(EpsOutput, GhostscriptRendersTheColourPictureAndItsLegend) {
    Drawing d;
    const QImage img = test::renderEps(d.save());
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.size(), QSize(595, 842));
    const Palette& p = d.ws->display.palette(fTemperature);
    // Cells of the two halves in their band colours, land white.
    for (auto [i, value] : {std::pair{5, 2.0}, {9, 2.0}, {12, 8.0}, {19, 8.0}})
        for (int j : {2, 5, 9}) {
            QPoint px = d.paperPixel(i, j, img.height());
            EXPECT_TRUE(near(img.pixel(px), colourOf(p, value + 0.5)))
                << i << "," << j << ": " << std::hex << img.pixel(px);
        }
    EXPECT_EQ(img.pixel(d.paperPixel(2, 5, img.height())), qRgb(255, 255, 255));
    // The legend: eleven cells below the picture, from the colour of 0.5 to that of 10.5.
    const TEpsParm& e = d.ws->display.eps;
    const double band = e.HeightPalette * 2.5 / 25.4;
    const int y = img.height() - 1 - int(72 * (e.PgYzero - 0.6 * band));
    const double x1 = 72 * (e.Left / 25.4 + e.PgXsize / 2) - 72 * e.WidthPalette / 25.4 / 2;
    const double w = 72 * e.WidthPalette / 25.4 / 11;
    for (int c : {0, 5, 10})
        EXPECT_TRUE(near(img.pixel(int(x1 + (c + 0.5) * w), y), colourOf(p, c + 0.5))) << c;
    EXPECT_EQ(linesEndingWith(test::epsLines(d.dir.file("picture.eps")), " fillrect").size(), 11u);
}

TEST(EpsOutput, IsolinesAndVectorLinesRenderBlack) {
    Drawing d("isolines"); // levels 0, 0.5, ... of the temperature: one line at 5 between halves
    d.ws->display.lines(fTemperature) = {{5, 5, 1, 0}};
    const QImage img = test::renderEps(d.save());
    ASSERT_FALSE(img.isNull());
    // The line runs north-south between columns 10 and 11; the halves stay white.
    int dark = 0;
    for (int j = 2; j <= 9; ++j) {
        const QPoint px = d.paperPixel(10.5, j, img.height());
        for (int dx = -2; dx <= 2; ++dx)
            dark += qGray(img.pixel(px.x() + dx, px.y())) < 128;
    }
    EXPECT_GE(dark, 8);
    EXPECT_EQ(img.pixel(d.paperPixel(7, 5, img.height())), qRgb(255, 255, 255));
}

TEST(EpsOutput, PictureFitsTheFreeAreaWithEqualScales) {
    for (auto [w, h] : {std::pair{500, 300}, {200, 600}}) {
        Drawing d;
        d.v.setPaintBoxSize(w, h);
        const auto lines = test::epsLines(d.save());
        const TEpsParm& e = d.ws->display.eps;
        EXPECT_DOUBLE_EQ(e.ScaleX, e.ScaleY);
        const double X1 = d.v.CurPage.PrjXMin, X2 = d.v.CurPage.PrjXMax;
        const double Y1 = d.v.CurPage.PrjYMin, Y2 = d.v.CurPage.PrjYMax;
        // Centred horizontally between the margins; inside the band between the footer
        // and palette below and the header above, touching one pair of limits.
        const double left = 72 * e.PgXzero, right = left + (X2 - X1) * e.ScaleX;
        EXPECT_NEAR((left + right) / 2, 72 * (e.Left / 25.4 + e.PgXsize / 2), 1e-9);
        const double band = e.HeightPalette * 2.5 / 25.4;
        const double low = 72 * (e.Bottom / 25.4 + e.FooterSize * 1.5 / 72 + band);
        const double high = low + 72 * e.PgYsize;
        const double bottom = 72 * e.PgYzero, top = bottom + (Y2 - Y1) * e.ScaleY;
        EXPECT_NEAR((bottom + top) / 2, (low + high) / 2, 1e-9);
        EXPECT_TRUE(std::fabs(right - left - 72 * e.PgXsize) < 1e-9 ||
                    std::fabs(top - bottom - 72 * e.PgYsize) < 1e-9);
        // The mapping the drawing is written under, and the line width of 0.25 points.
        const auto mapping = linesEndingWith(lines, " translate");
        ASSERT_GE(mapping.size(), 2u);
        EXPECT_EQ(mapping[mapping.size() - 2],
                  fmtWD(72 * e.PgXzero, 15, 5) + fmtWD(72 * e.PgYzero, 15, 5) + " translate");
        EXPECT_EQ(mapping.back(), fmtWD(-X1, 15, 5) + fmtWD(-Y1, 15, 5) + " translate");
        EXPECT_EQ(linesEndingWith(lines, " scale").at(0),
                  fmtWD(e.ScaleX, 15, 5) + fmtWD(e.ScaleY, 15, 5) + " scale");
        EXPECT_EQ(linesEndingWith(lines, " setlinewidth").at(0),
                  fmtWD(0.25 / e.Scale, 10, 5) + " setlinewidth");
    }
}

TEST(EpsOutput, HeaderAndFooterTextsAreQuotedAndCut) {
    struct Case {
        std::string text, quoted;
    };
    for (const Case& c : {
             Case{"plain text", "(plain text)"},
             Case{"a(b)c\\d", "(a\\(b\\)c\\\\d)"},
             Case{")(", "(\\)\\()"},
             Case{"line\r\nbreak\xc3\xa9", "(line\\015\\012break\\303\\251)"},
             Case{std::string(200, 'x'), "(" + std::string(127, 'x') + ")"},
             // A two-byte character across the cut is left out whole.
             Case{std::string(126, 'x') + "\xc3\xa9", "(" + std::string(126, 'x') + ")"},
         })
        EXPECT_EQ(EpsOutput::quoted(c.text), c.quoted);

    // Texts that would break the file unescaped still render; defaults come from the field
    // file's path (with forward slashes) and the window caption.
    Drawing d;
    d.ws->FieldFileName = "C:\\data\\run (3).fld";
    d.ws->display.eps.Footer = "unbalanced ) and \\ and (" + std::string(150, 'y');
    d.ws->display.eps.DefFooter = false;
    const std::string path = d.save();
    EXPECT_FALSE(test::renderEps(path).isNull());
    const auto texts = linesEndingWith(test::epsLines(path), " centtext ");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].substr(0, texts[0].rfind(") ") + 1),
              EpsOutput::quoted(d.ws->display.eps.Footer));
    EXPECT_EQ(texts[1].substr(0, texts[1].rfind(") ") + 1), "(C:/data/run \\(3\\).fld)");
    d.ws->display.eps.DefFooter = true;
    const auto again = linesEndingWith(test::epsLines(d.save("default.eps")), " centtext ");
    EXPECT_EQ(again.at(0).substr(0, again[0].rfind(") ") + 1), "(Temperature 0-5 m)");
}

TEST(EpsOutput, ThreeDViewsGetTheValueAxis) {
    Drawing d("colour3d");
    const auto lines = test::epsLines(d.save());
    const auto labels = linesEndingWith(lines, " righttext");
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0].substr(0, 3), "(8)"); // the high end at the middle, the low below
    EXPECT_EQ(labels[1].substr(0, 3), "(2)");
    EXPECT_FALSE(test::renderEps(d.dir.file("picture.eps")).isNull());
}

TEST(EpsOutput, UnwritableTargetsLeaveNoFileBehind) {
    Drawing d;
    // A folder that does not exist: nothing is created and the picture stays.
    EXPECT_THROW(SaveAsPostscript(d.v, d.dir.file("missing/picture.eps")), FileError);
    EXPECT_FALSE(d.v.eps.active());
    EXPECT_FALSE(d.v.GraphicPage.isNull());
    // A target that cannot be replaced (a folder): the run ends with the error, and no
    // temporary file is left beside it.
    fs::create_directory(d.dir.file("taken.eps"));
    EXPECT_THROW(SaveAsPostscript(d.v, d.dir.file("taken.eps")), FileError);
    EXPECT_FALSE(d.v.eps.active());
    EXPECT_FALSE(d.v.BlankPage);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(d.dir.path()))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"taken.eps"});
    EXPECT_TRUE(fs::is_directory(d.dir.file("taken.eps")));
    // The next drawing writes nothing.
    runDrawCommand(d.v, *findDrawCommand("fastcolour"));
    EXPECT_EQ(std::distance(fs::directory_iterator(d.dir.path()), fs::directory_iterator()), 1);
}
