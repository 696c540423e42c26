// The analysis dialogs under the offscreen platform: the popup items and their enabling,
// Calculate, Supersede, Area boundaries and the new region grid, driven through their
// controls with scripted messages and file dialogs.
#include "tests/support/TestSupport.h"
#include "tests/ui/UiTestApp.h"
#include "ui/AnalysisCommands.h"
#include "ui/MainWindow.h"
#include "ui/NumberEdit.h"
#include "ui/TAreaBndDlg.h"
#include "ui/TCalculateDlg.h"
#include "ui/TDeriveDlg.h"
#include "ui/TMDIChild.h"
#include "ui/TNewGridDlg.h"
#include "ui/TSupersedeDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <gtest/gtest.h>

namespace quorlen {
namespace {

namespace fs = std::filesystem;

using test::item;

// The main window with tiny.rgn (12 x 10 cells, 4 layers) and both 3D slots filled:
// slot 201 holds 10 + layer, slot 202 holds 2 everywhere.
class AnalysisDialogsTest : public ::testing::Test {
  protected:
    // The region is copied in as bs9260.rgn for the start-up calls below to read. After start-up,
    // every child window is closed and one blank child is opened, so each test starts from a child
    // that has drawn nothing.
    AnalysisDialogsTest() {
        fs::copy_file(test::bundledData("tiny.rgn"), dir.file("bs9260.rgn"));
        w.logic().loadSettings(dir.exe);
        w.logic().FormCreate(dir.exe);
        w.show();
        w.logic().FormShow({});
        // Start-up drew the depth in its window; these tests begin with a blank one.
        w.closeAllChildren();
        w.logic().newChildWindow(" ");
        Model& m = ws.model;
        m.setDefaultFieldNames();
        // Clearing the level slot's name leaves it unnamed, so the Calculate test can see the
        // thickness name it writes there.
        m.fieldName(fLevel).clear();
        // Indices are 1-based up to iEnd, jEnd and each cell's own LayerCount, so layer 1 gets
        // salinity 11 and layer 4 gets 14, while temperature is 2 in every layer.
        for (int i = 1; i <= m.iEnd; ++i)
            for (int j = 1; j <= m.jEnd; ++j)
                for (int k = 1; k <= m.LayerCount(i, j); ++k) {
                    m.Salinity(i, j, k) = float(10 + k);
                    m.Temperature(i, j, k) = 2;
                }
        // A presence of 0 counts as loaded; the Derive test later sets NoDataMarker instead to
        // make temperature count as not loaded.
        m.Salinity.presence() = 0;
        m.Temperature.presence() = 0;
        // The Fields and layer menus are rebuilt after the names change, so their texts match the
        // model the tests check against.
        w.logic().rebuildFieldAndLayerMenus();
        w.logic().FieldItemClick(fDepth);
        child = w.activeChild();
    }
    // The menu is found by its text, including the "&" mnemonic; it returns nullptr when no such
    // menu exists, and callers dereference the result without checking it.
    QMenu* fieldsMenu() {
        for (QAction* a : w.menuBar()->actions())
            if (a->text() == "F&ields") return a->menu();
        return nullptr;
    }
    // Draws the depth with fast colour, so the child is no longer blank.
    void drawDepth() {
        QMenu* flat = item(child->PopupMenu1(), "2D")->menu();
        item(flat, "&Fast colour")->trigger();
        ASSERT_FALSE(child->view().BlankPage);
    }

