// The options dialog's rules without widgets: opening, live palette edits undone by
// "Cancel", the preview, palette files, and the four steps of "OK" with their errors.
#include "app/OptionsLogic.h"

#include "app/MenuModel.h"
#include "core/Palette.h"
#include "tests/support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace quorlen {
namespace {

// Exercises OptionsLogic, the widget-free state of the options dialog, against a Workspace whose
// model names Salinity, Temperature and Depth and whose display settings are reset to their
// defaults. Building OptionsLogic through open() copies the current field's values into string
// edits. Palette handlers such as MinEditChange write straight into the workspace palettes,
// CancelClick puts them back, and OKClick checks the edits and applies them in steps, stopping at
// the first failure. Errors go to a scripted message log, whose last text lastError returns, and
// file choices come from scripted dialogs.
class OptionsLogicTest : public ::testing::Test {
  protected:
    OptionsLogicTest() {
        ws.model.fieldName(fSalinity) = "Salinity";
        ws.model.fieldName(fTemperature) = "Temperature";
        ws.model.fieldName(fDepth) = "Depth";
        resetDisplaySettings(ws.model, ws.display);
        items = buildFieldItems(ws.model);
        // buildFieldItems moves CurField to the first visible item, Salinity here, so Temperature
        // is set only after the items are built.
        ws.model.CurField = fTemperature;
    }
    OptionsLogic open() { return OptionsLogic(ws, items, msg); }
    // Returns an empty string when nothing was reported, so it can be printed after any failed
    // assertion.
    std::string lastError() const { return msg.log.empty() ? "" : msg.log.back().text; }

