// The station window and its dialogs under the offscreen platform: opening and closing
// with the program's station session, the request area rules, requests with their checks,
// the grids' texts and colours, sorting, picking and deletion, local tables, the accounts,
// password and "Gridded data" dialogs, and interpolation from the map's menu. One test
// goes the whole way on a real X display (Xvfb) with the portal on loopback.
#include "core/Coordinates.h"
#include "stations/OdvImport.h"
#include "stations/Parameters.h"
#include "stations/RequestJob.h"
#include "stations/StationSession.h"
#include "tests/portal/PortalProcess.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/UiTestApp.h"
#include "ui/MainWindow.h"
#include "ui/StationModels.h"
#include "ui/TAccountsDlg.h"
#include "ui/TDatabaseDlg.h"
#include "ui/TGrdDataDlg.h"
#include "ui/TMDIChild.h"
#include "ui/TTsDiagramWnd.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <gtest/gtest.h>

namespace quorlen {
namespace {

namespace fs = std::filesystem;

QApplication& app() {
    return test::uiTestApp();
}

using test::top;

using test::item;

class DatabaseDlgTest : public ::testing::Test {
  protected:
    DatabaseDlgTest() {
        fs::copy_file(test::bundledData("bs9260.rgn"), dir.file("bs9260.rgn"));
        test::writeFile(dir.file("quorlen.servers"),
                        "1,FF8C00,true," + test::bundledData("stations.sqlite") + ",,\r\n");
        w.setDatabasesAction([this] { openDatabaseWindow(w); });
        w.logic().loadSettings(dir.exe);
        w.logic().FormCreate(dir.exe);
        w.resize(1200, 800);
        w.show();
        w.logic().FormShow({});
        // Start-up drew the depth in its window; these tests begin with a blank one.
        w.closeAllChildren();
        w.logic().newChildWindow(" ");
    }
    TDatabaseDlg* open() {
        top(w, "&Databases")->trigger();
        QApplication::processEvents();
        for (QMdiSubWindow* s : w.mdiArea()->subWindowList())
            if (auto* d = qobject_cast<TDatabaseDlg*>(s)) return d;
        return nullptr;
    }
    // The whole demo period; then "Request" and wait for it.
    void request(TDatabaseDlg& d) {
        d.DateBeginCal->setDate(QDate(1985, 5, 1));
        d.DateEndCal->setDate(QDate(2004, 9, 30));
        d.RequestBtnClick();
        d.waitForRequest();
    }

    QApplication& application = app();
    test::ProgramFolder dir;
    Workspace ws;
    test::ScriptedMessages msg;
    test::ScriptedFileDialogs dialogs;
    NoProgress progress;
    MainWindow w{ws, msg, dialogs, progress};
};

TEST_F(DatabaseDlgTest, OpensMaximisedBoundToTheSessionAndClosesIt) {
    ASSERT_TRUE(top(w, "&Databases")->isEnabled());
    TDatabaseDlg* d = open();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), "Distributed databases");
    EXPECT_TRUE(d->isMaximized());
    EXPECT_TRUE(w.logic().IsDatabaseOpen);
    EXPECT_EQ(&d->session(), w.logic().openStationSession());
    EXPECT_EQ(open(), d); // one station window
    const std::string store = d->session().storePath();
    EXPECT_TRUE(fs::exists(store));
    EXPECT_EQ(d->lbTimePeriod->text(), "01 May - 30 Sep, 1985-04");

    // The map shows the region's sea; "Get" was performed at creation.
    const QImage& map = d->mapImage();
    ASSERT_FALSE(map.isNull());
    long sea = 0;
    for (int y = 0; y < map.height(); y += 3)
        for (int x = 0; x < map.width(); x += 3)
            sea += QColor(map.pixel(x, y)) == QColor(190, 190, 241);
    EXPECT_GT(sea, 100);
    EXPECT_FALSE(d->btnGet->isEnabled());
    EXPECT_EQ(d->requestFields()[0]->text().toStdString(),
              hemisphereText(d->session().LatBegin, true));

    // A typed character enables Get and Put, and "Request" is refused until one is pressed.
    d->requestFields()[0]->end(false); // where a click at the field's end puts it
    QTest::keyClick(d->requestFields()[0], Qt::Key_Backspace);
    EXPECT_TRUE(d->btnGet->isEnabled() && d->btnApply->isEnabled());
    d->RequestBtnClick();
    EXPECT_TRUE(msg.has("error", "Coordinates in the request panel don't match the map area!"));
    d->RegionButtonClick();
    EXPECT_FALSE(d->btnApply->isEnabled());

