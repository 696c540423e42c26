// The main window under the offscreen platform: menus and their captions, enabling during
// start-up and drawings, status bar panels, child windows, the about box.
#include "ui/MainWindow.h"

#include "app/AppInfo.h"
#include "app/BatchDrawing.h"
#include "core/Coordinates.h"
#include "core/FieldFile.h"
#include "core/Format.h"
#include "display/DrawCommands.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/UiTestApp.h"
#include "ui/AboutBox.h"
#include "ui/ChildMouse.h"
#include "ui/QtFileDialogs.h"
#include "ui/TCSDlg.h"
#include "ui/TMDIChild.h"
#include "ui/TOptionsDlg.h"
#include "ui/TProfileDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <filesystem>
#include <gtest/gtest.h>

namespace quorlen {
namespace {

namespace fs = std::filesystem;

QApplication& app() {
    return test::uiTestApp();
}

QStringList texts(const QList<QAction*>& actions) {
    QStringList s;
    for (QAction* a : actions)
        s << a->text();
    return s;
}

using test::top;

class MainWindowTest : public ::testing::Test {
  protected:
    void start(bool withRegion) {
        if (withRegion) fs::copy_file(test::bundledData("tiny.rgn"), dir.file("bs9260.rgn"));
        w.logic().loadSettings(exe);
        w.logic().FormCreate(exe);
        w.show();
        w.logic().FormShow({});
    }