    // Members are built in declaration order. The application comes first so widgets can exist,
    // and `w` comes last because it takes the workspace, messages, dialogs and progress by
    // reference.
    QApplication& application = test::uiTestApp();
    test::ProgramFolder dir;
    Workspace ws;
    test::ScriptedMessages msg;
    test::ScriptedFileDialogs dialogs;
    NoProgress progress;
    MainWindow w{ws, msg, dialogs, progress};
    TMDIChild* child = nullptr;
};

// Item enabling is recomputed only when the popup's aboutToShow fires, so each check below emits
// it first.
TEST_F(AnalysisDialogsTest, PopupItemsFollowTheChildsDrawing) {
    ASSERT_NE(child, nullptr);
    QMenu* popup = child->PopupMenu1();
    QAction* calculate = item(popup, "Calculate");
    QAction* boundary = item(popup, "Set area boundary");
    QAction* saveGrid = item(item(popup, "&File")->menu(), "Save grid for current area");
    ASSERT_TRUE(calculate && boundary && saveGrid);
    emit popup->aboutToShow();
    EXPECT_FALSE(calculate->isEnabled()); // blank
    EXPECT_FALSE(saveGrid->isEnabled());
    EXPECT_TRUE(boundary->isEnabled());
    drawDepth();
    emit popup->aboutToShow();
    EXPECT_TRUE(calculate->isEnabled());
    EXPECT_TRUE(saveGrid->isEnabled());
    // A page whose field is not the checked field keeps Calculate enabled but disables saving the
    // grid.
    child->view().CurPage.Field = fSalinity; // a page of another field cannot give a grid
    emit popup->aboutToShow();
    EXPECT_TRUE(calculate->isEnabled());
    EXPECT_FALSE(saveGrid->isEnabled());
}

TEST_F(AnalysisDialogsTest, CalculateShowsResultsAndKeepsTheThickness) {
    drawDepth();
    const TFieldPage& pg = child->view().CurPage;
    // The dialog gets the drawn page's i and j range as the area to calculate over.
    TCalculateDlg dlg(w.logic(), {pg.iFirst(), pg.iLast(), pg.jFirst(), pg.jLast()});
    EXPECT_EQ(dlg.cbFld1Iso->text(), "Isosurfaces of Salinity");
    EXPECT_EQ(dlg.lbFld2->text(), "Temperature");
    EXPECT_EQ(dlg.UpHorEdit->text(), "0");
    EXPECT_EQ(dlg.DownHorEdit->text(), "999");
    EXPECT_EQ(dlg.UpFld1Edit->text(), "-99");
    EXPECT_EQ(dlg.Fld2CoefEdit->text(), "1");
    // isVisible needs a shown dialog. The horizon edits stay hidden until cbHoriz is checked.
    dlg.show();
    EXPECT_FALSE(dlg.UpHorEdit->isVisible());
    dlg.cbHoriz->setChecked(true);
    EXPECT_TRUE(dlg.UpHorEdit->isVisible());
    dlg.cbHoriz->setChecked(false);

    dlg.Fld2CoefEdit->setText("3");
    // The log is cleared so the loop after the run reports any message the run raised.
    msg.log.clear();
    dlg.btRun->click();
    // Slot 202 holds 2 everywhere: its mean is 2 and its amount times 3 is 3 x the amount.
    EXPECT_EQ(dlg.Fld2ConcentrationText->text(), "2.00");
    const double amount = dlg.Fld2AmountText->text().toDouble();
    EXPECT_GT(amount, 0);
    // The amounts are compared as parsed display texts, so a small tolerance absorbs their
    // rounding.
    EXPECT_NEAR(dlg.Fld2AmountCoefText->text().toDouble(), 3 * amount, 0.011);
    EXPECT_TRUE(dlg.VolumeText->text().endsWith("E+00 ")) << dlg.VolumeText->text().toStdString();
    for (const auto& m : msg.log)
        ADD_FAILURE() << m.kind << ": " << m.text;
    // The level slot now holds the thickness, and the Fields menu offers it.
    EXPECT_EQ(ws.model.fieldName(fLevel), "Thickness");
    // The fifth Fields entry is the level slot's; it becomes visible once the slot has a name.
    EXPECT_TRUE(fieldsMenu()->actions()[4]->isVisible());
    EXPECT_EQ(fieldsMenu()->actions()[4]->text(), "Thickness");
    EXPECT_EQ(ws.model.CurField, fDepth); // the checked field stays

    // A text that is no number stops the run; an empty layer is reported once.
    ws.model.Salinity(8, 5, 1) = -999.9f;
    // A coefficient that is not a number stops the run without any message; the log was left empty
    // above.
    dlg.Fld1CoefEdit->setText("x");
    dlg.btRun->click();
    EXPECT_TRUE(msg.log.empty());
    dlg.Fld1CoefEdit->setText("1");
    dlg.btRun->click();
    ASSERT_EQ(msg.log.size(), 1u);
    EXPECT_EQ(msg.log[0].text, "There are empty cells in the area. Be careful!");
}

TEST_F(AnalysisDialogsTest, SupersedeRunsAssignsAndRenamesTheSlot) {
    TSupersedeDlg dlg(w.logic());
    EXPECT_EQ(dlg.rbOp1->button(0)->text(), "Salinity");
    EXPECT_EQ(dlg.rbOp2->button(2)->text(), "Single");
    EXPECT_TRUE(dlg.rbOp1->button(0)->isChecked());
    EXPECT_TRUE(dlg.rbOp2->button(1)->isChecked());
    EXPECT_EQ(dlg.edCoef1->text(), "1.0");
    EXPECT_FALSE(dlg.btAssign->isEnabled());

    // A name made of a single space counts as no name, so Assign stays disabled.
    dlg.edResultName->setText(" ");
    dlg.btRun->click();
    EXPECT_TRUE(msg.has("warning", "You have to set result's name"));
    EXPECT_FALSE(dlg.btAssign->isEnabled());

    // Salinity * 2 x Single.
    dlg.rbOperation->button(2)->setChecked(true);
    dlg.rbOp2->button(2)->setChecked(true);
    dlg.edCoef2->setText("2");
    dlg.edResultName->setText("Twice");
    dlg.btRun->click();
    EXPECT_TRUE(dlg.btAssign->isEnabled());
    EXPECT_EQ(dlg.rbOp1->button(2)->text(), "Twice");
    // Result button 1 chooses the temperature slot, which takes both the values and the name
    // "Twice".
    dlg.rbResult->button(1)->setChecked(true);
    dlg.btAssign->click();
    EXPECT_EQ(ws.model.fieldName(fTemperature), "Twice");
    // Cell (8,5) layer 2 holds salinity 12, and 12 times 2 gives 24.
    EXPECT_FLOAT_EQ(ws.model.Temperature(8, 5, 2), 24);
    EXPECT_EQ(fieldsMenu()->actions()[1]->text(), "Twice");
    EXPECT_EQ(dlg.rbResult->button(1)->text(), "Twice");
    dlg.btExit->click();
    // Exit recomputes the palette ranges: twice 10 + 4 in the deepest layers.
    EXPECT_DOUBLE_EQ(ws.display.palette(fTemperature).max, 28);
}

TEST_F(AnalysisDialogsTest, DeriveFillsTheChosenSlotAndKeepsTheThreshold) {
    TDeriveDlg dlg(w.logic());
    EXPECT_EQ(dlg.cbQuantity->currentText().toStdString(),
              "Potential density anomaly (kg/m\u00b3)");
    EXPECT_EQ(dlg.cbQuantity->count(), 8);
    EXPECT_EQ(dlg.cbSlot->currentText(), "3: Substance");
    EXPECT_EQ(dlg.cbSlot->itemText(1), "2: Temperature");
    EXPECT_EQ(dlg.edThreshold->text(), "0.03");

    // A threshold of 0 is refused with a warning, and the substance slot stays empty.
    dlg.edThreshold->setText("0");
    dlg.btOK->click();
    EXPECT_TRUE(msg.has("warning", BadThresholdMessage));
    EXPECT_FALSE(ws.model.holdsData(fSubstance));

    dlg.cbQuantity->setCurrentIndex(6); // mixed-layer depth
    dlg.edThreshold->setText("0.05");
    dlg.btOK->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // The accepted threshold is stored in the settings, and the second dialog below reads it back
    // as its default.
    EXPECT_EQ(ws.settings.value(MixedLayerThresholdSetting), "0.05");
    EXPECT_EQ(ws.model.fieldName(fSubstance), "Mixed-layer depth (m)");
    // Salinity rises by 1 per layer: the layer below the surface already ends the mixing.
    EXPECT_GT(ws.model.Substance(8, 5, 1), 5);
    EXPECT_LT(ws.model.Substance(8, 5, 1), 15);
    EXPECT_EQ(fieldsMenu()->actions()[2]->text().toStdString(), "Mixed-layer depth (m)");

    // With temperature marked as having no data, deriving must fail with an error and the dialog
    // must not be accepted.
    ws.model.Temperature.presence() = NoDataMarker;
    TDeriveDlg again(w.logic());
    EXPECT_EQ(again.edThreshold->text(), "0.05");
    again.btOK->click();
    EXPECT_TRUE(msg.has(
        "error", "Deriving needs temperature and salinity fields: temperature is not loaded"));
    EXPECT_NE(again.result(), QDialog::Accepted);
}

TEST_F(AnalysisDialogsTest, AreaBoundariesStoreTheNextPage) {
    drawDepth();
    bool shown = false;
    // The zero-delay timer fires inside the modal loop that SetAreaBoundaryClick starts, so the
    // lambda drives the open dialog. An ASSERT inside it only leaves the lambda, which is why
    // `shown` is checked afterwards.
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<TAreaBndDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        shown = true;
        EXPECT_EQ(dlg->LatBeginEdit->text(), QString::fromUtf8("55\u00B012'N"));
        // The drawing computed its range, which the dialog shows.
        EXPECT_FALSE(dlg->AutoMinMaxCheckBox->isChecked());
        EXPECT_TRUE(dlg->MinEdit->isEnabled());
        // East to west is refused and the dialog stays.
        const QString lonB = dlg->LonBeginEdit->text();
        // Swapping the begin and end longitudes gives an east-to-west range, which OK must refuse.
        dlg->LonBeginEdit->setText(dlg->LonEndEdit->text());
        dlg->LonEndEdit->setText(lonB);
        dlg->OKBtn->click();
        EXPECT_TRUE(msg.has("error", "Discordant values"));
        EXPECT_TRUE(dlg->isVisible());
        dlg->LonEndEdit->setText(dlg->LonBeginEdit->text());
        dlg->LonBeginEdit->setText(lonB);
        // "5514" is typed as degrees and minutes, 55°14', two minutes north of the shown start of
        // 55°12'.
        dlg->LatBeginEdit->setText("5514");
        dlg->MinEdit->setText("5");
        dlg->MaxEdit->setText("20");
        dlg->OKBtn->click();
    });
    SetAreaBoundaryClick(*child, w.logic());
    ASSERT_TRUE(shown);
    const TFieldPage& req = child->view().ReqPage;
    EXPECT_EQ(req.yB, 3); // 2 minutes of 1 minute cells north of the origin
    EXPECT_EQ(req.xB, 1);
    EXPECT_EQ(req.zB, 5);
    EXPECT_EQ(req.zE, 20);
}

