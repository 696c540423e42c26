// The options dialog under the offscreen platform: tabs per current field, a key colour edited
// through the colour chooser and undone by "Cancel", the preview, "OK" that stays open on a
// failed check, and the focus kept in an edit that holds no number.
#include "app/MenuModel.h"
#include "core/Palette.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/UiTestApp.h"
#include "ui/MainWindow.h"
#include "ui/TMDIChild.h"
#include "ui/TOptionsDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <gtest/gtest.h>

namespace quorlen {
namespace {

QApplication& app() {
    return test::uiTestApp();
}

class OptionsDialogTest : public ::testing::Test {
  protected:
    OptionsDialogTest() {
        ws.model.fieldName(fTemperature) = "Temperature";
        ws.model.fieldName(fDepth) = "Depth";
        resetDisplaySettings(ws.model, ws.display);
        items = buildFieldItems(ws.model);
        ws.model.CurField = fTemperature;
    }
    QApplication& application = app();
    Workspace ws;
    std::vector<MenuItem> items;
    test::ScriptedMessages msg;
    test::ScriptedFileDialogs dialogs;
};

TEST_F(OptionsDialogTest, KeyColourEditedLiveAndPutBackByCancel) {
    const Palette before = ws.display.palette(fTemperature);
    TOptionsDlg dlg(ws, items, msg, dialogs);
    std::vector<Colour> offered;
    dlg.chooseColour = [&](Colour c) -> std::optional<Colour> {
        offered.push_back(c);
        return rgb(200, 0, 200);
    };
    dlg.resize(500, 420);
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "Options");
    auto* tabs = dlg.findChild<QTabWidget*>();
    ASSERT_TRUE(tabs);
    EXPECT_EQ(tabs->tabText(tabs->currentIndex()), "Palette");

    // Double click on the first box of the key-colour editor.
    QWidget* keys = dlg.findChild<QWidget*>("PaintBox");
    ASSERT_TRUE(keys);
    QTest::mouseDClick(keys, Qt::LeftButton, {}, QPoint(3, keys->height() / 2));
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0], rgb(0, 0, 255)); // key colour 1 offered first
    EXPECT_EQ(ws.display.palette(fTemperature).table[0], rgb(200, 0, 200));
    // The preview shows it: its first column has the colour of the lowest band.
    QImage preview = dlg.findChild<QWidget*>("PaintBox1")->grab().toImage();
    EXPECT_EQ(preview.pixelColor(0, preview.height() / 2),
              QColor(redOf(colourOf(ws.display.palette(fTemperature), -1.95)),
                     greenOf(colourOf(ws.display.palette(fTemperature), -1.95)),
                     blueOf(colourOf(ws.display.palette(fTemperature), -1.95))));

    // "Max" takes typing only with "Use actual min/max values" checked.
    auto* max = dlg.findChild<QLineEdit*>("MaxEdit");
    EXPECT_FALSE(max->isEnabled());
    dlg.findChild<QCheckBox*>("chkUseMinMax")->setChecked(true);
    ASSERT_TRUE(max->isEnabled());
    max->setFocus();
    max->end(false);
    QTest::keyClicks(max, "0"); // "25" becomes "250"
    EXPECT_EQ(ws.display.palette(fTemperature).max, 250);

    dlg.reject();
    EXPECT_EQ(ws.display.palette(fTemperature).table, before.table);
    EXPECT_EQ(ws.display.palette(fTemperature).max, before.max);
}

TEST_F(OptionsDialogTest, NamedPaletteChosenFromTheListRepaintsThePreview) {
    test::TempDir program;
    ws.settings.loadFile(program.file("quorlen.ini"), program.file("quorlen.servers"));
    std::filesystem::copy_file(test::bundledData("cividis.pal"), program.file("cividis.pal"));
    TOptionsDlg dlg(ws, items, msg, dialogs);
    dlg.resize(500, 420);
    dlg.show();
    auto* named = dlg.findChild<QComboBox*>("NamedPaletteBox");
    ASSERT_TRUE(named);
    ASSERT_EQ(named->count(), 3); // blank, default, cividis
    named->setFocus();
    QTest::keyClick(named, Qt::Key_Down); // "default"
    QTest::keyClick(named, Qt::Key_Down); // "cividis"
    EXPECT_EQ(named->currentText(), "cividis");
    const Colour first = ws.display.palette(fTemperature).table[0];
    EXPECT_EQ(first, rgb(0, 34, 78));
    QImage preview = dlg.findChild<QWidget*>("PaintBox1")->grab().toImage();
    EXPECT_EQ(preview.pixelColor(0, preview.height() / 2), QColor(0, 34, 78));
    dlg.reject();
    EXPECT_EQ(ws.display.palette(fTemperature).MyShortPalette, defaultKeyColours());
}