    QApplication& application = app(); // before any widget
    test::ProgramFolder dir;
    const std::string& exe = dir.exe;
    Workspace ws;
    test::ScriptedMessages msg;
    test::ScriptedFileDialogs dialogs;
    NoProgress progress;
    MainWindow w{ws, msg, dialogs, progress};
};

TEST_F(MainWindowTest, MenusCarryTheirCaptionsInOrder) {
    start(true);
    EXPECT_EQ(texts(w.menuBar()->actions()),
              (QStringList{"&File", "&Layers", "F&ields", "&Options", "&Window", "&Databases",
                           "&Help", "&Stop"}));
    EXPECT_EQ(texts(top(w, "&File")->menu()->actions()),
              (QStringList{"&Open", "&Save", "Save for Orvane model", "Save as &netCDF…",
                           "Set working &directory", "&Batch drawing", "Supersede &field",
                           "De&rive field…", "&Import gridded field…", "Change &area",
                           "Set current area as default", "E&xit"}));
    EXPECT_EQ(texts(top(w, "&Window")->menu()->actions()),
              (QStringList{"C&reate", "&Cascade", "&Tile", "&Arrange Icons"}));
    EXPECT_EQ(texts(top(w, "&Help")->menu()->actions()), QStringList{"A&bout"});

    QList<QAction*> layers = top(w, "&Layers")->menu()->actions();
    ASSERT_EQ(layers.size(), 5); // tiny.rgn has 4 layers
    EXPECT_EQ(layers[0]->text(), " Bottom layer");
    EXPECT_EQ(layers[1]->text(), "0.00 - 10.00m");
    EXPECT_EQ(layers[4]->text(), "50.00 - Bottom");
    EXPECT_EQ(layers[2]->statusTip(), " #2");
    EXPECT_TRUE(layers[1]->isChecked());
    layers[3]->trigger();
    EXPECT_EQ(ws.model.CurLayer, 3);
    EXPECT_TRUE(layers[3]->isChecked());
    EXPECT_FALSE(layers[1]->isChecked());

    QStringList visibleFields;
    for (QAction* a : top(w, "F&ields")->menu()->actions())
        if (a->isVisible()) visibleFields << a->text();
    EXPECT_EQ(visibleFields, QStringList{"Depth"});
}

TEST_F(MainWindowTest, EnablingWithoutRegionWithRegionAndDuringADrawing) {
    start(false);
    auto enabled = [&](const char* t) { return top(w, t)->isEnabled(); };
    EXPECT_TRUE(enabled("&File") && enabled("&Help"));
    for (const char* t : {"&Layers", "F&ields", "&Options", "&Window", "&Databases"})
        EXPECT_FALSE(enabled(t)) << t;
    EXPECT_FALSE(top(w, "&Stop")->isVisible());
    EXPECT_EQ(w.childCount(), 0);

    dialogs.choices = {dir.file("tiny.rgn")};
    fs::copy_file(test::bundledData("tiny.rgn"), dir.file("tiny.rgn"));
    w.logic().ChangeArea();
    EXPECT_EQ(w.childCount(), 1);
    for (const char* t : {"&Layers", "F&ields", "&Window"})
        EXPECT_TRUE(enabled(t)) << t;
    // Not yet built: their items stay disabled until their commands are plugged in.
    EXPECT_FALSE(enabled("&Options"));
    EXPECT_FALSE(enabled("&Databases"));
    bool opened = false;
    w.setOptionsAction([&] { opened = true; });
    EXPECT_TRUE(enabled("&Options"));
    top(w, "&Options")->trigger();
    EXPECT_TRUE(opened);

    QMenu* file = top(w, "&File")->menu();
    emit file->aboutToShow();
    EXPECT_TRUE(test::item(file, "&Save")->isEnabled());
    EXPECT_TRUE(test::item(file, "Save as &netCDF…")->isEnabled());
    EXPECT_FALSE(test::item(file, "&Batch drawing")->isEnabled()); // no temperature

    w.logic().EnableMenuItems(false);
    for (QAction* a : w.menuBar()->actions()) {
        if (a->text() == "&Stop") {
            EXPECT_TRUE(a->isEnabled() && a->isVisible());
        } else {
            EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
        }
    }
    TMDIChild* child = w.activeChild();
    ASSERT_NE(child, nullptr);
    EXPECT_FALSE(child->StopDrawing());
    top(w, "&Stop")->trigger();
    EXPECT_TRUE(child->StopDrawing());
    w.logic().EnableMenuItems(true);
    EXPECT_FALSE(top(w, "&Stop")->isVisible());
    EXPECT_TRUE(enabled("&File") && enabled("&Layers"));
}

TEST_F(MainWindowTest, ChildWindowsAreCreatedClosedAndArranged) {
    TMDIChild fresh(w.logic());
    EXPECT_EQ(fresh.windowTitle(), "MDI Child");
    EXPECT_EQ(fresh.PBox1()->palette().color(QPalette::Window), QColor(Qt::white));

    start(true);
    ASSERT_EQ(w.childCount(), 1);
    EXPECT_EQ(w.activeChild()->windowTitle(), "Depth"); // drawn at start
    w.logic().newChildWindow(" ");
    w.logic().newChildWindow(" ");
    EXPECT_EQ(w.childCount(), 3);
    w.resize(900, 700);
    w.tileVertically();
    auto kids = w.children();
    EXPECT_EQ(kids[0]->geometry().left(), 0);
    EXPECT_EQ(kids[0]->width(), kids[1]->width());
    EXPECT_EQ(kids[1]->geometry().left(), kids[0]->geometry().right() + 1);
    EXPECT_EQ(kids[2]->height(), w.mdiArea()->viewport()->height());
    kids[1]->close();
    EXPECT_EQ(w.childCount(), 2);
    w.closeAllChildren();
    EXPECT_EQ(w.childCount(), 0);
}

// Window > Cascade after Window > Create: every restored child keeps a usable size, not
// a bare title bar.
TEST_F(MainWindowTest, CascadedChildrenKeepAUsableSize) {
    start(true);
    w.resize(1000, 760);
    w.logic().newChildWindow(" ");
    w.children()[0]->showMaximized();
    QApplication::processEvents();
    w.cascade();
    QApplication::processEvents();
    for (TMDIChild* c : w.children()) {
        EXPECT_GE(c->height(), 240);
        EXPECT_GE(c->width(), 320);
        EXPECT_GE(c->PBox1()->height(), 150);
    }
}

// A resized child draws its last drawing again once the size has settled, at the new size.
TEST_F(MainWindowTest, AResizedChildRedrawsItsLastDrawingOnceSettled) {
    start(true);
    TMDIChild* child = w.activeChild();
    ASSERT_NE(child, nullptr);
    child->showNormal();
    child->resize(400, 300);
    QApplication::processEvents();
    child->Default1Click();
    const QSize before = child->PBox1()->graphicPage().size();
    ASSERT_EQ(before, child->PBox1()->size());
    const int pageBefore = child->view().CurPage.iPixelMax;
    // Choosing another field or layer only prepares the next drawing command: the resized
    // picture still shows what its caption names.
    const QString title = child->windowTitle();
    const int field = child->view().CurPage.Field, layer = child->view().CurPage.Layer;
    w.logic().FieldItemClick(fSalinity);
    w.logic().LayerItemClick(0);
    QElapsedTimer sinceResize;
    sinceResize.start();
    child->resize(600, 500);
    QApplication::processEvents();
    // Not yet: still resizing. A busy machine may have let the pause pass already, and then
    // nothing can be told.
    if (sinceResize.elapsed() < TMDIChild::ResizeSettleMs) {
        EXPECT_EQ(child->PBox1()->graphicPage().size(), before);
    }
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return child->PBox1()->graphicPage().size() == child->PBox1()->size(); }, 20000));
    EXPECT_GT(child->view().CurPage.iPixelMax, pageBefore);
    EXPECT_EQ(child->view().DrawWorkList.works, (std::vector<int>{10, 2})); // the same drawing
    EXPECT_EQ(child->view().CurPage.Field, field);
    EXPECT_EQ(child->view().CurPage.Layer, layer);
    EXPECT_EQ(child->windowTitle(), title);
    EXPECT_EQ(ws.model.CurField, fSalinity);
}