TEST_F(AnalysisDialogsTest, AreaBoundaryFieldsCheckMinutesAndFiles) {
    AreaBounds request;
    // The last two numbers of the bounds give the value range, which is why MaxEdit starts at 40
    // with automatic range off.
    TAreaBndDlg dlg(w.logic(), {1, 12, 1, 10, 0, 40}, request);
    dlg.show();
    // Focus only moves offscreen once the dialog is active and pending events have been processed,
    // hence the processEvents calls between the focus changes.
    dlg.activateWindow();
    EXPECT_FALSE(dlg.AutoMinMaxCheckBox->isChecked());
    EXPECT_EQ(dlg.MaxEdit->text(), "40");
    // 65 minutes: leaving the field keeps the focus in it.
    dlg.LatEndEdit->setText("5565");
    dlg.LatEndEdit->setFocus();
    QApplication::processEvents();
    dlg.MaxEdit->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(dlg.LatEndEdit->hasFocus());

    const std::string path = dir.file("area.bnd");
    // The file gives one number per line; the second line, 1450, becomes the east end 14°50'.
    // Reading this file turns the automatic range on and disables MaxEdit.
    test::writeFile(path, "1430\n1450\n5512\n5520\n99\n-99\n");
    dialogs.choices = {path};
    dlg.ReadBtn->click();
    EXPECT_EQ(dialogs.calls.back().title, "Read boundary coordinates");
    EXPECT_EQ(dialogs.calls.back().filter, "Boundaries|*.bnd|All files|*.*");
    EXPECT_EQ(dlg.LonEndEdit->text(), QString::fromUtf8("14\u00B050'E"));
    EXPECT_TRUE(dlg.AutoMinMaxCheckBox->isChecked());
    EXPECT_FALSE(dlg.MaxEdit->isEnabled());
    dialogs.choices = {dir.file("copy.bnd")};
    dlg.SaveBtn->click();
    // Saving writes the same six values, but with CRLF line endings.
    EXPECT_EQ(test::readFile(dir.file("copy.bnd")),
              "1430\r\n1450\r\n5512\r\n5520\r\n99\r\n-99\r\n");
}

