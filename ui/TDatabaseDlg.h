// The station window ("Distributed databases"): the station map on the left; on the right
// the request controls, the local tables, the station list with its navigator, and the log
// and the rows of the selected station. It binds to the program's one station session;
// requests run on a worker thread with progress and "Cancel".
#pragma once

#include "analysis/GriddedDataLogic.h"
#include "app/StationMapView.h"

#include <QDateEdit>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <array>
#include <memory>
#include <thread>

class QCheckBox;

namespace quorlen {

class MainFormLogic;
class StationSession;
class RequestJob;
class StationListModel;
class HydroChemModel;
class TDatabaseDlg;

// The map's paint area: shows the map picture and the rubber band, and hands mouse and
// size events to the window.
class StationMapBox : public QWidget {
    Q_OBJECT
  public:
    explicit StationMapBox(TDatabaseDlg& dlg, QWidget* parent = nullptr);
    QRect band; // the rubber band being dragged, in pixels; empty when none

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;
    void leaveEvent(QEvent*) override;

  private:
    TDatabaseDlg& dlg_;
};

class TDatabaseDlg : public QMdiSubWindow {
    Q_OBJECT
  public:
    // Opens (or takes) the program's station session; throws when it cannot be opened.
    explicit TDatabaseDlg(MainFormLogic& main, QWidget* parent = nullptr);
    ~TDatabaseDlg() override;

    StationSession& session() { return *session_; }
    // Stations already in the session's store (a script's "build") are listed and drawn.
    void showStoredStations();
    MainFormLogic& main() { return main_; }

    // Map
    void DrawMap();
    void setDrawWork(int w);
    int drawWork() const { return mapView_.iDrawWork; }
    const StationMapView& mapView() const { return mapView_; }
    const QImage& mapImage() const { return Map; }
    QMenu* mapMenu() const { return mapMenu_; }
    void mapResized();
    void mapMouseDown(QPoint p);
    void mapMouseMove(QPoint p);
    void mapMouseUp(QPoint p);
    void mapPopup(QPoint globalPos);
    void ZoomClick();
    void UnzoomClick();
    void SaveMapClick();
    void SaveMapPostscriptClick();
    char MouseButtonState = ' ', MouseButtonStateInit = ' ';

    // Request area
    void RegionButtonClick(); // "Get"
    void btnApplyClick();     // "Put"
    void ReadBoundsClick();
    void SaveBoundsClick();
    std::array<QLineEdit*, 4> requestFields() const {
        return {edLatFrom, edLatTo, edLonFrom, edLonTo};
    }
    QPushButton *btnGet, *btnApply, *btnReadBounds, *btnSaveBounds;

    // Time period
    QDateEdit *DateBeginCal, *DateEndCal;
    QLabel* lbTimePeriod;

    // Request
    void RequestBtnClick();
    void CancelRequestClick();
    bool requestRunning() const { return bool(job_); }
    // Waits for a running request to end (tests and closing).
    void waitForRequest();
    QPushButton *btnRequest, *btnCancel, *btnAccounts;
    QCheckBox* chkIncludeCoastalStations;
    QLabel* lbProgress;
    void AccountsClick();

    // Local tables
    void btReadTablesClick();
    void btSaveTablesClick();
    QPushButton *btReadTables, *btSaveTables;

    // Browser
    QTableView* GridStation;
    QTableView* GridHydroChem;
    QPlainTextEdit* logMemo;
    QTabWidget* bottomTabs;
    StationListModel& stationList() { return *stationModel_; }
    HydroChemModel& hydroChem() { return *hydroModel_; }
    void openStationList(int orderBy);
    void StationTableArrangeHeader();
    // Widens the station grid's columns to the texts of rows first..last.
    void widenStationColumns(int first, int last);
    void GetHydroChemData();
    void SearchStation();
    void deleteCurrentStation();
    // "T–S diagram": the selected stations (two or more), else all of the map's page.
    void TsDiagramClick();
    QPushButton* btTsDiagram;
    void sortByColumn(int column);
    std::array<QToolButton*, 5> navigator;

    // Interpolation menus
    void InterpolButtonClick(int position);
    void FillCellsItemClick(int position);
    GriddedDataLogic& griddedData() { return grd_; }
    // Shows the "Gridded data" dialog; tests replace it.
    std::function<bool()> showGriddedDataDialog;

    double RUVOLat = -99.9, RUVOLon = -99.9;
    TColor ColorCross = 0;
    std::string mapHint;

  protected:
    void closeEvent(QCloseEvent* e) override;

  private:
    QWidget* buildRightPane();
    void buildMapMenu();
    void updateRequestButtons();
    void showRequestFields();
    void requestFieldEdited();
    void showLog();
    void setMapHint(const std::string& hint);
    void requestFinished();
    void pollRequest();
    void setStoreCommandsEnabled(bool on);
    // The count line under "Request": the stations the list holds now.
    void showStationCount();
    void currentStationChanged();
    // The list (made again unless `listKept`) reopened and all stations drawn.
    void afterStoreChanged(bool listKept);
    void redrawChildren();
    TColor databaseColour(int server_id) const;
    bool eventFilter(QObject* o, QEvent* e) override;

    MainFormLogic& main_;
    StationSession* session_;
    GriddedDataLogic grd_;
    StationMapBox* mapBox_;
    QImage Map;
    StationMapView mapView_; // what the map draws and the selected station
    int chosenFunction_ = 0;
    bool ChangingZoom = false;
    QPoint bandStart_;
    QMenu* mapMenu_;
    QMenu *distribution_, *functionMenu_, *layerMenu_, *interpolation_, *fillCells_, *fileMenu_;
    QAction* withDataControl_;
    QLineEdit *edLatFrom, *edLatTo, *edLonFrom, *edLonTo;
    StationListModel* stationModel_;
    HydroChemModel* hydroModel_;
    std::unique_ptr<RequestJob> job_;
    std::thread worker_;
    std::atomic<bool> workerDone_{false};
    QTimer poll_;
    bool closing_ = false;
};

class MainWindow;
// "&Databases": shows the station window, creating it (maximised) when it is not open.
// Returns it, or null when the station session could not be opened (the reason is shown).
TDatabaseDlg* openDatabaseWindow(MainWindow& main);

} // namespace quorlen