// Every drawing, the sections, profiles, calculations and exports sit in the child's popup
// menu: without a mouse, Tab reaches the picture and the menu key opens the menu over it.
TEST_F(MainWindowTest, ChildMenuIsReachableFromTheKeyboard) {
    start(true);
    TMDIChild* child = w.activeChild();
    ASSERT_NE(child, nullptr);
    QWidget* box = child->PBox1();
    EXPECT_TRUE(box->focusPolicy() & Qt::TabFocus);
    test::pressMenuKey(box);
    QMenu* menu = child->PopupMenu1();
    ASSERT_TRUE(menu->isVisible());
    const QPoint at = box->mapFromGlobal(menu->geometry().topLeft());
    EXPECT_TRUE(box->rect().contains(at));
    EXPECT_NE(at, QPoint(0, 0));
    menu->close();
}

// With a region and both fields loaded, and every command plugged in as the program does,
// nothing is disabled; at start the first window shows the sea depth.
TEST_F(MainWindowTest, NothingIsDisabledWithBothFieldsAndStartShowsTheDepth) {
    start(true);
    TMDIChild* child = w.activeChild();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->windowTitle(), "Depth");
    EXPECT_FALSE(child->view().BlankPage);
    const TFieldPage& page = child->view().CurPage;
    EXPECT_NE(child->PBox1()->graphicPage().pixel(page.iPixel(8), page.jPixel(5)),
              qRgb(255, 255, 255)); // the sea in colour

    dialogs.choices = {test::testData("small.fld")};
    w.logic().FileOpen();
    ASSERT_TRUE(ws.model.holdsData(fTemperature) && ws.model.holdsData(fSalinity));
    w.setBatchDrawingAction([] {});
    w.setSupersedeAction([] {});
    w.setOptionsAction([] {});
    w.setDatabasesAction([] {});
    for (QAction* a : w.menuBar()->actions()) {
        if (a->text() != "&Stop") {
            EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
        }
    }
    QMenu* file = top(w, "&File")->menu();
    emit file->aboutToShow();
    for (QAction* a : file->actions())
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    for (QAction* a : top(w, "&Window")->menu()->actions())
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
}

TEST_F(MainWindowTest, StatusBarPanelsAndHints) {
    start(true);
    w.resize(1000, 600);
    QApplication::processEvents();
    QLabel* p0 = w.statusPanel(0);
    QLabel* p1 = w.statusPanel(1);
    QLabel* p2 = w.statusPanel(2);
    EXPECT_EQ(p1->width(), 300);
    EXPECT_EQ(p2->width(), 100);
    EXPECT_TRUE(p0->alignment() & Qt::AlignLeft);
    EXPECT_TRUE(p1->alignment() & Qt::AlignHCenter);
    const int before = p0->width();
    w.resize(1200, 600);
    QApplication::processEvents();
    EXPECT_EQ(p0->width() - before, 200); // panel 0 takes what the bar gains
    EXPECT_EQ(p1->width(), 300);

    w.setStatusText(1, "55.2N 14.5E");
    w.setStatusText(2, "12.5");
    QStatusTipEvent hint(" #2");
    QApplication::sendEvent(&w, &hint);
    EXPECT_EQ(p0->text(), " #2");
    EXPECT_TRUE(p1->text().isEmpty());
    EXPECT_TRUE(p2->text().isEmpty());
}

