// The drawing script commands "draw" and "render" and the menu batch drawing, headless:
// windows, palettes, layers, saved pictures and their errors.
#include "app/BatchDrawing.h"
#include "app/ScriptRunner.h"
#include "core/Format.h"
#include "core/Palette.h"
#include "core/SectionFiles.h"
#include "display/DrawCommands.h"
#include "display/RasterImage.h"
#include "display/ValueLookup.h"
#include "tests/app/FakeMainView.h"
#include "tests/support/TestSupport.h"

#include <QGuiApplication>
#include <QImage>
#include <gtest/gtest.h>

namespace quorlen {
namespace {

// Pictures need fonts, and fonts a Qt application.
class GuiEnvironment final : public ::testing::Environment {
  public:
    void SetUp() override {
        if (QCoreApplication::instance()) return;
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        app_ = std::make_unique<QGuiApplication>(argc_, argv_);
    }
    void TearDown() override { app_.reset(); }

  private:
    int argc_ = 1;
    char name_[16] = "tests_app";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QGuiApplication> app_;
};
[[maybe_unused]] ::testing::Environment* const guiEnvironment =
    ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

// 3 x 2 cells, layers 0-10 m and below; (3, 1) is land, (1, 2) 5 m deep (one layer).
// Temperature i + j / 10 + k, salinity 7 + i.
std::string fieldFile(double timeStamp) {
    std::string s = std::to_string(timeStamp).substr(0, 12) +
                    "     1     3     1     2    2  1852.0  5512.0  1430.0 'Temperature'  "
                    "'Salinity' \r\n"
                    "  10.00\r\n"
                    "     1     1  30.00\r\n     1     2   5.00\r\n     2     1  30.00\r\n"
                    "     2     2  30.00\r\n     3     2  30.00\r\n     4     3   0.90\r\n";
    const int cells[][3] = {{1, 1, 2}, {1, 2, 1}, {2, 1, 2}, {2, 2, 2}, {3, 2, 2}};
    for (auto [i, j, c] : cells) {
        s += "     " + std::to_string(i) + "     " + std::to_string(j) + "   " + std::to_string(c) +
             "  0.000   14.500000   55.200000\r\n";
        for (int k = 1; k <= c; ++k)
            s += "  " + std::to_string(i + j / 10.0 + k).substr(0, 5) + "  " +
                 std::to_string(7 + i) + ".00\r\n";
    }
    return s + " 99999 99999 99999 99.900\r\n";
}

class DrawScriptTest : public ::testing::Test, protected test::ScriptedShell {
  protected:
    DrawScriptTest() {
        table = programScriptCommands();
        test::writeFile(dir.file("a.fld"), fieldFile(2005031512.5));
        test::writeFile(dir.file("b.fld"), fieldFile(0));
    }
    ScriptResult run(const std::string& text) {
        std::string path = dir.file("s.qs");
        test::writeFile(path, text);
        ScriptContext ctx{ws, msg, progress, logic};
        return runScript(path, table, ctx, dir.path().string());
    }
    FieldView& drawing() { return *view.drawings.back(); }
    QRgb cellPixel(double i, double j) {
        FieldView& v = drawing();
        return v.GraphicPage.image().pixel(v.CurPage.iPixel(i), v.CurPage.jPixel(j));
    }
    QImage saved(const std::string& name) { return QImage(QString::fromStdString(dir.file(name))); }