    // "Put" of an inverted area, and of minutes of 60 or more.
    const auto f = d->requestFields();
    const QString latFrom = f[0]->text();
    f[0]->setText(f[1]->text());
    f[1]->setText(latFrom);
    d->btnApplyClick();
    EXPECT_TRUE(msg.has("error", "Discordant values"));
    f[1]->setText(QStringLiteral("60°75.00'"));
    d->btnApplyClick();
    EXPECT_NE(msg.log.back().text.find("minutes below 60"), std::string::npos);
    d->RegionButtonClick();

    // The period stays in order.
    d->DateBeginCal->setDate(QDate(2005, 9, 10));
    EXPECT_EQ(d->DateEndCal->date(), QDate(2005, 9, 10));
    d->DateEndCal->setDate(QDate(1984, 1, 2));
    EXPECT_EQ(d->DateBeginCal->date(), QDate(1984, 1, 2));
    EXPECT_EQ(d->lbTimePeriod->text(), "02 Jan - 02 Jan, 1984-84");
    // A click on the year selects it and typing replaces it; the digits on the way ("200")
    // are no date of the period.
    auto* yearText = d->DateEndCal->findChild<QLineEdit*>();
    ASSERT_NE(yearText, nullptr);
    QTest::mouseClick(yearText, Qt::LeftButton, {}, QPoint(6, yearText->height() / 2));
    QApplication::processEvents();
    QTest::keyClicks(d->DateEndCal, QStringLiteral("2004"));
    QTest::keyClick(d->DateEndCal, Qt::Key_Return);
    EXPECT_EQ(d->DateEndCal->date(), QDate(2004, 1, 2));
    EXPECT_EQ(d->DateBeginCal->date(), QDate(1984, 1, 2));
    EXPECT_EQ(d->lbTimePeriod->text(), "02 Jan - 02 Jan, 1984-04");

    // Before any stations the map menu offers zooming only.
    emit d->mapMenu()->aboutToShow();
    EXPECT_FALSE(item(d->mapMenu(), "Interpolation")->isEnabled());
    EXPECT_TRUE(item(d->mapMenu(), "Zoom")->isEnabled());
    d->mapMouseDown({100, 100}); // nothing to pick yet
    EXPECT_EQ(d->stationList().rowCount(), 0);

    // A rubber band of a few pixels leaves the page; a large one zooms; "Unzoom" returns.
    const TMapPage whole = d->session().MapPage;
    d->ZoomClick();
    d->mapMouseDown({200, 200});
    d->mapMouseMove({203, 202});
    d->mapMouseUp({203, 202});
    EXPECT_EQ(d->session().MapPage.xE, whole.xE);
    d->ZoomClick();
    d->mapMouseDown({50, 50});
    d->mapMouseMove({300, 300});
    d->mapMouseUp({300, 300});
    EXPECT_LT(d->session().MapPage.xE - d->session().MapPage.xB, whole.xE - whole.xB);
    EXPECT_TRUE(d->btnGet->isEnabled());
    d->UnzoomClick();
    EXPECT_EQ(d->session().MapPage.xB, whole.xB);

    d->close();
    QApplication::processEvents();
    EXPECT_FALSE(w.logic().IsDatabaseOpen);
    EXPECT_EQ(w.logic().openStationSession(), nullptr);
    EXPECT_FALSE(fs::exists(store));
}

// The map's menu (interpolation, fill cells, distribution, saving) is reachable without a
// mouse: Tab stops at the map, and the menu key opens the menu over it.
TEST_F(DatabaseDlgTest, MapMenuIsReachableFromTheKeyboard) {
    TDatabaseDlg* d = open();
    ASSERT_NE(d, nullptr);
    QWidget* map = d->findChild<QWidget*>(QStringLiteral("MapBox"));
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->focusPolicy() & Qt::TabFocus);
    test::pressMenuKey(map);
    ASSERT_TRUE(d->mapMenu()->isVisible());
    EXPECT_TRUE(map->rect().contains(map->mapFromGlobal(d->mapMenu()->geometry().topLeft())));
    EXPECT_NE(map->mapFromGlobal(d->mapMenu()->geometry().topLeft()), QPoint(0, 0));
    d->mapMenu()->close();
}

