// The options dialog under the offscreen platform: tabs per current field, a key colour edited
// through the colour chooser and undone by "Cancel", the preview, "OK" that stays open on a
// failed check, and the focus kept in an edit that holds no number.
#include "app/MenuModel.h"
#include "core/Palette.h"
#include "tests/support/TestSupport.h"
#include "ui/TOptionsDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace quorlen {
namespace {

QApplication& app() {
    static int argc = 1;
    static char name[] = "tests_ui";
    static char* argv[] = {name, nullptr};
    static QApplication* a = qobject_cast<QApplication*>(QCoreApplication::instance())
                                 ? qobject_cast<QApplication*>(QCoreApplication::instance())
                                 : new QApplication(argc, argv);
    return *a;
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