    test::TempDir dir;
    ScriptCommands table;
};

TEST_F(DrawScriptTest, DrawSetsFieldLayerAndPaletteAndSavesThePictureOfTheGivenSize) {
    ASSERT_TRUE(run("open a.fld\n"
                    "draw 1 1 20 0 10 211 97 0 one.png\n")
                    .ok)
        << msg.log.at(0).text;
    const Palette& p = ws.display.palette(fTemperature);
    EXPECT_EQ(ws.model.CurField, fTemperature);
    EXPECT_EQ(ws.model.CurLayer, 1);
    EXPECT_DOUBLE_EQ(p.min, 0);
    EXPECT_DOUBLE_EQ(p.max, 20);
    EXPECT_DOUBLE_EQ(p.zFillStep, 10);
    EXPECT_EQ(p.table[0], rgb(255, 0, 0)); // limits from high to low: colours reversed
    QImage one = saved("one.png");
    EXPECT_EQ(one.size(), QSize(211, 97));
    // The saved picture is the drawing, in facet colour (shaded) as cells are large: all
    // values lie in the band 0 .. 10.
    QRgb cell = cellPixel(2, 1);
    Colour band = colourOf(p, 5);
    EXPECT_EQ(cell, toQRgb(rgb(int(std::nearbyint(redOf(band) * 0.93)),
                               int(std::nearbyint(greenOf(band) * 0.93)),
                               int(std::nearbyint(blueOf(band) * 0.93)))));
    FieldView& v = drawing();
    EXPECT_EQ(one.pixel(v.CurPage.iPixel(2), v.CurPage.jPixel(1)), cell);
    EXPECT_EQ(view.children.size(), 1u);

    // Salinity at the bottom layer; a layer below the last is the last; the second
    // high-to-low range reverses the colours back; a third "draw" reuses the window.
    ASSERT_TRUE(run("draw 2 0 2 20 1 50 40 1 \"two words.jpg\"\n"
                    "draw 1 7 20 0 1 30 20 0 three.bmp\n"
                    "draw 4 0 0 20 1 30 20 0 four.bmp\n")
                    .ok);
    EXPECT_EQ(view.children.size(), 2u);
    EXPECT_EQ(saved("two words.jpg").size(), QSize(50, 40));
    EXPECT_EQ(ws.model.CurLayer, 0);            // from the last line
    EXPECT_EQ(ws.model.CurField, fTemperature); // field 4 kept the one before
    EXPECT_EQ(p.table[0], rgb(0, 0, 255));
    EXPECT_TRUE(ws.display.DrawFilledCells == false);
    EXPECT_EQ(saved("three.bmp").size(), QSize(30, 20));
    EXPECT_EQ(logic.currentFieldCaption(false), "Temperature");
}

TEST_F(DrawScriptTest, BadDrawAndRenderLinesStopWithAClearMessage) {
    struct Case {
        std::string line, says;
    } cases[] = {
        {"draw 1 1 0 20 0.5 0 90 0 x.png",
         "the image width and height must be 1 to 16384 pixels, not 0 x 90"},
        {"draw 1 1 0 20 0.5 100 99999 0 x.png", "not 100 x 99999"},
        {"draw 1 -1 0 20 0.5 100 90 0 x.png", "the layer must be 0 (bottom) or more, not -1"},
        {"draw 1 1 0 20 0.5 100 90 0 /no/such/folder/x.png",
         "/no/such/folder/x.png: cannot create the file"},
        {"render contour 10 10 x.png",
         "no drawing is called \"contour\" (default, fastcolour, colour"},
        {"render vectors 10 10 x.png", "\"render\": \"vectors\" draws nothing for Salinity"},
        {"render surface 10 x y.png", "'x' is not a valid integer value"},
    };
    for (const Case& c : cases) {
        msg.log.clear();
        ScriptResult r = run("open a.fld\n" + c.line + "\nmessage never\n");
        EXPECT_FALSE(r.ok) << c.line;
        EXPECT_EQ(r.failedLine, 2) << c.line;
        ASSERT_FALSE(msg.log.empty());
        EXPECT_NE(msg.log.back().text.find(c.says), std::string::npos) << msg.log.back().text;
        EXPECT_FALSE(msg.has("information", "never"));
    }
    // Without a region nothing can be drawn.
    ws.model.release();
    EXPECT_FALSE(run("render default 10 10 x.png\n").ok);
    EXPECT_NE(msg.log.back().text.find("Region is not defined!"), std::string::npos);
}

// A field file read only in part (it ends early, or a layer line holds a word) keeps the
// reader's own messages, and an unattended script stops there instead of drawing or
// saving the partial fields with a status that says all went well.
TEST_F(DrawScriptTest, ADamagedFieldFileStopsTheScript) {
    const std::string whole = fieldFile(0);
    std::string word = whole;
    word.replace(word.find("  8.00", word.find("55.200000")), 6, "  x.00");
    struct Case {
        std::string content, says;
    } cases[] = {
        {whole.substr(0, whole.size() / 2), "This fields' file is corrupted"},
        {word, "Error reading the column [1,1]"},
    };
    for (const Case& c : cases) {
        msg.log.clear();
        test::writeFile(dir.file("damaged.fld"), c.content);
        ScriptResult r = run("open damaged.fld\nmessage never\n");
        EXPECT_FALSE(r.ok) << c.says;
        EXPECT_EQ(r.failedLine, 1) << c.says;
        EXPECT_TRUE(msg.has("error", c.says));
        ASSERT_FALSE(msg.log.empty());
        EXPECT_NE(msg.log.back().text.find(dir.file("damaged.fld") + " was read only in part"),
                  std::string::npos)
            << msg.log.back().text;
        EXPECT_FALSE(msg.has("information", "never"));
    }
    EXPECT_TRUE(run("open a.fld\nmessage done\n").ok);
}

// A slot without data does not stop an unattended script: its picture shows land and
// coast, one warning names the slot, and the lines after it run.
TEST_F(DrawScriptTest, DrawingASlotWithoutDataWarnsOnceAndGoesOn) {
    ASSERT_TRUE(run("open a.fld\n"
                    "draw 3 1 0 20 0.5 100 90 0 substance.png\n"
                    "message after\n")
                    .ok);
    ASSERT_EQ(msg.log.size(), 2u);
    EXPECT_EQ(msg.log[0].kind, "warning");
    EXPECT_EQ(msg.log[0].text, "\"draw\": Substance holds no data; " + dir.file("substance.png") +
                                   " shows land and coast only");
    EXPECT_TRUE(msg.has("information", "after"));
    const QImage img = saved("substance.png");
    ASSERT_EQ(img.size(), QSize(100, 90));
    long coloured = 0; // palette colours right of the legend: none, there are no values
    for (int y = 0; y < img.height(); ++y)
        for (int x = drawing().paletteWidth; x < img.width(); ++x)
            coloured += QColor(img.pixel(x, y)).saturation() > 100;
    EXPECT_EQ(coloured, 0);
    EXPECT_EQ(ws.model.CurField, fSubstance);
}

TEST_F(DrawScriptTest, RenderRunsANamedDrawingOfTheCurrentFieldAndLayer) {
    ASSERT_TRUE(run("open a.fld\n"
                    "render fastcolour 120 80 fast.png\n"
                    "render SURFACE 130 90 surface.png\n"
                    "render default 140 100 default.png\n")
                    .ok)
        << msg.log.at(0).text;
    EXPECT_EQ(view.children.size(), 1u);
    EXPECT_EQ(saved("fast.png").size(), QSize(120, 80));
    EXPECT_EQ(saved("surface.png").size(), QSize(130, 90));
    EXPECT_EQ(saved("default.png").size(), QSize(140, 100));
    // The last one is the default drawing: smart colour and land.
    EXPECT_EQ(drawing().DrawWorkList.works, (std::vector<int>{10, 2}));
    EXPECT_FALSE(drawing().DrawWorkList.Case3D);
}

TEST_F(DrawScriptTest, RenderToEpsAndSurferFilesOfTheLastDrawing) {
    // Nothing drawn yet: nothing to export.
    ScriptResult r = run("open a.fld\nsurfer early.csv\n");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(msg.log.back().text.find("\"surfer\": there is no drawing to export"),
              std::string::npos);
    msg.log.clear();
    ASSERT_TRUE(run("open a.fld\n"
                    "render colourisolines 300 200 picture.EPS\n"
                    "draw 1 1 0 20 0.5 100 90 0 default.eps\n"
                    "surfer values.csv\n")
                    .ok)
        << msg.log.at(0).text;
    for (const char* eps : {"picture.EPS", "default.eps"}) {
        const std::string text = test::readFile(dir.file(eps));
        EXPECT_EQ(text.rfind("%!PS-Adobe-3.0 EPSF-3.0 \r\n", 0), 0u) << eps;
        EXPECT_NE(text.find(" setrgbcolor\r\n fill\r\n"), std::string::npos) << eps;
        EXPECT_FALSE(drawing().eps.active());
    }
    // The picture on the screen is drawn as well.
    EXPECT_EQ(drawing().GraphicPage.image().size(), QSize(100, 90));
    // Three columns and two rows, land at (3, 1): its grid value is twice the range top.
    const std::string grd = test::readFile(dir.file("values.grd"));
    EXPECT_EQ(grd.substr(0, 16), "DSAA\r\n   3   2\r\n");
    EXPECT_NE(grd.find("\r\n 2.10 3.10 " + fmtWD(2 * drawing().CurPage.zE, 2, 2) + "\r\n"),
              std::string::npos)
        << grd;
    EXPECT_EQ(test::readFile(dir.file("values.bln")).substr(0, 5), "5,1\r\n");
    const std::string csv = test::readFile(dir.file("values.csv"));
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 6);
}

TEST_F(DrawScriptTest, BatchDrawingDrawsEveryFileLikeTheLastDrawing) {
    ASSERT_TRUE(run("open b.fld\nsavenc c.nc\nopen a.fld\nrender colour 160 120 first.png\n").ok);
    dialogs.manyChoices.push_back({dir.file("a.fld"), dir.file("b.fld"), dir.file("c.nc")});
    BatchDrawing(logic);
    EXPECT_TRUE(msg.log.empty()) << msg.log.at(0).text;
    EXPECT_FALSE(ws.BatchDrawing);
    EXPECT_EQ(dialogs.calls.back().title, "Read field");
    EXPECT_EQ(dialogs.calls.back().filter, "Fields|*.fld;*.ufld;*.nc|All files|*.*");
    for (const char* png : {"a.png", "b.png", "c.png"})
        EXPECT_EQ(saved(png).size(), QSize(160, 120)) << png;
    // The netCDF copy of b.fld draws as b.fld does.
    EXPECT_EQ(saved("c.png"), saved("b.png"));
    EXPECT_EQ(drawing().DrawWorkList.works, (std::vector<int>{4, 2}));
    EXPECT_EQ(ws.FieldFileName, dir.file("c.nc"));
    EXPECT_EQ(view.caption, "Quorlen (c.nc) ");

    // Cancelling the dialog does nothing; a bad file is reported and ends the run.
    BatchDrawing(logic);
    test::writeFile(dir.file("bad.fld"), "not a field file\r\n");
    dialogs.manyChoices.push_back({dir.file("bad.fld"), dir.file("a.fld")});
    std::filesystem::remove(dir.file("a.png"));
    BatchDrawing(logic);
    ASSERT_EQ(msg.log.size(), 1u);
    EXPECT_EQ(msg.log[0].kind, "error");
    EXPECT_NE(msg.log[0].text.find("bad.fld"), std::string::npos) << msg.log[0].text;
    EXPECT_FALSE(std::filesystem::exists(dir.file("a.png")));
    EXPECT_FALSE(ws.BatchDrawing);
}

// The position of cell (i, j) as "lat lon" for a script line.
std::string positionOf(const Workspace& ws, double i, double j) {
    const CSVertex v = vertexAt(ws, i, j);
    return fmtWD(v.lat, 1, 6) + " " + fmtWD(v.lon, 1, 6);
}

// "LAT1 LAT2 LON1 LON2" of the rectangle between two grid positions.
std::string zoomArguments(const Workspace& ws, double i1, double j1, double i2, double j2) {
    const CSVertex a = vertexAt(ws, i1, j1), b = vertexAt(ws, i2, j2);
    return fmtWD(b.lat, 1, 6) + " " + fmtWD(a.lat, 1, 6) + " " + fmtWD(a.lon, 1, 6) + " " +
           fmtWD(b.lon, 1, 6);
}

TEST_F(DrawScriptTest, SectionProfileAndZoomWorkHeadless) {
    ASSERT_TRUE(run("open a.fld\ndraw 1 1 0 10 1 100 80 0 d.png\n").ok);
    test::writeFile(dir.file("v.cs"), "1 1\r\n2 2\r\n");
    const std::string cell11 = positionOf(ws, 1, 1);
    ASSERT_TRUE(run("section v.cs 300 200 s.png\n"
                    "section v.cs 300 200 s.eps\n"
                    "profile " +
                    cell11 +
                    " p.csv\n"
                    "profile " +
                    positionOf(ws, 1.2, 0.9) +
                    " graph.png\n"
                    "zoom " +
                    zoomArguments(ws, 1.6, 0.6, 3.4, 2.4) +
                    "\n"
                    "render default 100 80 z.png\n")
                    .ok)
        << msg.log.at(0).text;
    EXPECT_TRUE(msg.log.empty());
    ASSERT_EQ(ws.CSVertices.size(), 2u);
    EXPECT_EQ(saved("s.png").size(), QSize(300, 200));
    EXPECT_EQ(test::readFile(dir.file("s.eps")).substr(0, 10), "%!PS-Adobe");
    // Layers 0-10 and 10-30 m of cell (1, 1), holding 1 + 0.1 + k.
    EXPECT_EQ(test::readFile(dir.file("p.csv")), "Depth,Value\r\n5.00,2.10\r\n20.00,3.10\r\n");
    EXPECT_EQ(test::readFile(dir.file("graph.csv")), test::readFile(dir.file("p.csv")));
    EXPECT_EQ(saved("graph.png").size(), QSize(400, 600));
    // The zoomed drawing shows the cells whose centres lie inside, latitudes given from
    // high to low.
    EXPECT_EQ(drawing().CurPage.xB, 2);
    EXPECT_EQ(drawing().CurPage.xE, 3);
    ASSERT_TRUE(run("unzoom\nrender default 100 80 u.png\n").ok);
    EXPECT_EQ(drawing().CurPage.xB, 1);

    ASSERT_TRUE(run("profile " + positionOf(ws, 3, 1) + " land.csv\n").ok);
    EXPECT_EQ(test::readFile(dir.file("land.csv")), "Depth,Value\r\n");
    ASSERT_EQ(msg.log.size(), 1u);
    EXPECT_NE(msg.log[0].text.find("the cell (3 1) is land"), std::string::npos);
}

TEST_F(DrawScriptTest, BadSectionProfileAndZoomLinesStopWithAClearMessage) {
    ASSERT_TRUE(run("open a.fld\ndraw 1 1 0 10 1 100 80 0 d.png\n").ok);
    test::writeFile(dir.file("one.cs"), "1 1\r\n");
    test::writeFile(dir.file("short.cs"), "1 1\r\n2\r\n");
    test::writeFile(dir.file("v.cs"), "1 1\r\n2 2\r\n");
    struct Case {
        std::string line, says;
    } cases[] = {
        {"section v.cs 0 10 x.png", "the picture width and height must be 1 to 16384 pixels"},
        {"section one.cs 100 80 x.png", "one.cs: the section needs two or more vertices, the "
                                        "file holds 1"},
        {"section short.cs 100 80 x.png", "short.cs, line 2: a vertex line holds"},
        {"section none.cs 100 80 x.png", "none.cs: cannot open the file: No such file"},
        {"profile 0 0 p.csv", "\"profile\": the position 0 0 lies outside the region grid"},
        {"profile x 0 p.csv", "'x' is not a valid"},
        {"zoom " + zoomArguments(ws, 1, 1, 1.4, 2),
         "the rectangle holds fewer than two columns or rows"},
    };
    for (const Case& c : cases) {
        msg.log.clear();
        const ScriptResult r = run(c.line + "\n");
        EXPECT_FALSE(r.ok) << c.line;
        ASSERT_FALSE(msg.log.empty()) << c.line;
        EXPECT_NE(msg.log.back().text.find(c.says), std::string::npos) << msg.log.back().text;
    }
    // A field without layers has no section.
    msg.log.clear();
    ws.model.CurField = fDepth;
    EXPECT_FALSE(run("section v.cs 100 80 x.png\n").ok);
    EXPECT_NE(msg.log.back().text.find("is not salinity, temperature or substance"),
              std::string::npos);
}

TEST_F(DrawScriptTest, BatchDrawingSavesTheSectionWhenOneIsSet) {
    ASSERT_TRUE(run("open a.fld\nrender colour 160 120 first.png\n").ok);
    ws.CSVertices = {vertexAt(ws, 1, 1), vertexAt(ws, 2, 2)};
    ws.section.CSWindowWidth = 320;
    ws.section.CSWindowHeight = 150;
    dialogs.manyChoices.push_back({dir.file("a.fld"), dir.file("b.fld")});
    BatchDrawing(logic);
    EXPECT_TRUE(msg.log.empty()) << msg.log.at(0).text;
    for (const char* png : {"a.png", "b.png"})
        EXPECT_EQ(saved(png).size(), QSize(320, 150)) << png;
}

} // namespace
} // namespace quorlen