using test::item;

TEST_F(MainWindowTest, ChildPopupDrawsShowsAndSavesThePicture) {
    start(true);
    TMDIChild* child = w.activeChild();
    ASSERT_NE(child, nullptr);
    QMenu* popup = child->PopupMenu1();
    EXPECT_EQ(
        texts(popup->actions()),
        (QStringList{"Draw (default)", "2D", "3D", "Cross section", "Vertical profile", "Zoom",
                     "Unzoom", "&File", "Calculate", "Set area boundary", "", "Close"}));
    QMenu* flat = item(popup, "2D")->menu();
    EXPECT_EQ(texts(flat->actions()),
              (QStringList{"&Fast colour", "Colour", "&Isolines", "&Colour and isolines",
                           "Colour and velocity", "Colour, isolines and velocity",
                           "Colour and wind", "Colour, isolines and wind", "&Vectors"}));
    EXPECT_EQ(texts(item(popup, "3D")->menu()->actions()),
              (QStringList{"&Colour and isolines", "&Surface", "&Vectors", "C&olumns"}));
    emit popup->aboutToShow();
    EXPECT_TRUE(item(flat, "&Fast colour")->isEnabled());
    EXPECT_TRUE(item(flat, "&Isolines")->isEnabled());
    EXPECT_FALSE(item(flat, "&Vectors")->isEnabled());        // depth is no vector field
    EXPECT_FALSE(item(flat, "Colour and wind")->isEnabled()); // no model results

    std::vector<bool> menusDuring;
    child->view().onDrawing = [&, old = child->view().onDrawing](bool running) {
        old(running);
        menusDuring.push_back(top(w, "&File")->isEnabled());
    };
    item(flat, "&Fast colour")->trigger();
    EXPECT_EQ(menusDuring, (std::vector<bool>{false, true}));
    EXPECT_EQ(child->windowTitle(), "Depth");
    const QImage& shown = child->PBox1()->graphicPage();
    ASSERT_EQ(shown.size(), child->PBox1()->size());
    const TFieldPage& page = child->view().CurPage;
    EXPECT_NE(shown.pixel(page.iPixel(8), page.jPixel(5)), qRgb(255, 255, 255)); // sea
    EXPECT_FALSE(top(w, "&Stop")->isVisible());

    dialogs.choices = {dir.file("picture.png")};
    item(item(popup, "&File")->menu(), "Save image")->trigger();
    EXPECT_EQ(dialogs.calls.back().filter, "All Image files|*.png;*.jpg;*.bmp|All files|*.*");
    EXPECT_EQ(dialogs.calls.back().defaultExt, "png");
    QImage saved(QString::fromStdString(dir.file("picture.png")));
    EXPECT_EQ(saved.size(), child->PBox1()->size());
    EXPECT_EQ(child->PBox1()->graphicPage().pixel(shown.width() - 1, shown.height() - 1),
              qRgb(255, 255, 255)); // the stamp's box stays in the picture

    // PostScript: the drawing runs again into the file; Surfer: three files of the page.
    QMenu* file = item(popup, "&File")->menu();
    EXPECT_EQ(texts(file->actions()), (QStringList{"Save image", "Save image as &postscript",
                                                   "Save data as ASCII for Surfer", "River points",
                                                   "Save grid for current area"}));
    dialogs.choices = {dir.file("picture.eps"), dir.file("values.csv"), ""};
    item(file, "Save image as &postscript")->trigger();
    EXPECT_EQ(dialogs.calls.back().title, "Save as PostScript");
    EXPECT_EQ(dialogs.calls.back().filter, "Encapsulated PostScript|*.eps|All files|*.*");
    EXPECT_EQ(dialogs.calls.back().defaultExt, "eps");
    EXPECT_EQ(test::readFile(dir.file("picture.eps")).rfind("%!PS-Adobe-3.0 EPSF-3.0 ", 0), 0u);
    EXPECT_FALSE(child->view().eps.active());
    item(file, "Save data as ASCII for Surfer")->trigger();
    EXPECT_EQ(dialogs.calls.back().title, "Save as ASCII for Surfer");
    EXPECT_EQ(dialogs.calls.back().filter, "ASCII (Comma Separated Variables)|*.csv|All files|*.*");
    for (const char* name : {"values.csv", "values.grd", "values.bln"})
        EXPECT_TRUE(std::filesystem::exists(dir.file(name))) << name;
    item(file, "Save image as &postscript")->trigger(); // cancelled: nothing more
    for (const auto& m : msg.log)
        EXPECT_NE(m.kind, "error") << m.text;
}