TEST_F(AnalysisDialogsTest, NewGridDialogWritesTheRegion) {
    TNewGridDlg dlg(w.logic(), {1, 12, 1, 10});
    EXPECT_EQ(dlg.boundaries->toPlainText(), "0.0\n10.0\n20.0\n50.0\n1E4");
    EXPECT_EQ(dlg.cellSizeLabel->text(), "Step = 1852 * ");
    EXPECT_EQ(dlg.xIndex->value(), 2);
    EXPECT_EQ(dlg.newMinDelEdit->text(), "0.1");
    EXPECT_TRUE(dlg.fileNameEdit->text().endsWith("/newRegion.rgn"));

    dlg.boundaries->setPlainText("0.0\n1O.0\n1E4");
    EXPECT_FALSE(dlg.boundariesExit());
    EXPECT_TRUE(
        msg.has("error", "Check layers' boundaries. Line 2 can not be converted to real value"));
    const std::string target = dir.file("coarse.rgn");
    dlg.fileNameEdit->setText(QString::fromStdString(target));
    msg.log.clear();
    // OK checks the boundaries again, so it is refused and no file is created.
    dlg.OKBtn->click(); // refused: nothing written
    EXPECT_FALSE(fs::exists(target));
    EXPECT_FALSE(msg.log.empty());

    // A trailing newline after the last boundary is accepted.
    dlg.boundaries->setPlainText("0.0\n10.0\n1E4\n");
    dlg.step->setValue(2);
    // "0,5" is not read as a number; the dialog says so and falls back to 0.1, which appears as
    // the file's last field "  0.10".
    dlg.newMinDelEdit->setText("0,5");
    dlg.chkUseTukey->setChecked(true);
    msg.log.clear();
    dlg.OKBtn->click();
    EXPECT_TRUE(msg.has("information", "Something wrong with newMinDel value. newMinDel:=0.1"));
    const std::string text = test::readFile(target);
    // 3704.0 is the step of 2 times the 1852 shown in the cell-size label.
    EXPECT_EQ(text.substr(0, 25), "     7     5    2  3704.0"); // round(5.5), round(4.5)
    EXPECT_EQ(text.substr(text.size() - 6), "  0.10");
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

} // namespace
} // namespace quorlen