    Workspace ws;
    std::vector<MenuItem> items;
    test::ScriptedMessages msg;
};

TEST_F(OptionsLogicTest, OpeningFillsTheTabsFromTheCurrentField) {
    ws.display.palette(fTemperature).min = -1.5;
    ws.display.palette(fTemperature).max = 22;
    ws.display.zScale(fTemperature) = 2.5;
    OptionsLogic o = open();
    // One entry per named field, with Temperature at index 1, which is also its index in both
    // field combo boxes.
    ASSERT_EQ(o.FieldID.size(), 3u);
    EXPECT_EQ(o.FieldID[1].id, fTemperature);
    EXPECT_EQ(o.FieldID[1].caption, "Temperature");
    EXPECT_EQ(o.iFldBox, fTemperature);
    EXPECT_EQ(o.palFieldIndex, 1);
    EXPECT_EQ(o.fieldsBoxIndex, 1);
    EXPECT_EQ(o.MinEdit, "-1.5");
    EXPECT_EQ(o.MaxEdit, "22");
    EXPECT_EQ(o.zStepLabel, "Step");
    EXPECT_EQ(o.zStepEdit, "0.1");
    EXPECT_EQ(o.ScaleZEdit, "2.5");
    EXPECT_EQ(o.EditStep, "0.5"); // the first isoline group of Temperature
    // Page defaults are the A4 width of 210 mm and margins of 31.7 mm, shown with one decimal.
    EXPECT_EQ(o.PageWidth, "210.0");
    EXPECT_EQ(o.LeftMargin, "31.7");
    EXPECT_TRUE(o.paletteTabVisible && o.projectionTabVisible && o.contourVisible);
    EXPECT_EQ(o.activeTab, OptionsLogic::PaletteTab);
    EXPECT_FALSE(o.modelGroupsEnabled); // no model results

    // Current vectors: no palette or projection tab, no contour group.
    ws.model.fieldName(fVelocity) = "Velocity";
    ws.model.isModelResult = true;
    items = buildFieldItems(ws.model);
    ws.model.CurField = fVelocity;
    OptionsLogic v = open();
    EXPECT_FALSE(v.paletteTabVisible || v.projectionTabVisible || v.contourVisible);
    EXPECT_EQ(v.activeTab, OptionsLogic::VectorsTab);
    EXPECT_TRUE(v.modelGroupsEnabled);
    EXPECT_EQ(v.FieldID.size(), 3u); // velocity is not listed
}

TEST_F(OptionsLogicTest, PaletteEditsActAtOnceAndCancelPutsEveryPaletteBack) {
    const auto before = ws.display.palettes;
    OptionsLogic o = open();
    o.MinEditChange("3");
    o.MaxEditChange("9.5");
    o.zStepEditChange("0.25");
    o.MinEditChange("3x"); // not a number: the model keeps 3
    const Palette& t = ws.display.palette(fTemperature);
    EXPECT_EQ(t.min, 3);
    EXPECT_EQ(t.max, 9.5);
    EXPECT_EQ(t.zFillStep, 0.25);

    o.bxTwoColorsClick(true);
    EXPECT_EQ(o.zStepLabel, "Bound");
    // In two-colour mode the min and max edits are greyed and the third edit switches its label to
    // "Bound".
    EXPECT_TRUE(o.minMaxGreyed());
    o.zStepEditChange("10"); // in two-colour mode the third edit is the bound
    EXPECT_EQ(t.twoColorsBound, 10);
    // The step keeps 0.25 while the bound is edited, so each value has its own storage.
    EXPECT_EQ(t.zFillStep, 0.25);

    o.setKeyColour(0, rgb(10, 20, 30));
    EXPECT_EQ(t.table[0], rgb(10, 20, 30)); // table rebuilt at once
    o.PalFieldsBoxChange(0);                // Salinity
    o.ReverseBtnClick();
    EXPECT_EQ(ws.display.palette(fSalinity).table[0], rgb(255, 0, 0)); // key colour 14 first
    EXPECT_EQ(o.MinEdit, "0");                                         // refilled from Salinity

    // Cancel must also restore Salinity, which was changed after switching the palette field, so
    // every palette is compared with the snapshot.
    o.CancelClick();
    for (std::size_t i = 0; i < before.size(); ++i) {
        const Palette &a = ws.display.palettes[i], &b = before[i];
        EXPECT_EQ(a.table, b.table) << i;
        EXPECT_EQ(a.min, b.min);
        EXPECT_EQ(a.max, b.max);
        EXPECT_EQ(a.zFillStep, b.zFillStep);
        EXPECT_EQ(a.twoColors, b.twoColors);
        EXPECT_EQ(a.twoColorsBound, b.twoColorsBound);
    }
}

TEST_F(OptionsLogicTest, PreviewBandsAndLabels) {
    OptionsLogic o = open();
    Palette& t = ws.display.palette(fTemperature);
    // Two-colour mode with bound 10: left half below the bound, right half above it.
    o.bxTwoColorsClick(true);
    o.zStepEditChange("10");
    // One colour per pixel of a 100-pixel strip: table entry 0 below the bound, entry 255 above
    // it.
    std::vector<Colour> c = o.previewColours(100);
    ASSERT_EQ(c.size(), 100u);
    EXPECT_EQ(c[0], t.table[0]);
    EXPECT_EQ(c[49], t.table[0]);
    EXPECT_EQ(c[50], t.table[255]);
    // Two-colour mode gives no labels, whatever the text width.
    EXPECT_TRUE(o.previewLabels(100, [](const std::string&) { return 10; }).empty());

    // 0..10 in steps of 2: six bands, the middle of each one coloured.
    o.bxTwoColorsClick(false);
    o.MinEditChange("0");
    o.MaxEditChange("10");
    o.zStepEditChange("2");
    // 120 px over six bands gives 20 px each; each band takes the colour of its midpoint, so 0-2
    // uses 1, 2-4 uses 3, up to 10-12 using 11.
    c = o.previewColours(120);
    EXPECT_EQ(c[0], colourOf(t, 1));
    EXPECT_EQ(c[19], colourOf(t, 1));
    EXPECT_EQ(c[20], colourOf(t, 3));
    EXPECT_EQ(c[119], colourOf(t, 11));
    // Labels 30 px wide need 45 px: every third band (20 px each).
    auto labels = o.previewLabels(120, [](const std::string& s) { return int(s.size()) * 6; });
    // In a 120-px strip only the bands at x 0 and x 60 get labels.
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0].text, "0.00");
    EXPECT_EQ(labels[1].x, 60);
    EXPECT_EQ(labels[1].text, "6.00");

    // Nothing to show for a step of 0 or an empty range; a tiny step still gives one colour
    // per pixel, not a band per value.
    o.zStepEditChange("0");
    EXPECT_TRUE(o.previewColours(120).empty());
    o.zStepEditChange("1e-5");
    EXPECT_EQ(o.previewColours(120).size(), 120u);
}