// The station window is one of the main window's child windows: Window > Tile and
// Cascade arrange it with the drawing windows instead of leaving it maximised over them.
TEST_F(DatabaseDlgTest, WindowMenuArrangesTheStationWindowWithTheDrawingWindows) {
    TDatabaseDlg* d = open();
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(w.children().size(), 1);
    TMDIChild* child = w.children()[0];
    w.tileVertically();
    QApplication::processEvents();
    EXPECT_FALSE(d->isMaximized());
    EXPECT_FALSE(d->geometry().intersects(child->geometry()));
    EXPECT_EQ(d->width() + child->width(), w.mdiArea()->viewport()->width());
    EXPECT_EQ(d->height(), w.mdiArea()->viewport()->height());
    d->showMaximized();
    w.cascade();
    QApplication::processEvents();
    EXPECT_FALSE(d->isMaximized());
    EXPECT_GE(d->width(), w.mdiArea()->viewport()->width() / 2);
    EXPECT_NE(d->geometry().topLeft(), child->geometry().topLeft());
    d->showMinimized();
    child->showMinimized();
    w.arrangeIcons();
    QApplication::processEvents();
    EXPECT_FALSE(d->geometry().intersects(child->geometry()));
}

TEST_F(DatabaseDlgTest, RequestBrowseSortPickDeleteAndLocalTables) {
    TDatabaseDlg* d = open();
    ASSERT_NE(d, nullptr);
    request(*d);
    ASSERT_GT(d->session().stationsLoaded, 700) << (msg.log.empty() ? "" : msg.log.back().text);
    EXPECT_NE(d->logMemo->toPlainText().indexOf("Locally removed "), -1);
    EXPECT_NE(d->logMemo->toPlainText().indexOf(" from "), -1);
    EXPECT_EQ(d->drawWork(), DrawAllStations);
    EXPECT_EQ(d->MouseButtonState, 'G');
    EXPECT_NE(d->mapHint.find("without data control"), std::string::npos);

    // Station markers in the database's colour (FF8C00) on the map.
    long orange = 0;
    const QImage& map = d->mapImage();
    for (int y = 0; y < map.height(); ++y)
        for (int x = 0; x < map.width(); ++x)
            orange += QColor(map.pixel(x, y)) == QColor(255, 140, 0);
    EXPECT_GT(orange, 100);

    // Grid titles and cells; only the first screenful is read.
    StationListModel& list = d->stationList();
    EXPECT_EQ(list.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Database ID");
    EXPECT_EQ(list.headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(), "Date");
    EXPECT_LE(list.rowCount(), 256);
    EXPECT_TRUE(list.canFetchMore({}));
    EXPECT_TRUE(list.data(list.index(0, 2), Qt::DisplayRole).toString().contains(QChar(0xB0)));

    // Sorting by Ship; the current station's rows ordered by depth.
    d->GridStation->horizontalHeader()->sectionClicked(6);
    const QString firstShip = list.data(list.index(0, 6), Qt::DisplayRole).toString();
    list.fetchUpTo(100);
    EXPECT_LE(firstShip, list.data(list.index(100, 6), Qt::DisplayRole).toString());
    d->GridStation->setCurrentIndex(list.index(5, 0));
    HydroChemModel& rows = d->hydroChem();
    ASSERT_GT(rows.rowCount(), 0);
    EXPECT_EQ(d->bottomTabs->currentIndex(), 1);
    EXPECT_EQ(rows.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "H");
    EXPECT_EQ(rows.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "T");
    for (int r = 1; r < rows.rowCount(); ++r)
        EXPECT_LE(rows.data(rows.index(r - 1, 0), Qt::DisplayRole).toDouble(),
                  rows.data(rows.index(r, 0), Qt::DisplayRole).toDouble());

    // Picking the station under the pointer selects it.
    const StationRow picked = *list.station(40);
    const TMapPage& page = d->session().MapPage;
    const Workspace& wsr = w.logic().workspace();
    QPoint at(page.iPixel(gridColumn(wsr.model, wsr.projection, picked.Latitude, picked.Longitude)),
              page.jPixel(gridRow(wsr.model, wsr.projection, picked.Latitude, picked.Longitude)));
    d->mapMouseDown(at);
    const StationRow* now = list.station(d->GridStation->currentIndex().row());
    ASSERT_NE(now, nullptr);
    EXPECT_NEAR(now->Latitude, picked.Latitude, 0.05);

    // Deleting the current station.
    const long before = d->session().stationCount();
    d->navigator[4]->click();
    EXPECT_EQ(d->session().stationCount(), before - 1);
    EXPECT_EQ(d->drawWork(), DrawAllStations);

    // Local tables: saved in the three forms and read back.
    dialogs.choices = {dir.file("saved.sqlite"), dir.file("saved.csv"), dir.file("saved.txt")};
    d->btSaveTablesClick();
    d->btSaveTablesClick();
    d->btSaveTablesClick();
    ASSERT_TRUE(fs::exists(dir.file("saved.sqlite")));
    ASSERT_TRUE(fs::exists(dir.file("saved.csv")));
    EXPECT_TRUE(isOdvSpreadsheet(dir.file("saved.txt")));
    dialogs.choices = {dir.file("saved.sqlite")};
    d->btReadTablesClick();
    EXPECT_EQ(d->session().stationCount(), before - 1);
    EXPECT_NE(d->logMemo->toPlainText().indexOf(QString::fromStdString(dir.file("saved.sqlite"))),
              -1);
    // A CSV table with a bad line: a message, the stations as they were.
    test::writeFile(dir.file("bad.csv"), test::readFile(dir.file("saved.csv")) + "1,x,oops\r\n");
    dialogs.choices = {dir.file("bad.csv")};
    const std::size_t messages = msg.log.size();
    d->btReadTablesClick();
    EXPECT_GT(msg.log.size(), messages);
    EXPECT_EQ(d->session().stationCount(), before - 1);
    EXPECT_EQ(d->drawWork(), DrawAllStations);
    // An ODV spreadsheet saved here adds its samples to their own stations, as a CSV table
    // does; a bad one changes nothing and says which line is wrong.
    dialogs.choices = {dir.file("saved.txt")};
    d->btReadTablesClick();
    EXPECT_EQ(d->session().stationCount(), before - 1);
    EXPECT_NE(d->logMemo->toPlainText().indexOf(
                  QString::fromStdString(dir.file("saved.txt") + " (servers 1, 2)")),
              -1);
    std::string text = test::readFile(dir.file("saved.txt"));
    const std::size_t type = text.find("\t*\t", text.find("Cruise")); // the date follows
    ASSERT_NE(type, std::string::npos);
    text.replace(type + 3, 4, "1x99");
    test::writeFile(dir.file("bad.txt"), text);
    dialogs.choices = {dir.file("bad.txt"), dir.file("saved.sqlite")};
    const std::size_t shown = msg.log.size();
    d->btReadTablesClick();
    ASSERT_GT(msg.log.size(), shown);
    EXPECT_NE(msg.log.back().text.find("line 4"), std::string::npos) << msg.log.back().text;
    EXPECT_EQ(d->session().stationCount(), before - 1);
    d->btReadTablesClick();
    EXPECT_EQ(d->session().stationCount(), before - 1);

    // A cancelled request leaves them too, however far the worker got before the window
    // took its result.
    d->RequestBtnClick();
    d->CancelRequestClick();
    d->waitForRequest();
    EXPECT_EQ(d->session().stationCount(), before - 1);
    EXPECT_TRUE(d->btnRequest->isEnabled());
}

// What a person saw go wrong in the window: the count line kept the old count after a
// delete, long ids and dates were cut, long log lines could not be reached, the right pane
// widened while a request ran, and a thin rubber band turned the map inside out.
TEST_F(DatabaseDlgTest, CountsTextsLayoutAndThinRubberBands) {
    // The log's count line names the station file: a long folder makes it a long line.
    const std::string folder = dir.file(std::string(120, 'f'));
    fs::create_directories(folder);
    fs::copy_file(test::bundledData("stations.sqlite"), folder + "/stations.sqlite");
    test::writeFile(dir.file("quorlen.servers"),
                    "1,FF8C00,true," + folder + "/stations.sqlite,,\r\n");
    TDatabaseDlg* d = open();
    ASSERT_NE(d, nullptr);
    auto* panes = d->findChild<QSplitter*>(QStringLiteral("paneSplitter"));
    ASSERT_NE(panes, nullptr);
    const QList<int> paneWidths = panes->sizes();
    d->lbProgress->setText(QString::fromStdString(requestProgressText(123456789, 987654, 12345)));
    QTest::qWait(50);
    EXPECT_EQ(panes->sizes(), paneWidths);

    request(*d);
    ASSERT_GT(d->session().stationsLoaded, 700);
    EXPECT_EQ(d->lbProgress->text(),
              QStringLiteral("%1 stations").arg(d->session().stationsLoaded));
    d->navigator[4]->click();
    EXPECT_EQ(d->lbProgress->text(),
              QStringLiteral("%1 stations").arg(d->session().stationsLoaded - 1));

    // Whole texts in the id and Date columns (13-character ids in the bundled stations).
    StationListModel& list = d->stationList();
    const QFontMetrics fm = d->GridStation->fontMetrics();
    for (int column : {1, 4}) {
        int widest = 0;
        for (int r = 0; r < list.rowCount(); ++r)
            widest = std::max(
                widest,
                fm.horizontalAdvance(list.data(list.index(r, column), Qt::DisplayRole).toString()));
        EXPECT_GE(d->GridStation->columnWidth(column),
                  widest + fm.horizontalAdvance(QLatin1Char('0')))
            << column;
    }

    // The long log line can be scrolled to, even when the log was filled behind the
    // "Station" page.
    ASSERT_EQ(d->bottomTabs->currentIndex(), 1);
    request(*d);
    d->bottomTabs->setCurrentIndex(0);
    QApplication::processEvents();
    const QString log = d->logMemo->toPlainText();
    ASSERT_NE(log.indexOf(QString::fromStdString(folder)), -1);
    EXPECT_GT(d->logMemo->horizontalScrollBar()->maximum(), 0);

    // A band many cells wide and less than one high leaves the page as it was.
    const TMapPage before = d->session().MapPage;
    d->ZoomClick();
    d->mapMouseDown({20, 300});
    d->mapMouseMove({600, 303});
    d->mapMouseUp({600, 303});
    const TMapPage& after = d->session().MapPage;
    EXPECT_EQ(std::tie(after.xB, after.xE, after.yB, after.yE),
              std::tie(before.xB, before.xE, before.yB, before.yE));
}

TEST_F(DatabaseDlgTest, InterpolationFromTheMapMenuNamesTheSlotAndRedrawsChildren) {
    TDatabaseDlg* d = open();
    ASSERT_NE(d, nullptr);
    request(*d);
    ASSERT_GT(d->session().stationsLoaded, 0);
    d->showGriddedDataDialog = [d] {
        GriddedDataLogic& g = d->griddedData();
        g.FormShow(d->main().workspace().model);
        g.form.chkDefault = true; // no plausibility question
        g.form.tfInterpolDistance = "100";
        g.form.tfExtrapolDistance = "30";
        g.form.tfSizeOfAveragingCell = "20";
        return g.btOKClick(d->main().workspace().model.CellSize, d->main().workspace().settings,
                           d->main().messages());
    };
    msg.answers = {Answer::Yes}; // move temperature to the second slot
    emit d->mapMenu()->aboutToShow();
    QMenu* interpolation = item(d->mapMenu(), "Interpolation")->menu();
    ASSERT_TRUE(item(d->mapMenu(), "Interpolation")->isEnabled());
    item(interpolation, "Temperature")->trigger();
    const Model& m = w.logic().workspace().model;
    EXPECT_EQ(m.fieldName(fTemperature), "Temperature");
    EXPECT_TRUE(m.holdsData(fTemperature));
    bool named = false;
    for (QAction* a : top(w, "F&ields")->menu()->actions())
        named |= a->text() == "Temperature" && a->isVisible();
    EXPECT_TRUE(named);
}

TEST_F(DatabaseDlgTest, TsDiagramOfTheSelectedStationsOrOfTheMap) {
    TDatabaseDlg* d = open();
    ASSERT_NE(d, nullptr);
    request(*d);
    auto diagram = [d] {
        QApplication::processEvents();
        TTsDiagramWnd* found = nullptr;
        for (auto* t : d->findChildren<TTsDiagramWnd*>())
            if (!t->testAttribute(Qt::WA_WState_Hidden)) found = t;
        return found;
    };
    // One station chosen (the current one): the whole map.
    d->btTsDiagram->click();
    TTsDiagramWnd* all = diagram();
    ASSERT_NE(all, nullptr);
    const std::size_t everything = all->diagram().samples().size();
    EXPECT_GT(everything, 1000u);
    all->close();

    // Two stations with Ctrl: theirs only.
    QTableView* grid = d->GridStation;
    grid->selectionModel()->select(grid->model()->index(0, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    grid->selectionModel()->select(grid->model()->index(1, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    d->btTsDiagram->click();
    TTsDiagramWnd* two = diagram();
    ASSERT_NE(two, nullptr);
    const auto& samples = two->diagram().samples();
    ASSERT_FALSE(samples.empty());
    EXPECT_LT(samples.size(), everything);
    const StationRow* a = d->stationList().station(0);
    const StationRow* b = d->stationList().station(1);
    for (const TsPoint& p : samples)
        EXPECT_TRUE(p.station == std::to_string(a->server_id) + "/" + a->id ||
                    p.station == std::to_string(b->server_id) + "/" + b->id)
            << p.station;

    // The pointer over a sample names it; Save image writes the picture.
    two->resize(700, 500);
    QApplication::processEvents();
    const auto [x, y] = two->diagram().pixelOf(samples[0].s, two->diagram().theta(0));
    const QPointF at(x, y);
    QMouseEvent move(QEvent::MouseMove, at, two->canvas->mapToGlobal(at), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(two->canvas, &move);
    QApplication::processEvents();
    EXPECT_TRUE(two->statusLine->text().startsWith(QString::fromStdString("station ")))
        << two->statusLine->text().toStdString();
    dialogs.choices = {dir.file("ts.png")};
    two->btSaveImage->click();
    EXPECT_EQ(QImage(QString::fromStdString(dir.file("ts.png"))).size(),
              two->canvas->picture().size());
    two->close();
}

TEST_F(DatabaseDlgTest, AccountsAndPasswordAndGriddedDataDialogs) {
    TDatabaseDlg* d = open();
    ASSERT_NE(d, nullptr);
    AccountsLogic& a = d->session().accounts;
    TAccountsDlg dlg(a, w.logic().workspace(), msg);
    dlg.show();
    ASSERT_EQ(dlg.listOfServers->count(), 1);
    EXPECT_EQ(dlg.listOfServers->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(dlg.serverParams->rowCount(), 4);
    EXPECT_EQ(dlg.serverParams->item(1, 1)->text(), "FF8C00");
    EXPECT_EQ(dlg.serverParams->item(3, 1)->text(), "*****");
    // Opened from a button as the station window does (a nested event loop): only the
    // colour and password rows carry an ellipsis button, inside their value cells (no stale
    // one left over the id row's name), and the editor shows its four rows.
    QTimer::singleShot(0, [&] {
        a.itemIndex = -1; // as at its first opening
        TAccountsDlg shown(a, w.logic().workspace(), msg, d);
        QTimer::singleShot(100, &shown, [&] {
            int ellipses = 0;
            QTableWidget* t = shown.serverParams;
            for (auto* b : t->viewport()->findChildren<QToolButton*>())
                if (b->isVisibleTo(&shown)) {
                    ++ellipses;
                    const QPoint at = b->mapTo(t->viewport(), QPoint(0, 0));
                    EXPECT_GE(at.x(), t->columnViewportPosition(1));
                    EXPECT_GE(at.y(), t->rowViewportPosition(1));
                }
            EXPECT_EQ(ellipses, 2);
            EXPECT_GE(t->viewport()->height(), t->rowViewportPosition(3) + t->rowHeight(3));
            shown.accept();
        });
        shown.exec();
    });
    QTest::qWait(400);
    EXPECT_TRUE(dlg.Button_add_ICES->isEnabled());
    dlg.askPassword = [] { return std::optional<std::string>("s3cret x"); };
    dlg.ellipsisClick(3);
    EXPECT_EQ(a.server(1)->password, "s3cret x");
    EXPECT_EQ(dlg.serverParams->item(3, 1)->text(), "*****");
    dlg.listOfServers->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(a.server(1)->isChecked);
    dlg.editDiffTime->setValue(7);
    dlg.btSaveAsDefaultClick();
    std::string servers = test::readFile(dir.file("quorlen.servers"));
    EXPECT_NE(servers.find("\"false\""), std::string::npos) << servers;
    EXPECT_EQ(servers.find("s3cret"), std::string::npos); // rotated in the file
    EXPECT_EQ(w.logic().workspace().settings.value("diffTime"), "7");

    std::string asked;
    dlg.fetch = [&](const std::string& url) {
        asked = url;
        return std::string("1,\"navy\",\"true\",\"Demo cruises A\"\r\n"
                           "2,\"#FF8C00\",\"false\",\"Demo cruises B\"\r\n");
    };
    dlg.btReload->click();
    EXPECT_NE(asked.find("/getStations?listOfDatabases"), std::string::npos);
    ASSERT_EQ(dlg.listOfServers->count(), 2);
    EXPECT_EQ(dlg.listOfServers->item(1)->text(), "Demo cruises B");
    EXPECT_EQ(dlg.labelModifiedListOfServers->text(),
              "List of servers has been downloaded from the data portal");
    EXPECT_EQ(a.server(1)->color, "000080");

    // "Gridded data": empty first slot preselected and the group disabled; a tiny distance
    // is raised to twice the cell size without a message.
    TGrdDataDlg g(d->griddedData(), w.logic().workspace(), msg);
    g.FormShow();
    EXPECT_TRUE(g.rbPlace(0)->isChecked());
    EXPECT_FALSE(g.rbPlace(0)->parentWidget()->isEnabled());
    g.tfInterpolDistance->setText("0.001");
    g.chkDefault->setChecked(true);
    const std::size_t messages = msg.log.size();
    g.btOKClick();
    EXPECT_EQ(g.result(), QDialog::Accepted);
    EXPECT_DOUBLE_EQ(d->griddedData().InterpolDistance, 2 * w.logic().workspace().model.CellSize);
    EXPECT_EQ(msg.log.size(), messages);
}

// The whole way on a real display, as a person goes: run by CTest under Xvfb (the test
// skips itself on other platforms).
TEST_F(DatabaseDlgTest, OnScreenTheWholeWayWithThePortal) {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X display";
    TMDIChild* child = w.activeChild();
    ASSERT_NE(child, nullptr);
    TDatabaseDlg* d = open();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
    request(*d); // the bundled station file
    const long local = d->session().stationsLoaded;
    ASSERT_GT(local, 700);

    // The same stations from the portal on loopback.
    test::PortalProcess portal({test::bundledData("stations.sqlite")}, dir.file("portal.log"));
    AccountsLogic& a = d->session().accounts;
    a.options.dataPortal = portal.url();
    {
        TAccountsDlg dlg(a, w.logic().workspace(), msg, d);
        dlg.btReload->click();
    }
    ASSERT_EQ(a.listOfServers.size(), 2u) << portal.log();
    for (std::size_t k = 0; k < 2; ++k)
        a.setItemChecked(k, true);
    request(*d);
    EXPECT_EQ(d->session().stationsLoaded, local) << portal.log();
    QTest::qWait(50);

    // What a person sees: stations on the map in the portal's colours, not only sea.
    QImage shot = d->grab().toImage();
    long coloured = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width() / 2; ++x) {
            QColor c = shot.pixelColor(x, y);
            coloured += c.saturation() > 150 && c != QColor(190, 190, 241);
        }
    EXPECT_GT(coloured, 100);

    // Sort, select, delete one.
    d->GridStation->horizontalHeader()->sectionClicked(6);
    d->GridStation->setCurrentIndex(d->stationList().index(3, 0));
    d->navigator[4]->click();
    EXPECT_EQ(d->session().stationCount(), local - 1);

    // Interpolate temperature into the temperature slot: the child window, showing the
    // still empty temperature, redraws with the new values.
    w.logic().FieldItemClick(fTemperature);
    child->Default1Click();
    const QImage before = child->PBox1()->graphicPage();
    d->showGriddedDataDialog = [d] {
        GriddedDataLogic& g = d->griddedData();
        g.FormShow(d->main().workspace().model);
        g.form.chkDefault = true;
        g.form.tfSizeOfAveragingCell = "20";
        return g.btOKClick(d->main().workspace().model.CellSize, d->main().workspace().settings,
                           d->main().messages());
    };
    msg.answers = {Answer::Yes};
    d->InterpolButtonClick(0);
    QTest::qWait(50);
    EXPECT_TRUE(w.logic().workspace().model.holdsData(fTemperature));
    EXPECT_NE(child->PBox1()->graphicPage(), before);

    // Local tables saved and read back.
    dialogs.choices = {dir.file("tables.sqlite"), dir.file("tables.sqlite")};
    d->btSaveTablesClick();
    d->btReadTablesClick();
    EXPECT_EQ(d->session().stationCount(), local - 1);
    d->close();
    portal.stop();
}

} // namespace
} // namespace quorlen