TEST_F(OptionsDialogTest, OkStaysOpenOnAFailedCheckAndAppliesOtherwise) {
    TOptionsDlg dlg(ws, items, msg, dialogs);
    dlg.show();
    auto* left = dlg.findChild<QLineEdit*>("LeftMargin");
    auto* right = dlg.findChild<QLineEdit*>("RightMargin");
    left->setText("100");
    right->setText("100");
    dlg.accept();
    EXPECT_TRUE(dlg.isVisible());
    ASSERT_FALSE(msg.log.empty());
    EXPECT_EQ(msg.log.back().text, "Postscript page: Discordant values");

    // A page width that is no number: no message, the focus goes there.
    msg.log.clear();
    left->setText("25");
    right->setText("25");
    auto* width = dlg.findChild<QLineEdit*>("PageWidth");
    width->setText("2l0");
    dlg.accept();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(msg.log.empty());
    auto* tabs = dlg.findChild<QTabWidget*>();
    EXPECT_EQ(tabs->tabText(tabs->currentIndex()), "Postscript Page");

    width->setText("200");
    dlg.findChild<QCheckBox*>("chkDrawPalette")->setChecked(true);
    dlg.accept();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(ws.display.eps.SizeX, 200);
    EXPECT_EQ(ws.display.eps.Left, 25);
    EXPECT_TRUE(ws.display.DrawPalette);
}

TEST_F(OptionsDialogTest, VectorFieldOpensOnVectorsAndDefaultsGreyTheirFields) {
    ws.model.fieldName(fVelocity) = "Velocity";
    items = buildFieldItems(ws.model);
    ws.model.CurField = fVelocity;
    TOptionsDlg dlg(ws, items, msg, dialogs);
    dlg.show();
    auto* tabs = dlg.findChild<QTabWidget*>();
    EXPECT_EQ(tabs->tabText(tabs->currentIndex()), "Vectors");
    EXPECT_FALSE(tabs->isTabVisible(0));
    EXPECT_FALSE(tabs->isTabVisible(2));
    for (QGroupBox* g : dlg.findChildren<QGroupBox*>()) {
        if (g->title() == "Contour") {
            EXPECT_FALSE(g->isVisibleTo(&dlg));
        }
        if (g->title() == "Currents" || g->title() == "Wind") {
            EXPECT_FALSE(g->isEnabled());
        }
    }
    auto* def = dlg.findChild<QCheckBox*>("HeaderDef");
    EXPECT_TRUE(def->isChecked());
    EXPECT_FALSE(dlg.findChild<QLineEdit*>("HeaderEdit")->isEnabled());
    def->setChecked(false);
    EXPECT_TRUE(dlg.findChild<QLineEdit*>("HeaderEdit")->isEnabled());
}

} // namespace
} // namespace quorlen

namespace quorlen {
namespace {

namespace fs = std::filesystem;

// The whole road a person takes: "&Options" from the menu bar, a palette changed, a drawing
// made with it while the dialog is open, "Cancel", and the next drawing in the old colours.
class OptionsFromMainWindowTest : public ::testing::Test {
  protected:
    QApplication& application = app();
    test::ProgramFolder dir;
    Workspace ws;
    test::ScriptedMessages msg;
    test::ScriptedFileDialogs dialogs;
    NoProgress progress;
    MainWindow w{ws, msg, dialogs, progress};
};

// Pixels in shades of the magenta the test paints with; the default palette has none.
long countMagenta(const QImage& image) {
    long n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qRed(p) == qBlue(p) && qGreen(p) == 0 && qRed(p) >= 100) ++n;
        }
    return n;
}

TEST_F(OptionsFromMainWindowTest, CancelGivesThePreviousPaletteBack) {
    fs::copy_file(test::bundledData("tiny.rgn"), dir.file("bs9260.rgn"));
    installOptionsDialog(w);
    w.logic().loadSettings(dir.exe);
    w.logic().FormCreate(dir.exe);
    w.show();
    w.logic().FormShow({});
    QApplication::processEvents();
    ASSERT_EQ(w.children().size(), 1);
    TMDIChild* child = w.children().front();
    w.sizeActiveDrawing(300, 200);
    child->Default1Click();
    QAction* options = nullptr;
    for (QAction* a : w.menuBar()->actions())
        if (a->text() == "&Options") options = a;
    ASSERT_TRUE(options && options->isEnabled());

    const QImage before = child->view().GraphicPage.image();
    ASSERT_EQ(countMagenta(before), 0);
    long whileOpen = -1;
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<TOptionsDlg*>(QApplication::activeModalWidget());
        if (!dlg) {
            ADD_FAILURE() << "no options dialog";
            return;
        }
        dlg->chooseColour = [](Colour) -> std::optional<Colour> { return rgb(200, 0, 200); };
        for (int k = 0; k < OptionsLogic::nKeyColours; ++k)
            dlg->editKeyColour(k);
        child->Default1Click();
        whileOpen = countMagenta(child->view().GraphicPage.image());
        QTest::keyClick(dlg, Qt::Key_Escape); // Cancel
    });
    options->trigger();
    EXPECT_GT(whileOpen, 100); // the sea was drawn in the new colour
    child->Default1Click();
    const QImage after = child->view().GraphicPage.image();
    EXPECT_EQ(countMagenta(after), 0);
    EXPECT_EQ(after, before);
}

} // namespace
} // namespace quorlen