TEST_F(OptionsLogicTest, PaletteFilesReadAndSaved) {
    test::TempDir dir;
    ws.WorkDir = dir.path().string();
    test::ScriptedFileDialogs dialogs;
    OptionsLogic o = open();
    o.setKeyColour(13, rgb(1, 2, 3));
    // Answers are given in call order: save to t.pal, a cancelled read as an empty path, then a
    // read of t.pal.
    dialogs.choices = {dir.file("t.pal"), "", dir.file("t.pal")};
    ASSERT_TRUE(o.SaveBtnClick(dialogs));
    EXPECT_EQ(dialogs.calls[0].title, "Save palette");
    EXPECT_EQ(dialogs.calls[0].filter, "Palette|*.pal|All files|*.*");
    EXPECT_EQ(dialogs.calls[0].dir, ws.WorkDir);
    // Snapshot of the saved table; reversing afterwards makes the current table differ, so the
    // later read is seen to restore it.
    const Palette saved = ws.display.palette(fTemperature);
    o.ReverseBtnClick();
    EXPECT_FALSE(o.ReadBtnClick(dialogs)); // cancelled: nothing changes
    EXPECT_NE(ws.display.palette(fTemperature).table, saved.table);
    ASSERT_TRUE(o.ReadBtnClick(dialogs));
    EXPECT_EQ(dialogs.calls[2].title, "Read palette");
    EXPECT_EQ(ws.display.palette(fTemperature).table, saved.table);

    // A line of three numbers followed by a line that is not a number; reading this file logs
    // exactly one error.
    test::writeFile(dir.file("bad.pal"), "1 2 3\nx\n");
    dialogs.choices = {dir.file("bad.pal")};
    o.ReadBtnClick(dialogs);
    ASSERT_EQ(msg.log.size(), 1u);
    EXPECT_EQ(msg.log[0].kind, "error");
}

TEST_F(OptionsLogicTest, NamedPalettesFromTheProgramsFolderAndCancel) {
    // The program's folder is the settings file's.
    test::TempDir program;
    ws.settings.loadFile(program.file("quorlen.ini"), program.file("quorlen.servers"));
    std::filesystem::copy_file(test::bundledData("viridis.pal"), program.file("viridis.pal"));
    OptionsLogic o = open();
    // "default" is listed first, then the .pal files found beside the settings file.
    EXPECT_EQ(o.paletteNames, (std::vector<std::string>{"default", "viridis"}));
    ASSERT_TRUE(o.NamedPaletteChange("viridis"));
    EXPECT_EQ(o.keyColour(0).r, 68); // viridis starts dark purple
    // Choosing a named palette changes only the current field, Temperature; Salinity keeps the
    // default key colours.
    EXPECT_EQ(ws.display.palette(fSalinity).MyShortPalette, defaultKeyColours());
    // A name with no file logs an error and leaves the colours already loaded in place.
    EXPECT_FALSE(o.NamedPaletteChange("magma"));
    EXPECT_EQ(msg.log.back().kind, "error");
    EXPECT_EQ(o.keyColour(0).r, 68);
    o.CancelClick();
    EXPECT_EQ(ws.display.palette(fTemperature).MyShortPalette, defaultKeyColours());
}