TEST_F(MainWindowTest, StopAndCloseDuringADrawing) {
    start(true);
    TMDIChild* child = w.activeChild();
    ASSERT_NE(child, nullptr);
    const DrawCommand& fast = *findDrawCommand("fastcolour");
    // Stop is chosen while the drawing lets events run: nothing more is drawn, the run
    // ends with the menus back and the flag cleared.
    QTimer::singleShot(0, [&] { top(w, "&Stop")->trigger(); });
    child->drawCommand(fast);
    EXPECT_FALSE(child->StopDrawing());
    EXPECT_FALSE(child->drawing());
    EXPECT_TRUE(top(w, "&File")->isEnabled());
    EXPECT_FALSE(top(w, "&Stop")->isVisible());
    const TFieldPage& page = child->view().CurPage;
    EXPECT_EQ(child->PBox1()->graphicPage().pixel(page.iPixel(8), page.jPixel(5)),
              qRgb(255, 255, 255));

    // Closing the window during a drawing stops it and closes the window afterwards.
    QTimer::singleShot(0, [&] { child->close(); });
    child->drawCommand(fast);
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(w.childCount(), 0);
}

TEST(AboutBoxTest, ShowsTitleVersionLinkAndClosesOnAnyClick) {
    app();
    auto* box = new AboutBox;
    auto* title = box->findChild<QLabel*>("title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "Quorlen");
    EXPECT_TRUE(title->font().bold());
    EXPECT_EQ(box->findChild<QLabel*>("version")->text().toStdString(),
              versionLine(builtVersion()));
    EXPECT_TRUE(box->findChild<QLabel*>("link")->text().contains(WebAddress));
    ASSERT_NE(box->findChild<QPushButton*>(), nullptr);
    EXPECT_EQ(box->findChild<QPushButton*>()->text(), "Close");

    box->show();
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_FALSE(box->isVisible());
    box->show();
    box->findChild<QPushButton*>()->click();
    EXPECT_FALSE(box->isVisible());
    delete box;

    EXPECT_EQ(versionLine(std::nullopt), "Version: 5.0");
    EXPECT_EQ(versionLine(VersionRecord{5, 1, true, true}), "Version 5.1 Beta Debug");
    EXPECT_EQ(versionLine(VersionRecord{6, 0, false, false}), "Version 6.0");
}

TEST(QtFileDialogsTest, FiltersBecomeQtFilters) {
    EXPECT_EQ(QtFileDialogs::toQtFilter("Fields|*.fld;*.ufld|All files|*.*"),
              "Fields (*.fld *.ufld);;All files (*)");
    EXPECT_EQ(QtFileDialogs::toQtFilter("Regions|*.rgn"), "Regions (*.rgn)");
}

// Temperature 10 + k in every layer of every water cell, drawn in fast colour.
void drawTemperature(MainWindow& w, Workspace& ws, TMDIChild& child) {
    Model& m = ws.model;
    for (int i = m.iBegin; i <= m.iEnd; ++i)
        for (int j = m.jBegin; j <= m.jEnd; ++j)
            for (int k = 1; k <= m.LayerCount(i, j); ++k)
                m.Temperature(i, j, k) = float(10 + k);
    m.Temperature.presence() = 0;
    m.fieldName(fTemperature) = "Temperature";
    w.logic().rebuildFieldAndLayerMenus(); // Temperature in the Fields menu
    m.CurField = fTemperature;
    m.CurLayer = 1;
    child.drawCommand(*findDrawCommand("fastcolour"));
}

QPoint pixelOf(const TMDIChild& c, double x, double y) {
    TMDIChild& child = const_cast<TMDIChild&>(c);
    return {child.view().CurPage.iPixel(x), child.view().CurPage.jPixel(y)};
}

TEST_F(MainWindowTest, VerticesSetWithTheMouseOpenTheSectionAndBatchDrawingSavesIt) {
    start(true);
    TMDIChild* child = w.activeChild();
    ASSERT_NE(child, nullptr);
    child->resize(500, 400);
    drawTemperature(w, ws, *child);
    QMenu* popup = child->PopupMenu1();
    emit popup->aboutToShow();
    QMenu* cs = item(popup, "Cross section")->menu();
    ASSERT_TRUE(item(popup, "Cross section")->isEnabled());
    EXPECT_FALSE(item(cs, "Draw position")->isEnabled());
    item(cs, "Set new position")->trigger();
    EXPECT_EQ(w.statusPanel(0)->text(),
              "To finish of setting points press Alt or Ctrl before the last mouse click");
    QWidget* box = child->PBox1();
    QTest::mouseClick(box, Qt::LeftButton, {}, pixelOf(*child, 7, 2));
    QTest::mouseClick(box, Qt::LeftButton, {}, pixelOf(*child, 9, 6));
    EXPECT_EQ(child->PBox1()->graphicPage().pixel(pixelOf(*child, 8, 4)), qRgb(0, 0, 0));
    EXPECT_EQ(TCSDlg::find(&w), nullptr);
    QTest::mouseClick(box, Qt::LeftButton, Qt::ControlModifier, pixelOf(*child, 11, 6));
    ASSERT_EQ(ws.CSVertices.size(), 3u);
    EXPECT_NEAR(ws.CSVertices[1].x, 9, 0.5);
    EXPECT_NEAR(ws.CSVertices[1].y, 6, 0.5);
    TCSDlg* section = TCSDlg::find(&w);
    ASSERT_NE(section, nullptr);
    EXPECT_TRUE(section->isVisible());
    EXPECT_TRUE(section->view().sectionDrawn()) << section->view().emptyReason();
    EXPECT_EQ(section->windowTitle(), "Temperature");
    EXPECT_EQ(child->mouse().rButtonState, 'R');

    // The readout of the child: position and cell, and the value of layer 1.
    // Sent directly: on a real display a moved cursor arrives only later, through the server.
    const QPoint at = pixelOf(*child, 8, 3);
    QMouseEvent move(QEvent::MouseMove, at, box->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(box, &move);
    EXPECT_TRUE(w.statusPanel(1)->text().endsWith("(8 3)"))
        << w.statusPanel(1)->text().toStdString();
    EXPECT_EQ(w.statusPanel(2)->text(), "11.00");

    // "Draw position" draws the polyline with its letters.
    emit popup->aboutToShow();
    ASSERT_TRUE(item(cs, "Draw position")->isEnabled());
    item(cs, "Draw position")->trigger();
    EXPECT_EQ(child->windowTitle(), "Cross section position");
    EXPECT_EQ(child->PBox1()->graphicPage().pixel(pixelOf(*child, 8, 4)), qRgb(0, 0, 0));

    // Batch drawing over a field file saves the section window's picture at its size.
    section->resize(420, 260);
    QApplication::processEvents();
    section->repaint();
    writeFields(ws, dir.file("t.fld"), 0, "Temperature", "Salinity");
    dialogs.manyChoices.push_back({dir.file("t.fld")});
    BatchDrawing(w.logic());
    for (const auto& m : msg.log)
        EXPECT_NE(m.kind, "error") << m.text;
    const QImage saved(QString::fromStdString(dir.file("t.png")));
    EXPECT_EQ(saved.size(), QSize(420, 260));
    EXPECT_NE(saved.pixel(saved.width() / 3, saved.height() / 2), qRgb(255, 255, 255));
    TCSDlg::find(&w)->close();
}

TEST_F(MainWindowTest, ZoomRectangleAndUnzoom) {
    start(true);
    TMDIChild* child = w.activeChild();
    ASSERT_NE(child, nullptr);
    child->resize(500, 400);
    drawTemperature(w, ws, *child);
    // Another field and layer chosen in the menus wait for the next drawing command: the
    // zoomed picture is the same drawing, as its caption says.
    w.logic().FieldItemClick(fDepth);
    w.logic().LayerItemClick(0);
    child->mouse().Zoom();
    QWidget* box = child->PBox1();
    QTest::mousePress(box, Qt::LeftButton, {}, pixelOf(*child, 3, 2));
    QTest::mouseMove(box, pixelOf(*child, 9, 8));
    QTest::mouseRelease(box, Qt::LeftButton, {}, pixelOf(*child, 9, 8));
    const TFieldPage& p = child->view().CurPage;
    EXPECT_EQ(p.xB, 4);
    EXPECT_EQ(p.xE, 8);
    EXPECT_EQ(p.yB, 3);
    EXPECT_EQ(p.yE, 7);
    EXPECT_EQ(p.Field, fTemperature);
    EXPECT_EQ(p.Layer, 1);
    child->mouse().Unzoom();
    EXPECT_EQ(child->view().CurPage.xB, ws.model.iBegin);
    EXPECT_EQ(child->view().CurPage.xE, ws.model.iEnd);
    EXPECT_EQ(child->view().CurPage.Field, fTemperature);
    EXPECT_EQ(ws.model.CurField, fDepth);
    EXPECT_EQ(ws.model.CurLayer, 0);
}

// Points outside the region are told in one box, however many there are; those inside are
// placed all the same.
TEST_F(MainWindowTest, RiverPointsOutsideTheRegionAreToldInOneMessage) {
    start(true);
    TMDIChild* child = w.activeChild();
    ASSERT_NE(child, nullptr);
    const auto [lat, lon] = latLonOf(ws.model, ws.projection, 2, 2);
    std::string text = "AreaCode Lat Lon Direction\r\n" + std::to_string(7) + " " +
                       fmtWD(lat, 0, 6) + " " + fmtWD(lon, 0, 6) + " 90\r\n";
    for (int id = 1; id <= 2000; ++id)
        text += std::to_string(id) + " -80.0 -170.0 90\r\n";
    test::writeFile(dir.file("many.rvr"), text);
    dialogs.choices = {dir.file("many.rvr")};
    msg.log.clear();
    child->mouse().ReadRivers();
    ASSERT_EQ(msg.log.size(), 1u);
    EXPECT_EQ(msg.log[0].kind, "information");
    EXPECT_EQ(msg.log[0].text, "2000 river points are out of bounds: IDs 1, 2, 3, 4, 5, 6, 7, 8, "
                               "9, 10 and 1990 more");
    ASSERT_EQ(ws.rivers.points.size(), 1u);
    EXPECT_EQ(ws.rivers.points[0].ID, 7);
}

TEST_F(MainWindowTest, ProfileWindowShowsThePickedCellAndClosesWithTheNextDrawing) {
    start(true);
    TMDIChild* child = w.activeChild();
    ASSERT_NE(child, nullptr);
    child->resize(500, 400);
    drawTemperature(w, ws, *child);
    child->mouse().VerticalProfile();
    TProfileDlg* profile = child->mouse().profileWindow();
    ASSERT_NE(profile, nullptr);
    // Above the main window it belongs to, never above the dialogs that open over it.
    EXPECT_FALSE(profile->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(profile->windowType(), Qt::Tool);
    ASSERT_NE(profile->windowHandle(), nullptr);
    EXPECT_EQ(profile->windowHandle()->transientParent(), w.windowHandle());
    // Beside the drawing, not over the corner of the main window with its menus.
    EXPECT_FALSE(QRect(profile->pos(), profile->size()).contains(child->mapToGlobal(QPoint(0, 0))))
        << profile->pos().x() << "," << profile->pos().y();
    QTest::mouseClick(child->PBox1(), Qt::LeftButton, {}, pixelOf(*child, 8, 4));
    const int layers = ws.model.LayerCount(8, 4);
    ASSERT_GT(layers, 0);
    EXPECT_EQ(profile->grid()->rowCount(), layers);
    EXPECT_EQ(profile->grid()->item(0, 1)->text(), "11.00");
    // Its one command, saving the graph, is reachable without a mouse as well.
    auto* graph = profile->findChild<QWidget*>(QStringLiteral("paintBox"));
    ASSERT_NE(graph, nullptr);
    EXPECT_TRUE(graph->focusPolicy() & Qt::TabFocus);
    test::pressMenuKey(graph);
    auto* menu = graph->findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    menu->close();
    child->drawCommand(*findDrawCommand("fastcolour"));
    QApplication::processEvents();
    EXPECT_EQ(child->mouse().profileWindow(), nullptr);
}

} // namespace
} // namespace quorlen

namespace quorlen {
namespace {

// Two vertices across the tiny region, and its cross-section window open.
TCSDlg* openSection(MainWindow& w, Workspace& ws) {
    ws.CSVertices = {vertexAt(ws, 2, 2), vertexAt(ws, 8, 5)};
    return TCSDlg::showFor(w.logic(), &w);
}

QAction* sectionItem(MainWindow& w) {
    QMenu* menu = top(w, "&Window")->menu();
    emit menu->aboutToShow();
    return menu->findChild<QAction*>(QStringLiteral("SectionWindowItem"));
}

// A refused file costs the user nothing: the drawings and the section window stay open.
TEST_F(MainWindowTest, ARefusedFileLeavesEveryWindowOpen) {
    start(true);
    QPointer<TMDIChild> child = w.activeChild();
    ASSERT_TRUE(child);
    QPointer<TCSDlg> section = openSection(w, ws);
    test::writeFile(dir.file("garbage.fld"), "not a field file\r\n");
    test::writeFile(dir.file("bad.rgn"), "12 10 x\r\n");
    dialogs.choices = {dir.file("garbage.fld"), dir.file("bad.rgn")};
    msg.log.clear();
    w.logic().FileOpen();
    w.logic().ChangeArea();
    QApplication::processEvents();
    ASSERT_EQ(msg.log.size(), 2u);
    EXPECT_EQ(msg.log[0].kind + msg.log[1].kind, "errorerror");
    ASSERT_TRUE(child);
    EXPECT_TRUE(child->isVisible());
    EXPECT_FALSE(child->view().BlankPage);
    EXPECT_EQ(w.children().size(), 1);
    ASSERT_TRUE(section);
    EXPECT_TRUE(section->isVisible());
}

// The section window is part of the session: the Window menu finds it while it is open, and
// a load that replaces the grid closes it with the drawings.
TEST_F(MainWindowTest, SectionWindowIsListedAndClosesWithALoad) {
    start(true);
    openSection(w, ws);
    QAction* item = sectionItem(w);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), "Cross section (Depth)");
    item->trigger();
    fs::copy_file(test::bundledData("tiny.rgn"), dir.file("other.rgn"));
    dialogs.choices = {dir.file("other.rgn")};
    w.logic().ChangeArea();
    QApplication::processEvents();
    EXPECT_EQ(TCSDlg::find(&w), nullptr);
    EXPECT_EQ(sectionItem(w), nullptr);
    // The new window shows the new region's depth, as at start.
    ASSERT_NE(w.activeChild(), nullptr);
    EXPECT_FALSE(w.activeChild()->view().BlankPage);
}

// The readout describes the point under the pointer, and nothing once the pointer has left
// or another window has come.
TEST_F(MainWindowTest, ReadoutClearsWhenThePointerLeavesOrAWindowOpens) {
    start(true);
    TMDIChild* child = w.activeChild();
    ASSERT_NE(child, nullptr);
    auto readout = [&] { return w.statusPanel(1)->text() + w.statusPanel(2)->text(); };
    const QPoint sea = pixelOf(*child, 8, 5);
    QTest::mouseMove(child->PBox1(), sea);
    ASSERT_FALSE(w.statusPanel(1)->text().isEmpty());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(child->PBox1(), &leave);
    EXPECT_EQ(readout(), "");
    QTest::mouseMove(child->PBox1(), sea + QPoint(1, 0));
    ASSERT_FALSE(w.statusPanel(1)->text().isEmpty());
    w.logic().newChildWindow(" ");
    QApplication::processEvents();
    EXPECT_EQ(readout(), "");
}

// After "OK" of the options the pictures on the screen follow the new settings.
TEST_F(MainWindowTest, OptionsOkRedrawsTheOpenPictures) {
    installOptionsDialog(w);
    start(true);
    TMDIChild* child = w.activeChild();
    ASSERT_NE(child, nullptr);
    ws.display.DrawPalette = false;
    child->Default1Click();
    ASSERT_EQ(child->view().paletteWidth, 0);
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->findChild<QCheckBox*>(QStringLiteral("chkDrawPalette"))->setChecked(true);
        d->accept();
    });
    top(w, "&Options")->trigger();
    EXPECT_TRUE(ws.display.DrawPalette);
    EXPECT_EQ(child->view().paletteWidth, ws.display.PaletteStripWidth);
}

} // namespace
} // namespace quorlen