TEST_F(OptionsLogicTest, OkAppliesTheFourSteps) {
    OptionsLogic o = open();
    o.chkDrawPalette = true;
    o.EditFirst = "2";
    o.EditLast = "12";
    o.EditStep = "1";
    o.Axis = {'X', 'Y', 'Z'};
    o.TurnEdit[0] = "45";
    o.ScaleZEdit = "3";
    o.FieldsBoxChange(0); // Salinity: Temperature keeps 3
    // After the switch the same edit holds Salinity's scale, so 4 is applied to Salinity.
    o.ScaleZEdit = "4";
    o.TopMargin = o.BottomMargin = "25.4";
    o.LeftMargin = o.RightMargin = "31.7";
    o.HeaderDef = false;
    o.HeaderEdit = "Baltic";
    o.HeaderFontSize = "18";
    ASSERT_TRUE(o.OKClick().ok) << lastError();
    const DisplaySettings& d = ws.display;
    EXPECT_TRUE(d.DrawPalette);
    EXPECT_EQ(d.LineParams[fTemperature - FirstField][0].First, 2);
    EXPECT_EQ(d.LineParams[fTemperature - FirstField][0].Step, 1);
    EXPECT_EQ(d.proj.Axis1, 'X');
    EXPECT_EQ(d.proj.Turn1, 45);
    EXPECT_EQ(d.zScaleProject[fTemperature - FirstField], 3);
    EXPECT_EQ(d.zScaleProject[fSalinity - FirstField], 4);
    // Page 210 x 297 with the default palette: 146.6 wide, a 28th of that high.
    EXPECT_NEAR(d.eps.WidthPalette, 146.6, 1e-9);
    EXPECT_NEAR(d.eps.HeightPalette, 146.6 / 28, 1e-9);
    EXPECT_FALSE(d.eps.DefHeader);
    EXPECT_EQ(d.eps.Header, "Baltic");
    EXPECT_EQ(d.eps.HeaderSize, 18);
    // A successful OK logs nothing.
    EXPECT_TRUE(msg.log.empty());
}

TEST_F(OptionsLogicTest, OkStopsAtTheFirstFailingStep) {
    struct Case {
        const char* what;
        std::function<void(OptionsLogic&)> change;
        std::string error; // empty: no message, the focus goes back to badEdit
        std::string badEdit;
    };
    const std::vector<Case> cases = {
        {"isoline step 0", [](OptionsLogic& o) { o.EditStep = "0"; }, "Isolines: Wrong values", ""},
        {"colour step 0", [](OptionsLogic& o) { o.zStepEditChange("0"); }, "Isolines: Wrong values",
         ""},
        {"velocity scale", [](OptionsLogic& o) { o.EditVelScale = "0"; }, "Velocity: Wrong scale",
         ""},
        {"wind scale", [](OptionsLogic& o) { o.EditWindScale = "-1"; }, "Wind: Wrong scale", ""},
        {"margins 100 and 100 on 210",
         [](OptionsLogic& o) { o.LeftMargin = o.RightMargin = "100"; },
         "Postscript page: Discordant values", ""},
        {"palette of 20 mm",
         [](OptionsLogic& o) {
             o.PaletteDef = false;
             o.PaletteWidth = "20";
         },
         "Postscript page: Discordant values", ""},
        {"min above max",
         [](OptionsLogic& o) {
             o.MinEditChange("30");
             o.MaxEditChange("5");
         },
         "Palette: Discordant values for Temperature", ""},
        {"salinity step",
         [](OptionsLogic& o) {
             // Palette box index 0 is Salinity, so this error names Salinity although the current
             // field is Temperature.
             o.PalFieldsBoxChange(0);
             o.zStepEditChange("0");
         },
         "Palette: Discordant values for Salinity", ""},
        {"page width not a number", [](OptionsLogic& o) { o.PageWidth = "21o"; }, "", "PageWidth"},
        {"hidden palette edits are not checked",
         [](OptionsLogic& o) {
             o.PaletteDef = true;
             o.PaletteWidth = "x";
         },
         "-", ""},
    };
    // Model results enable the model groups; the velocity and wind cases expect their scale errors
    // with this set.
    ws.model.isModelResult = true;
    const auto settings = ws.display;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the same display settings and an empty log, because a failed OK
        // may already have applied its first step.
        ws.display = settings;
        msg.log.clear();
        OptionsLogic o = open();
        // Set in every case so that DrawPalette shows afterwards whether the first step ran.
        o.chkDrawPalette = true;
        c.change(o);
        OptionsOkResult r = o.OKClick();
        // "-" marks a case that must pass OK.
        if (c.error == "-") {
            EXPECT_TRUE(r.ok) << lastError();
            continue;
        }
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.badEdit, c.badEdit);
        EXPECT_EQ(lastError(), c.error);
        // The first step sets the check boxes before its own checks; a text that is not a
        // number stops "OK" before any step.
        EXPECT_EQ(ws.display.DrawPalette, c.badEdit.empty());
    }
}

} // namespace
} // namespace quorlen
