// The station window's widgets and handlers.
#include "ui/TDatabaseDlg.h"

#include "analysis/InterpolationItems.h"
#include "app/MainFormLogic.h"
#include "app/TsDiagramSource.h"
#include "core/BoundaryFile.h"
#include "core/Coordinates.h"
#include "core/Format.h"
#include "display/EpsOutput.h"
#include "display/ImageSaving.h"
#include "display/RasterImage.h"
#include "stations/LocalTables.h"
#include "stations/Parameters.h"
#include "stations/RequestJob.h"
#include "stations/StationSession.h"
#include "ui/ContextMenuPlace.h"
#include "ui/DateField.h"
#include "ui/GridCells.h"
#include "ui/MainWindow.h"
#include "ui/StationModels.h"
#include "ui/TAccountsDlg.h"
#include "ui/TGrdDataDlg.h"
#include "ui/TMDIChild.h"
#include "ui/TTsDiagramWnd.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QSplitter>
#include <QVBoxLayout>
#include <cmath>

namespace quorlen {

namespace {

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

QDate qdate(const Date& d) {
    return QDate(d.year, d.month, d.day);
}

Date dateOf(const QDate& d) {
    return Date{d.year(), d.month(), d.day()};
}

int roundInt(double v) {
    return int(roundHalfEven(v));
}

} // namespace

// ---------------------------------------------------------------- map box

StationMapBox::StationMapBox(TDatabaseDlg& dlg, QWidget* parent) : QWidget(parent), dlg_(dlg) {
    setObjectName(QStringLiteral("MapBox"));
    // Mouse tracking makes mouseMoveEvent arrive with no button held, so the status bar can show
    // the pointer's latitude and longitude while it only hovers over the map.
    setMouseTracking(true);
    setMinimumSize(200, 200);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    // Its menu holds the interpolation and the saving of the map: Tab must reach it.
    setFocusPolicy(Qt::StrongFocus);
}

// Paints in three layers: white background, the dialog's cached map image at the origin, then the
// zoom band and the focus frame on top. The map itself is never drawn here, only copied from the
// image that DrawMap fills.
void StationMapBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.drawImage(0, 0, dlg_.mapImage());
    if (!band.isNull()) {
        // The band is normalized because a drag up or to the left leaves it with a negative width
        // or height.
        drawDottedFrame(p, band.normalized());
    }
    // The frame is inset by one pixel at the top left and two at the bottom right so it stays
    // inside the widget.
    if (hasFocus()) drawDottedFrame(p, rect().adjusted(1, 1, -2, -2));
}

void StationMapBox::resizeEvent(QResizeEvent*) {
    // A new size must reach the page parameters and the image, so each resize goes through
    // mapResized, which returns early when nothing changed.
    dlg_.mapResized();
}
void StationMapBox::mousePressEvent(QMouseEvent* e) {
    // Only the left button starts a pick or a zoom band. Qt gives a fractional position, which
    // toPoint rounds to whole pixels.
    if (e->button() == Qt::LeftButton) dlg_.mapMouseDown(e->position().toPoint());
}
void StationMapBox::mouseMoveEvent(QMouseEvent* e) {
    // Forwarded for every move, pressed or not, because the pointer position is shown while
    // hovering as well as while dragging.
    dlg_.mapMouseMove(e->position().toPoint());
}
void StationMapBox::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) dlg_.mapMouseUp(e->position().toPoint());
}
void StationMapBox::contextMenuEvent(QContextMenuEvent* e) {
    // The menu opens at the place contextMenuPlace works out for this event and this widget.
    dlg_.mapPopup(contextMenuPlace(*e, *this));
}
void StationMapBox::focusInEvent(QFocusEvent*) {
    // Repaints only so that paintEvent adds the focus frame.
    update();
}
void StationMapBox::focusOutEvent(QFocusEvent*) {
    // Repaints only so that paintEvent removes the focus frame.
    update();
}
void StationMapBox::leaveEvent(QEvent*) {
    // Status slot 1 holds the pointer position written by mapMouseMove. It is cleared here so a
    // stale position does not remain after the pointer leaves.
    dlg_.main().view().setStatusText(1, "");
}

// ---------------------------------------------------------------- window

TDatabaseDlg::TDatabaseDlg(MainFormLogic& main, QWidget* parent)
    : QMdiSubWindow(parent), main_(main), session_(&main.stationSession()) {
    setObjectName(QStringLiteral("DatabaseDlg"));
    // With WA_DeleteOnClose, Qt deletes this object after close. closeEvent therefore stops any
    // running request before that happens.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Distributed databases"));
    Workspace& ws = main_.workspace();
    // The busy state lasts for the whole construction, including the settings read by
    // grd_.FormCreate.
    BusyScope busy(main_.progress());
    grd_.FormCreate(ws.settings);

    auto* split = new QSplitter(Qt::Horizontal);
    split->setObjectName(QStringLiteral("paneSplitter"));
    mapBox_ = new StationMapBox(*this);
    split->addWidget(mapBox_);
    split->addWidget(buildRightPane());
    // The map gets three parts of the width and the right pane two.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    setWidget(split);
    // The menu is built after the right pane because its handlers use stationModel_, which
    // buildRightPane creates.
    buildMapMenu();

    // The period from the session, which read it from the settings.
    DateBeginCal->setDate(qdate(session_->DateBegin));
    DateEndCal->setDate(qdate(session_->DateEnd));
    lbTimePeriod->setText(q(session_->periodLabel()));
    showRequestFields();
    updateRequestButtons();
    showLog();
    // Kept as a callable that InterpolButtonClick and FillCellsItemClick ask first. A false result
    // from run() stops the interpolation or fill before anything is computed.
    showGriddedDataDialog = [this] {
        TGrdDataDlg d(grd_, main_.workspace(), main_.messages(), this);
        return d.run();
    };
    // The timer is only started by RequestBtnClick, which polls the background request every 100
    // ms on the GUI thread.
    connect(&poll_, &QTimer::timeout, this, &TDatabaseDlg::pollRequest);
    resize(1000, 700);
}

TDatabaseDlg::~TDatabaseDlg() {
    // A std::thread that is still joinable when destroyed ends the program. The worker also uses
    // this object and the job through a raw pointer, so the job is told to stop and the thread is
    // joined before the members go away.
    if (worker_.joinable()) {
        if (job_) job_->cancel();
        worker_.join();
    }
}

QWidget* TDatabaseDlg::buildRightPane() {
    auto* right = new QSplitter(Qt::Vertical);
    right->setObjectName(QStringLiteral("rightSplitter"));

    auto* topTabs = new QTabWidget;
    topTabs->setObjectName(QStringLiteral("topTabs"));
    auto* dbPage = new QWidget;
    auto* dbl = new QVBoxLayout(dbPage);

    auto* area = new QGroupBox(QStringLiteral("Request area"));
    auto* al = new QGridLayout(area);
    // Every request field filters its own events through this window, so eventFilter can hold the
    // focus on a bad angle. textEdited fires only on user typing, not on setText, so
    // showRequestFields does not mark the fields as changed.
    auto field = [this](const char* name) {
        auto* e = new QLineEdit;
        e->setObjectName(QString::fromLatin1(name));
        // Free text rather than an input mask: a position may need a third degree digit and
        // always shows its hemisphere.
        e->setMaxLength(16);
        e->installEventFilter(this);
        connect(e, &QLineEdit::textEdited, this, &TDatabaseDlg::requestFieldEdited);
        return e;
    };
    edLatFrom = field("edLatFrom");
    edLatTo = field("edLatTo");
    edLonFrom = field("edLonFrom");
    edLonTo = field("edLonTo");
    al->addWidget(new QLabel(QStringLiteral("Latitude")), 0, 0);
    al->addWidget(edLatFrom, 0, 1);
    al->addWidget(edLatTo, 0, 2);
    al->addWidget(new QLabel(QStringLiteral("Longitude")), 1, 0);
    al->addWidget(edLonFrom, 1, 1);
    al->addWidget(edLonTo, 1, 2);
    // Gives each button an object name as well as its caption; only buttons that get a handler
    // elsewhere are connected.
    auto button = [](const char* text, const char* name) {
        auto* b = new QPushButton(QString::fromLatin1(text));
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    btnGet = button("Get", "btnGet");
    btnApply = button("Put", "btnApply");
    btnReadBounds = button("Read", "btnReadBounds");
    btnSaveBounds = button("Save", "btnSaveBounds");
    auto* ab = new QHBoxLayout;
    for (QPushButton* b : {btnGet, btnApply, btnReadBounds, btnSaveBounds})
        ab->addWidget(b);
    // The four buttons go on row 2 and span all three grid columns under the fields.
    al->addLayout(ab, 2, 0, 1, 3);
    // Get asks the session for its region and then shows the session's four values in the fields.
    connect(btnGet, &QPushButton::clicked, this, &TDatabaseDlg::RegionButtonClick);
    connect(btnApply, &QPushButton::clicked, this, &TDatabaseDlg::btnApplyClick);
    connect(btnReadBounds, &QPushButton::clicked, this, &TDatabaseDlg::ReadBoundsClick);
    connect(btnSaveBounds, &QPushButton::clicked, this, &TDatabaseDlg::SaveBoundsClick);
    dbl->addWidget(area);

    auto* period = new QGroupBox(QStringLiteral("Time period"));
    auto* pl = new QGridLayout(period);
    DateBeginCal = new DateField;
    DateBeginCal->setObjectName(QStringLiteral("DateBeginCal"));
    DateEndCal = new DateField;
    DateEndCal->setObjectName(QStringLiteral("DateEndCal"));
    for (QDateEdit* d : {DateBeginCal, DateEndCal})
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    lbTimePeriod = new QLabel;
    lbTimePeriod->setObjectName(QStringLiteral("lbTimePeriod"));
    QFont bold = lbTimePeriod->font();
    bold.setBold(true);
    lbTimePeriod->setFont(bold);
    auto* saveDates = button("Save as default", "btSaveDates");
    pl->addWidget(DateBeginCal, 0, 0);
    pl->addWidget(DateEndCal, 0, 1);
    pl->addWidget(lbTimePeriod, 1, 0);
    pl->addWidget(saveDates, 1, 1);
    // The session may move the other end of the period when one end changes, so the other calendar
    // is re-read from the session. Setting it to a date the session already holds makes its
    // handler store that same date again, so the exchange settles.
    connect(DateBeginCal, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        session_->setDateBegin(dateOf(d));
        DateEndCal->setDate(qdate(session_->DateEnd));
        lbTimePeriod->setText(q(session_->periodLabel()));
    });
    connect(DateEndCal, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        session_->setDateEnd(dateOf(d));
        DateBeginCal->setDate(qdate(session_->DateBegin));
        lbTimePeriod->setText(q(session_->periodLabel()));
    });
    connect(saveDates, &QPushButton::clicked, this,
            [this] { session_->saveDatesAsDefault(main_.messages()); });
    dbl->addWidget(period);

    chkIncludeCoastalStations = new QCheckBox(QStringLiteral("Include coastal stations"));
    chkIncludeCoastalStations->setObjectName(QStringLiteral("chkIncludeCoastalStations"));
    // The checkbox only shows the session's value here; RequestBtnClick copies it back into the
    // session when a request starts.
    chkIncludeCoastalStations->setChecked(session_->includeCoastalStations);
    dbl->addWidget(chkIncludeCoastalStations);
    auto* rb = new QHBoxLayout;
    btnAccounts = button("Accounts", "btnAccounts");
    btnRequest = button("Request", "btnRequest");
    btnCancel = button("Cancel", "btnCancel");
    // Cancel is hidden until setStoreCommandsEnabled(false) swaps it in for the request commands.
    btnCancel->setVisible(false);
    rb->addWidget(btnAccounts);
    rb->addWidget(btnRequest);
    rb->addWidget(btnCancel);
    dbl->addLayout(rb);
    lbProgress = new QLabel;
    lbProgress->setObjectName(QStringLiteral("lbProgress"));
    // The progress line grows while a request runs: it wraps within the pane instead of
    // widening it.
    lbProgress->setWordWrap(true);
    // The Ignored horizontal policy lets the label be narrower than its text, so the wrapping
    // takes effect.
    lbProgress->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    dbl->addWidget(lbProgress);
    dbl->addStretch();
    connect(btnAccounts, &QPushButton::clicked, this, &TDatabaseDlg::AccountsClick);
    connect(btnRequest, &QPushButton::clicked, this, &TDatabaseDlg::RequestBtnClick);
    connect(btnCancel, &QPushButton::clicked, this, &TDatabaseDlg::CancelRequestClick);
    topTabs->addTab(dbPage, QStringLiteral("Databases"));

    auto* localPage = new QWidget;
    auto* ll = new QHBoxLayout(localPage);
    btReadTables = button("Read", "btReadTables");
    btSaveTables = button("Save", "btSaveTables");
    ll->addWidget(btReadTables);
    ll->addWidget(btSaveTables);
    ll->addStretch();
    connect(btReadTables, &QPushButton::clicked, this, &TDatabaseDlg::btReadTablesClick);
    connect(btSaveTables, &QPushButton::clicked, this, &TDatabaseDlg::btSaveTablesClick);
    topTabs->addTab(localPage, QStringLiteral("Local tables"));
    right->addWidget(topTabs);

    auto* stationPanel = new QWidget;
    auto* sl = new QVBoxLayout(stationPanel);
    sl->setContentsMargins(0, 0, 0, 0);
    auto* nav = new QHBoxLayout;
    // Five buttons: indices 0 to 3 move through the list and index 4 deletes the current station.
    // The tooltip text also names each button, for example navFirst.
    const char* navText[5] = {"|<", "<", ">", ">|", "-"};
    const char* navTip[5] = {"First", "Prior", "Next", "Last", "Delete"};
    for (int k = 0; k < 5; ++k) {
        navigator[std::size_t(k)] = new QToolButton;
        navigator[std::size_t(k)]->setText(QString::fromLatin1(navText[k]));
        navigator[std::size_t(k)]->setToolTip(QString::fromLatin1(navTip[k]));
        navigator[std::size_t(k)]->setObjectName(QStringLiteral("nav") +
                                                 QString::fromLatin1(navTip[k]));
        nav->addWidget(navigator[std::size_t(k)]);
    }
    nav->addStretch();
    btTsDiagram = button("T-S diagram", "btTsDiagram");
    // The caption set just above is replaced by one with an en dash.
    btTsDiagram->setText(QString::fromUtf8("T\u2013S diagram"));
    btTsDiagram->setToolTip(QStringLiteral(
        "Salinity against temperature of the selected stations (Ctrl or Shift and a click "
        "select several), else of all stations on the map"));
    nav->addWidget(btTsDiagram);
    connect(btTsDiagram, &QPushButton::clicked, this, &TDatabaseDlg::TsDiagramClick);
    sl->addLayout(nav);
    GridStation = new QTableView;
    GridStation->setObjectName(QStringLiteral("GridStation"));
    stationModel_ = new StationListModel(this);
    GridStation->setModel(stationModel_);
    GridStation->setItemDelegate(new GridCellDelegate(GridStation));
    GridStation->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Extended selection lets Ctrl or Shift pick several stations, which TsDiagramClick reads from
    // the selection model.
    GridStation->setSelectionMode(QAbstractItemView::ExtendedSelection);
    GridStation->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows are four pixels taller than the font.
    GridStation->verticalHeader()->setDefaultSectionSize(GridStation->fontMetrics().height() + 4);
    GridStation->verticalHeader()->hide();
    GridStation->horizontalHeader()->setSectionsClickable(true);
    // A header click reopens the list ordered by that column's index; sorting is done by the
    // store, not by the view.
    connect(GridStation->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &TDatabaseDlg::sortByColumn);
    // Each change of the current row loads that station's samples and moves the map's selection
    // cross.
    connect(GridStation->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TDatabaseDlg::currentStationChanged);
    // A double click reloads the current station even when the row did not change.
    connect(GridStation, &QTableView::doubleClicked, this, &TDatabaseDlg::GetHydroChemData);
    // The model appends rows as it fetches them, so columns are widened for each new batch only.
    connect(stationModel_, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { widenStationColumns(first, last); });
    sl->addWidget(GridStation);
    // Navigation over a model that loads rows on demand. Next first asks for the following row,
    // then clamps. Last asks for every row before taking the final one. With no current row (row
    // -1), Prior gives max(-2, 0) = 0, and Next asks for row 0 and lands on min(0, n - 1) = 0.
    auto go = [this](int k) {
        StationListModel& m = *stationModel_;
        // Nothing to move to when the list is closed or empty.
        if (!m.isOpen() || m.rowCount() == 0) return;
        int row = GridStation->currentIndex().row();
        if (k == 0) row = 0;
        if (k == 1) row = std::max(row - 1, 0);
        if (k == 2) {
            m.fetchUpTo(row + 1);
            row = std::min(row + 1, m.rowCount() - 1);
        }
        if (k == 3) {
            m.fetchUpTo(std::numeric_limits<int>::max() - 1);
            row = m.rowCount() - 1;
        }
        GridStation->setCurrentIndex(m.index(row, 0));
    };
    // Only the first four buttons navigate; the fifth is wired to deletion just below.
    for (int k = 0; k < 4; ++k)
        connect(navigator[std::size_t(k)], &QToolButton::clicked, this, [go, k] { go(k); });
    connect(navigator[4], &QToolButton::clicked, this, &TDatabaseDlg::deleteCurrentStation);
    right->addWidget(stationPanel);

    bottomTabs = new QTabWidget;
    bottomTabs->setObjectName(QStringLiteral("bottomTabs"));
    logMemo = new QPlainTextEdit;
    logMemo->setObjectName(QStringLiteral("logMemo"));
    logMemo->setReadOnly(true);
    // No wrapping and a fixed-width font keep the columns of the log lines aligned.
    logMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    logMemo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    bottomTabs->addTab(logMemo, QStringLiteral("Log"));
    GridHydroChem = new QTableView;
    GridHydroChem->setObjectName(QStringLiteral("GridHydroChem"));
    hydroModel_ = new HydroChemModel(this);
    GridHydroChem->setModel(hydroModel_);
    GridHydroChem->setItemDelegate(new GridCellDelegate(GridHydroChem));
    GridHydroChem->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridHydroChem->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridHydroChem->verticalHeader()->hide();
    GridHydroChem->setStatusTip(
        QStringLiteral("Yellow - under method limitation, Green - Questionable, Red - Calculated"));
    const int digit = GridHydroChem->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    // Default columns are six digits wide: five for the value and one as padding. With a 7-pixel
    // digit that is 42 pixels.
    GridHydroChem->horizontalHeader()->setDefaultSectionSize(digit * 5 + digit);
    bottomTabs->addTab(GridHydroChem, QStringLiteral("Station"));
    right->addWidget(bottomTabs);
    return right;
}

void TDatabaseDlg::buildMapMenu() {
    mapMenu_ = new QMenu(this);
    mapMenu_->setObjectName(QStringLiteral("MapMenu"));
    mapMenu_->addAction(QStringLiteral("Zoom"), this, &TDatabaseDlg::ZoomClick);
    mapMenu_->addAction(QStringLiteral("Unzoom"), this, &TDatabaseDlg::UnzoomClick);
    distribution_ = mapMenu_->addMenu(QStringLiteral("Distribution of the stations"));
    distribution_->addAction(QStringLiteral("without data control"), this,
                             [this] { setDrawWork(DrawAllStations); });
    // This item draws only when a list is open, and it passes the chosen parameter's index itself
    // as the draw work.
    withDataControl_ =
        distribution_->addAction(QStringLiteral("with data control for "), this, [this] {
            if (stationModel_->isOpen()) setDrawWork(chosenFunction_);
        });
    // Picking a parameter here only records it and renames this submenu. The drawing happens when
    // the "with data control" item is chosen.
    functionMenu_ = distribution_->addMenu(q(std::string(ParamLong[0])));
    for (int p = 0; p < nParams; ++p)
        functionMenu_->addAction(q(std::string(ParamLong[std::size_t(p)])), this, [this, p] {
            chosenFunction_ = p;
            functionMenu_->setTitle(q(std::string(ParamLong[std::size_t(p)])));
        });
    const std::vector<std::string> layers = layerItemCaptions(main_.workspace().model);
    // layers.front() needs the model to yield at least one layer caption.
    layerMenu_ = distribution_->addMenu(q("in layer" + layers.front()));
    for (int t = 0; t < int(layers.size()); ++t)
        layerMenu_->addAction(q(layers[std::size_t(t)]), this, [this, t, layers] {
            mapView_.chosenLayer = t;
            layerMenu_->setTitle(q("in layer" + layers[std::size_t(t)]));
        });
    distribution_->addAction(QStringLiteral("density"), this, [this] { setDrawWork(DrawDensity); });
    interpolation_ = mapMenu_->addMenu(QStringLiteral("Interpolation"));
    fillCells_ = mapMenu_->addMenu(QStringLiteral("Fill cells"));
    for (int p = 0; p < nParams; ++p) {
        interpolation_->addAction(q(std::string(ParamLong[std::size_t(p)])), this,
                                  [this, p] { InterpolButtonClick(p); });
        fillCells_->addAction(q(std::string(ParamLong[std::size_t(p)])), this,
                              [this, p] { FillCellsItemClick(p); });
    }
    fileMenu_ = mapMenu_->addMenu(QStringLiteral("File"));
    fileMenu_->addAction(QStringLiteral("Save map "), this, &TDatabaseDlg::SaveMapClick);
    fileMenu_->addAction(QStringLiteral("Save map as a postscript"), this,
                         &TDatabaseDlg::SaveMapPostscriptClick);
    fileMenu_->addAction(QStringLiteral("Save gridded data as ARC/INFO ASCII GRID"));
    // Checked each time the menu opens. The four submenus need an open station list and no running
    // request, while Zoom and Unzoom stay available.
    connect(mapMenu_, &QMenu::aboutToShow, this, [this] {
        const bool open = stationModel_->isOpen() && !job_;
        for (QMenu* m : {distribution_, interpolation_, fillCells_, fileMenu_})
            m->menuAction()->setEnabled(open);
    });
}

// ---------------------------------------------------------------- map

TColor TDatabaseDlg::databaseColour(int server_id) const {
    // The station's database colour comes from the account list by server id; GetHydroChemData
    // uses it for the selection cross.
    return session_->accounts.colorOf(server_id);
}

void TDatabaseDlg::setMapHint(const std::string& hint) {
    mapHint = hint;
    mapBox_->setStatusTip(q(hint));
    // The hint becomes the map's status tip. It is written to status slot 0 at once only when the
    // pointer is already over the map.
    if (mapBox_->underMouse()) main_.view().setStatusText(0, hint);
}

void TDatabaseDlg::DrawMap() {
    BusyScope busy(main_.progress());
    const TMapPage& page = session_->MapPage;
    // The image is reallocated only when the page's pixel size changed. The max with 1 avoids
    // asking QImage for a zero-sized image when the page has no pixels yet.
    if (Map.size() != QSize(page.iPixelMax, page.jPixelMax))
        Map =
            QImage(std::max(page.iPixelMax, 1), std::max(page.jPixelMax, 1), QImage::Format_RGB32);
    StationMapCanvas canvas(Map, page);
    // The hint is blanked first, so a drawing that throws leaves no hint from the previous map.
    setMapHint(" ");
    try {
        setMapHint(mapView_.draw(canvas, main_.workspace(), *session_, stationModel_->isOpen()));
    } catch (const std::exception& e) {
        // A drawing error is reported, and the box is still repainted with whatever the image
        // holds.
        main_.messages().error(e.what());
    }
    mapBox_->update();
}

void TDatabaseDlg::setDrawWork(int w) {
    // Only the kind of drawing changes; the page and the selection stay.
    mapView_.iDrawWork = w;
    DrawMap();
}

void TDatabaseDlg::mapResized() {
    const QSize s = mapBox_->size();
    const TMapPage& p = session_->MapPage;
    // Nothing to do when the box already matches the page and an image exists. The first call,
    // with a null image, always goes on.
    if (s.width() == p.iPixelMax && s.height() == p.jPixelMax && !Map.isNull()) return;
    // Read before SetMapPageParam, which may change getPutEnabled. It records whether the fields
    // agreed with the map before the resize.
    const bool agreed = !session_->getPutEnabled;
    session_->SetMapPageParam(p.xB, p.xE, p.yB, p.yE, s.width(), s.height());
    if (agreed) session_->RegionButtonClick(); // the same area, fitted to the new size
    updateRequestButtons();
    DrawMap();
}

void TDatabaseDlg::mapMouseDown(QPoint pt) {
    const TMapPage& page = session_->MapPage;
    // The mode letter is compared in upper case. 'G' picks the station nearest the click, 'Z'
    // starts a zoom band, and any other mode ignores the press.
    const char mode = char(std::toupper(MouseButtonState));
    if (mode == 'G') {
        Workspace& ws = main_.workspace();
        // The pixel becomes a model coordinate through the page, then latitude and longitude
        // through the workspace's model and projection, before the nearest station is looked for.
        std::tie(RUVOLat, RUVOLon) =
            latLonOf(ws.model, ws.projection, page.xCoord(pt.x()), page.yCoord(pt.y()));
        SearchStation();
    } else if (mode == 'Z') {
        bandStart_ = pt;
        mapBox_->band = QRect(pt, pt);
        ChangingZoom = true;
    }
}

void TDatabaseDlg::mapMouseMove(QPoint pt) {
    const TMapPage& page = session_->MapPage;
    const double x = page.xCoord(pt.x()), y = page.yCoord(pt.y());
    Workspace& ws = main_.workspace();
    // The position is shown only inside the page's coordinate range widened by half a unit on each
    // side. Outside it the status slot is cleared.
    if (x > page.xB - 0.5 && x < page.xE + 0.5 && y > page.yB - 0.5 && y < page.yE + 0.5) {
        auto [lat, lon] = latLonOf(ws.model, ws.projection, x, y);
        main_.view().setStatusText(1, pointerPositionText(lat, lon));
    } else {
        main_.view().setStatusText(1, "");
    }
    if (ChangingZoom) {
        // The band's moving corner is kept at pixel 1 or more, so it never reaches the box's top
        // or left edge.
        mapBox_->band = QRect(bandStart_, QPoint(std::max(pt.x(), 1), std::max(pt.y(), 1)));
        mapBox_->update();
    }
}

void TDatabaseDlg::mapMouseUp(QPoint) {
    // A release only ends a band that mapMouseDown started in zoom mode.
    if (char(std::toupper(MouseButtonState)) != 'Z' || !ChangingZoom) return;
    ChangingZoom = false;
    const QRect r = mapBox_->band.normalized();
    mapBox_->band = QRect();
    const TMapPage& page = session_->MapPage;
    // zoomedPage turns the band's pixel corners into a new coordinate range, keeping the pixel
    // size. When it gives none, the page stays as it was, but the mode below is still reset.
    if (auto b = zoomedPage(page, r.left(), r.top(), r.right(), r.bottom())) {
        session_->SetMapPageParam(b->xB, b->xE, b->yB, b->yE, page.iPixelMax, page.jPixelMax);
        updateRequestButtons();
        DrawMap();
    }
    // Zoom mode ends after each band, so the next zoom needs the menu again.
    MouseButtonState = MouseButtonStateInit;
    mapBox_->unsetCursor();
    mapBox_->update();
}

void TDatabaseDlg::mapPopup(QPoint globalPos) {
    mapMenu_->popup(globalPos);
}

void TDatabaseDlg::ZoomClick() {
    // From now on, a left press on the map starts a band instead of picking a station.
    MouseButtonState = 'Z';
    mapBox_->setCursor(Qt::CrossCursor);
}

void TDatabaseDlg::UnzoomClick() {
    MouseButtonState = MouseButtonStateInit;
    ChangingZoom = false;
    mapBox_->band = QRect();
    mapBox_->unsetCursor();
    const Model& m = main_.workspace().model;
    const TMapPage& p = session_->MapPage;
    // Returns the page to the model's full index range, keeping the current pixel size.
    session_->SetMapPageParam(m.iBegin, m.iEnd, m.jBegin, m.jEnd, p.iPixelMax, p.jPixelMax);
    updateRequestButtons();
    DrawMap();
}

void TDatabaseDlg::SaveMapClick() {
    Workspace& ws = main_.workspace();
    // The filter lists caption and pattern pairs separated by bars; png is the default extension.
    auto path = main_.dialogs().saveFile(
        "Save map ",
        "All Image files|*.png;*.jpg;*.bmp|PNG Image file (*.png)|*.png|JPEG Image File "
        "(*.jpg)|*.jpg|Bitmaps (*.bmp)|*.bmp",
        ws.WorkDir, "png");
    if (!path) return;
    main_.reportingErrors([&] {
        BusyScope busy(main_.progress());
        // Saves the image as last drawn on screen, at its pixel size.
        writeImageFile(Map, *path);
    });
}

void TDatabaseDlg::SaveMapPostscriptClick() {
    Workspace& ws = main_.workspace();
    auto path = main_.dialogs().saveFile("Save as PostScript",
                                         "Encapsulated PostScript|*.eps|All files|*.*", ws.WorkDir,
                                         "eps", "*.eps", true);
    if (!path) return;
    main_.reportingErrors([&] {
        BusyScope busy(main_.progress());
        // The PostScript file is drawn again by the map view from the workspace and session, not
        // copied from the screen image.
        mapView_.savePostscript(*path, ws, *session_, stationModel_->isOpen());
    });
}

// ---------------------------------------------------------------- request area

void TDatabaseDlg::showRequestFields() {
    const StationSession& s = *session_;
    // The flag tells requestFieldText that the value is a latitude; the longitude fields pass
    // false.
    edLatFrom->setText(q(requestFieldText(s.LatBegin, true)));
    edLatTo->setText(q(requestFieldText(s.LatEnd, true)));
    edLonFrom->setText(q(requestFieldText(s.LonBegin, false)));
    edLonTo->setText(q(requestFieldText(s.LonEnd, false)));
}

void TDatabaseDlg::updateRequestButtons() {
    // Get and Put are enabled only while the session reports that the fields differ from the map
    // area.
    btnGet->setEnabled(session_->getPutEnabled);
    btnApply->setEnabled(session_->getPutEnabled);
}

void TDatabaseDlg::requestFieldEdited() {
    // Every user edit is reported to the session, which decides whether the fields still match the
    // map.
    session_->requestFieldsChanged();
    updateRequestButtons();
}

void TDatabaseDlg::RegionButtonClick() {
    session_->RegionButtonClick();
    showRequestFields();
    updateRequestButtons();
}

void TDatabaseDlg::btnApplyClick() {
    std::array<double, 4> v{};
    const auto fields = requestFields();
    for (std::size_t k = 0; k < 4; ++k) {
        // All four fields must parse before anything is sent. The first field that fails gets the
        // error and the focus, and the session is left unchanged.
        auto a = requestFieldAngle(fields[k]->text().toStdString());
        if (!a) {
            main_.messages().error("'" + fields[k]->text().toStdString() +
                                   "' is not a valid angle (degrees and minutes below 60)");
            fields[k]->setFocus();
            return;
        }
        v[k] = *a;
    }
    // The map is redrawn only when the session accepts the four values.
    if (session_->btnApplyClick(v[0], v[1], v[2], v[3], main_.messages())) {
        showRequestFields();
        updateRequestButtons();
        DrawMap();
    }
}

void TDatabaseDlg::ReadBoundsClick() {
    auto path =
        main_.dialogs().openFile("Read boundary coordinates", "Boundaries|*.bnd|All files|*.*",
                                 main_.workspace().WorkDir, "bnd");
    if (!path) return;
    main_.reportingErrors([&] {
        // The first four texts of the file are taken, and each must parse as an angle. A bad one
        // raises an error naming its line, counted from 1, and leaves the fields as they were.
        BoundaryTexts t = readBoundaryFile(*path, 4);
        // Longitude from and to, then latitude from and to.
        std::array<std::optional<double>, 4> a;
        for (std::size_t k = 0; k < 4; ++k) {
            a[k] = requestFieldAngle(t[k]);
            if (!a[k])
                throw std::runtime_error(*path + ": line " + std::to_string(k + 1) + ": '" + t[k] +
                                         "' is not an angle of degrees and minutes below 60");
        }
        edLonFrom->setText(q(requestFieldText(*a[0], false)));
        edLonTo->setText(q(requestFieldText(*a[1], false)));
        edLatFrom->setText(q(requestFieldText(*a[2], true)));
        edLatTo->setText(q(requestFieldText(*a[3], true)));
        // setText does not emit textEdited, so the change is reported to the session by hand, as
        // if the user had typed it.
        requestFieldEdited();
    });
}

void TDatabaseDlg::SaveBoundsClick() {
    auto path =
        main_.dialogs().saveFile("Save boundary coordinates", "Boundaries|*.bnd|All files|*.*",
                                 main_.workspace().WorkDir, "bnd");
    if (!path) return;
    auto text = [](QLineEdit* e) {
        // A field that does not parse is written as it stands.
        auto a = requestFieldAngle(e->text().toStdString());
        // The file holds signed degrees-and-minutes numbers, as every reader of it takes them.
        return a ? angleText(*a, false) : e->text().toStdString();
    };
    main_.reportingErrors([&] {
        writeBoundaryFile(
            *path, {text(edLonFrom), text(edLonTo), text(edLatFrom), text(edLatTo), "99", "-99"});
    });
}

bool TDatabaseDlg::eventFilter(QObject* o, QEvent* e) {
    // Leaving a request field whose minutes are 60 or more puts the focus back.
    if (e->type() == QEvent::FocusOut) {
        auto* edit = qobject_cast<QLineEdit*>(o);
        auto reason = static_cast<QFocusEvent*>(e)->reason();
        // A focus loss caused by a popup or by another window taking over is let through, so menus
        // and other windows stay usable.
        if (edit && reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason &&
            !requestFieldAngle(edit->text().toStdString()))
            QTimer::singleShot(0, edit, [edit] { edit->setFocus(); });
    }
    // The event is never consumed here; the edit still handles its own focus loss.
    return QMdiSubWindow::eventFilter(o, e);
}

// ---------------------------------------------------------------- request

void TDatabaseDlg::showLog() {
    QStringList lines;
    // The whole log is rebuilt from the session's lines on each call.
    for (const std::string& l : session_->log)
        lines << q(l);
    logMemo->setPlainText(lines.join(QLatin1Char('\n')));
}

void TDatabaseDlg::setStoreCommandsEnabled(bool on) {
    // These commands stay disabled while a request runs; Cancel is visible exactly when they are
    // disabled.
    for (QPushButton* b : {btnRequest, btnAccounts, btReadTables, btSaveTables})
        b->setEnabled(on);
    navigator[4]->setEnabled(on);
    btnCancel->setVisible(!on);
}

void TDatabaseDlg::RequestBtnClick() {
    // Only one request at a time: a second click while a job exists does nothing.
    if (job_) return;
    StationSession& s = *session_;
    Messages& msg = main_.messages();
    if (s.getPutEnabled) {
        msg.error("Coordinates in the request panel don't match the map area!");
        return;
    }
    s.includeCoastalStations = chkIncludeCoastalStations->isChecked();
    // Latitudes and longitudes must strictly increase, while the dates may be equal. For example,
    // a latitude range from 40 to 40 is refused.
    if (!(s.LatBegin < s.LatEnd && s.LonBegin < s.LonEnd && s.DateBegin <= s.DateEnd)) {
        msg.error("Wrong values");
        return;
    }
    // The map is cleared before the request starts, so stations from the old store are not shown
    // during it.
    mapView_.iDrawWork = DrawNothing;
    DrawMap();
    try {
        // Building the job can throw. In that case the buttons and the map stay as they are, apart
        // from the clearing above.
        job_ = std::make_unique<RequestJob>(s);
    } catch (const std::exception& e) {
        msg.error(e.what());
        return;
    }
    setStoreCommandsEnabled(false);
    lbProgress->setText(QStringLiteral("Requesting..."));
    workerDone_ = false;
    RequestJob* job = job_.get();
    // The thread gets a raw pointer to the job. job_ keeps ownership until requestFinished or
    // closeEvent has joined the thread.
    worker_ = std::thread([this, job] {
        job->run();
        workerDone_ = true;
    });
    poll_.start(100);
}

void TDatabaseDlg::pollRequest() {
    if (!job_) return;
    lbProgress->setText(
        q(requestProgressText(job_->bytesReceived(), job_->rowsLoaded(), job_->stationsLeft())));
    // The request is finished here, on the GUI thread, once the worker has flagged that run
    // returned.
    if (workerDone_) requestFinished();
}

void TDatabaseDlg::waitForRequest() {
    while (job_) {
        // Keeps the interface responsive while waiting. The timer may finish the request during
        // processEvents, so job_ is checked again before finishing.
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        if (job_ && workerDone_) requestFinished();
    }
}

void TDatabaseDlg::CancelRequestClick() {
    // This only asks the job to stop. The worker still ends through the usual poll and
    // requestFinished.
    if (job_) job_->cancel();
    lbProgress->setText(QStringLiteral("Cancelling..."));
}

void TDatabaseDlg::requestFinished() {
    if (!job_) return; // already taken by the timer or by waitForRequest
    // Order matters here. The timer stops, the thread is joined so the job is no longer used from
    // it, and job_ is emptied, so a second call from the timer or waitForRequest returns at the
    // top.
    poll_.stop();
    if (worker_.joinable()) worker_.join();
    std::unique_ptr<RequestJob> job = std::move(job_);
    // The old store may be replaced: nothing may read it any more.
    stationModel_->close();
    hydroModel_->setRows({});
    // finish runs only after both models let go of the store.
    const bool ok = job->finish(*session_);
    showLog();
    setStoreCommandsEnabled(true);
    if (ok)
        showStationCount();
    else
        lbProgress->setText(job->cancelled() ? QStringLiteral("Request cancelled")
                                             : QStringLiteral("Request failed"));
    // When the window is closing, only the log and the buttons are updated: no message, selection
    // change or redraw follows.
    if (closing_) return;
    if (!ok && !job->cancelled()) main_.messages().error(job->error());
    mapView_.clearSelection();
    // True skips refreshStationList and only counts and opens the list.
    afterStoreChanged(true);
    if (!ok && job->cancelled())
        main_.messages().information("The request was cancelled; the stations are as they were.");
}

void TDatabaseDlg::showStoredStations() {
    // The page is first fitted to the box. Then any stations already in the store are shown
    // without rebuilding their list.
    mapResized();
    if (stationListCount(session_->store()) > 0) afterStoreChanged(false);
}

void TDatabaseDlg::afterStoreChanged(bool listKept) {
    // Both the current mode and the mode that zoom returns to become 'G', so clicks on the map
    // pick stations.
    MouseButtonState = MouseButtonStateInit = 'G';
    long long n = 0;
    try {
        if (!listKept) refreshStationList(session_->store());
        n = stationListCount(session_->store());
    } catch (const std::exception& e) {
        main_.messages().error(e.what());
    }
    // When counting fails, n stays 0: the list is closed and the map left empty.
    if (n > 0) {
        openStationList(-1);
        mapView_.iDrawWork = DrawAllStations;
    } else {
        stationModel_->close();
        mapView_.iDrawWork = DrawNothing;
    }
    DrawMap();
}

void TDatabaseDlg::AccountsClick() {
    TAccountsDlg d(session_->accounts, main_.workspace(), main_.messages(), this);
    // The account dialog gets the main window's file dialogs before it opens.
    d.fileDialogs = &main_.dialogs();
    d.exec();
}

// ---------------------------------------------------------------- local tables

void TDatabaseDlg::btReadTablesClick() {
    auto path = main_.dialogs().openFile(
        "Read local tables", "Local tables|*.sqlite|CSV files|*.csv|ODV spreadsheets|*.txt",
        main_.workspace().WorkDir);
    if (!path) return;
    // The map and both models drop the old store before the file is read into it.
    mapView_.iDrawWork = DrawNothing;
    DrawMap();
    stationModel_->close();
    hydroModel_->setRows({});
    StationSession& s = *session_;
    const TMapPage& p = s.MapPage;
    // The request area is set from the current page, with each bound rounded to an int.
    s.requestArea = {roundInt(p.xB), roundInt(p.xE), roundInt(p.yB), roundInt(p.yE)};
    main_.reportingErrors([&] {
        BusyScope busy(main_.progress());
        readLocalTable(s.store(), *path, s.log);
    });
    // Runs even when the read failed, so the log, the list and the count show the store as it is
    // now.
    showLog();
    mapView_.clearSelection();
    afterStoreChanged(false);
    showStationCount();
}

void TDatabaseDlg::btSaveTablesClick() {
    auto path = main_.dialogs().saveFile(
        "Save tables", "Local tables|*.sqlite|CSV files|*.csv|ODV spreadsheets|*.txt",
        main_.workspace().WorkDir, "fdb");
    if (path)
        main_.reportingErrors([&] {
            BusyScope busy(main_.progress());
            saveLocalTable(session_->store(), *path);
        });
    // The mode returns to picking whether or not a file was written.
    MouseButtonState = MouseButtonStateInit = 'G';
    if (stationModel_->isOpen()) {
        mapView_.iDrawWork = DrawAllStations;
        DrawMap();
    }
}

// ---------------------------------------------------------------- browser

void TDatabaseDlg::openStationList(int orderBy) {
    // Repaints are held back while the model reopens and the columns are sized.
    GridStation->setUpdatesEnabled(false);
    try {
        stationModel_->open(session_->store(), orderBy);
    } catch (const std::exception& e) {
        main_.messages().error(e.what());
    }
    // Runs even after an error, on whatever rows the model holds.
    StationTableArrangeHeader();
    GridStation->setUpdatesEnabled(true);
    // Selecting the first row emits currentRowChanged, which loads that station's samples.
    if (stationModel_->rowCount() > 0) GridStation->setCurrentIndex(stationModel_->index(0, 0));
}

void TDatabaseDlg::StationTableArrangeHeader() {
    const int digit = GridStation->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    for (int c = 0; c < int(StationColumns.size()); ++c) {
        const int w = StationColumns[std::size_t(c)].width;
        // A width given in characters becomes that many digits plus one for padding. For 10
        // characters with a 7-pixel digit, that is 77 pixels. Columns with a width of 0 or less
        // keep Qt's width.
        if (w > 0) GridStation->setColumnWidth(c, w * digit + digit);
    }
    widenStationColumns(0, stationModel_->rowCount() - 1);
}

void TDatabaseDlg::widenStationColumns(int first, int last) {
    // The widths in characters suit the usual texts; longer ids (13 characters in the
    // bundled stations) and dates in a wider font would be cut, so a column grows to its
    // widest text. A jump to the end of a large list reads many rows at once: a screenful
    // of them is measured, which keeps the jump quick.
    last = std::min(last, first + 255);
    const QFontMetrics fm = GridStation->fontMetrics();
    const int digit = fm.horizontalAdvance(QLatin1Char('0'));
    for (int c = 0; c < int(StationColumns.size()); ++c) {
        if (StationColumns[std::size_t(c)].width <= 0) continue;
        int widest = 0;
        for (int r = first; r <= last; ++r)
            widest = std::max(widest,
                              fm.horizontalAdvance(stationModel_->index(r, c).data().toString()));
        // Columns only grow, so a later batch of shorter texts never narrows them.
        if (widest + digit > GridStation->columnWidth(c))
            GridStation->setColumnWidth(c, widest + digit);
    }
}

void TDatabaseDlg::sortByColumn(int column) {
    // The column index is passed to the store as the order.
    if (!stationModel_->isOpen()) return;
    // Reopening selects row 0, which reloads the sample table; its repaints are held back until
    // the list is in place.
    GridHydroChem->setUpdatesEnabled(false);
    openStationList(column);
    GridHydroChem->setUpdatesEnabled(true);
}

void TDatabaseDlg::currentStationChanged() {
    GetHydroChemData();
}

void TDatabaseDlg::GetHydroChemData() {
    if (!stationModel_->isOpen()) return;
    // A null station, from no current row or a row not loaded, leaves the sample table as it is.
    const StationRow* r = stationModel_->station(GridStation->currentIndex().row());
    if (!r) return;
    BusyScope busy(main_.progress());
    try {
        hydroModel_->setRows(quorlen::GetHydroChemData(session_->store(), r->server_id, r->id));
    } catch (const std::exception& e) {
        main_.messages().error(e.what());
        return;
    }
    // Index 1 is the Station tab, added after the Log tab.
    if (bottomTabs->currentIndex() != 1) bottomTabs->setCurrentIndex(1);
    StationMapCanvas canvas(Map, session_->MapPage);
    // The map view receives the cross colour as it was before this station. Only after that does
    // ColorCross take this station's database colour, for the next call.
    mapView_.select(canvas, main_.workspace(), r->Latitude, r->Longitude, Colour(ColorCross));
    ColorCross = databaseColour(r->server_id);
    mapBox_->update();
}

void TDatabaseDlg::SearchStation() {
    // Searches only when both the clicked latitude and longitude are above zero.
    if (!stationModel_->isOpen() || !(RUVOLat > 0 && RUVOLon > 0)) return;
    BusyScope busy(main_.progress());
    try {
        auto k = nearestStationIndex(session_->store(), stationModel_->orderBy(), RUVOLat, RUVOLon);
        // The nearest station's index is in the list's current order. Its row must be fetched
        // before the view can select and scroll to it.
        if (k && stationModel_->fetchUpTo(*k)) {
            QModelIndex idx = stationModel_->index(int(*k), 0);
            GridStation->setCurrentIndex(idx);
            GridStation->scrollTo(idx);
        }
    } catch (const std::exception& e) {
        main_.messages().error(e.what());
    }
}

void TDatabaseDlg::deleteCurrentStation() {
    if (job_ || !stationModel_->isOpen()) return;
    // The row is copied before close, because the model may drop the data the pointer refers to.
    const StationRow* r = stationModel_->station(GridStation->currentIndex().row());
    if (!r) return;
    const int row = GridStation->currentIndex().row();
    const int orderBy = stationModel_->orderBy();
    try {
        const StationRow victim = *r;
        stationModel_->close();
        deleteStation(session_->store(), victim.server_id, victim.id);
    } catch (const std::exception& e) {
        main_.messages().error(e.what());
    }
    mapView_.clearSelection();
    hydroModel_->setRows({});
    if (stationListCount(session_->store()) > 0) {
        openStationList(orderBy);
        // After reopening in the same order, the same row number is selected, which now holds the
        // next station. When that row no longer exists, the last row is selected instead. For
        // example, deleting row 5 of 6 selects row 4.
        if (stationModel_->fetchUpTo(row))
            GridStation->setCurrentIndex(stationModel_->index(row, 0));
        else if (stationModel_->rowCount() > 0)
            GridStation->setCurrentIndex(stationModel_->index(stationModel_->rowCount() - 1, 0));
        mapView_.iDrawWork = DrawAllStations;
    } else {
        mapView_.iDrawWork = DrawNothing;
    }
    showStationCount();
    DrawMap();
}

void TDatabaseDlg::showStationCount() {
    try {
        lbProgress->setText(QStringLiteral("%1 stations").arg(stationListCount(session_->store())));
    } catch (const std::exception&) {
        // Only the label is cleared here; the error itself has been reported elsewhere.
        lbProgress->clear(); // the store's own error has been shown
    }
}

// ---------------------------------------------------------------- interpolation

void TDatabaseDlg::redrawChildren() {
    // Only the names of the filled slot change, so the menus are updated and each child that has
    // drawn something redraws its last drawing.
    main_.fieldNamesChanged(); // the filled slot is named; field and layer stay
    main_.UpdateMenuItems();
    if (auto* w = qobject_cast<MainWindow*>(window()))
        for (TMDIChild* c : w->children())
            if (!c->drawing() && !c->view().DrawWorkList.works.empty()) c->view().redrawLast();
}

void TDatabaseDlg::InterpolButtonClick(int position) {
    // Refused while a request runs, or when the gridded-data dialog returns false.
    if (job_ || !showGriddedDataDialog()) return;
    // Lets pending events run, so the closed dialog's area repaints before the long computation
    // starts.
    QApplication::processEvents();
    main_.reportingErrors([&] {
        // The namespace qualifier calls the free function of the same name, not this member.
        quorlen::InterpolButtonClick(main_.workspace(), *session_, grd_, position, main_.messages(),
                                     main_.progress());
    });
    redrawChildren();
}

void TDatabaseDlg::FillCellsItemClick(int position) {
    if (job_ || !showGriddedDataDialog()) return;
    QApplication::processEvents();
    main_.reportingErrors([&] {
        // As with interpolation, the qualified name reaches the free function rather than this
        // member.
        quorlen::FillCellsItemClick(main_.workspace(), *session_, grd_, position, main_.progress());
    });
    redrawChildren();
}

// ---------------------------------------------------------------- opening and closing

TDatabaseDlg* openDatabaseWindow(MainWindow& main) {
    // There is at most one station window: an existing one is brought forward and maximized
    // instead of a second being built.
    for (QMdiSubWindow* w : main.mdiArea()->subWindowList())
        if (auto* d = qobject_cast<TDatabaseDlg*>(w)) {
            main.mdiArea()->setActiveSubWindow(d);
            d->showMaximized();
            return d;
        }
    TDatabaseDlg* d = nullptr;
    main.logic().reportingErrors([&] { d = new TDatabaseDlg(main.logic()); });
    // When construction threw, d is still null, and the station session is closed again.
    if (!d) {
        main.logic().closeStationSession();
        main.logic().UpdateMenuItems();
        return nullptr;
    }
    main.mdiArea()->addSubWindow(d);
    d->showMaximized();
    main.mdiArea()->setActiveSubWindow(d);
    main.logic().UpdateMenuItems();
    // Runs after showMaximized, so mapResized sees the box at its final size.
    d->showStoredStations();
    return d;
}

// ---------------------------------------------------------------- closing

void TDatabaseDlg::closeEvent(QCloseEvent* e) {
    // Set first, so a requestFinished still running from waitForRequest skips its messages and
    // redraw.
    closing_ = true;
    if (job_) {
        job_->cancel();
        // The thread holds a raw pointer to the job, so it is joined before the job is destroyed.
        if (worker_.joinable()) worker_.join();
        poll_.stop();
        job_.reset();
    }
    // The list lets go of the store before the session that owns it is closed.
    stationModel_->close();
    main_.closeStationSession();
    main_.UpdateMenuItems();
    QMdiSubWindow::closeEvent(e);
}

} // namespace quorlen

namespace quorlen {

void TDatabaseDlg::TsDiagramClick() {
    std::vector<StationKey> chosen;
    for (const QModelIndex& i : GridStation->selectionModel()->selectedRows())
        if (const StationRow* r = stationModel_->station(i.row()))
            chosen.push_back({r->server_id, r->id});
    std::vector<TsSample> samples;
    QString title;
    const bool ok = main_.reportingErrors([&] {
        BusyScope busy(main_.progress());
        // Two or more selected rows give those stations. With one or none selected, every station
        // inside the map page is used. So a single selected row still gives the whole map.
        if (chosen.size() > 1) {
            samples = tsSamples(session_->store(), chosen);
            title = QStringLiteral("T\u2013S diagram: %1 stations").arg(chosen.size());
        } else {
            samples = tsSamples(session_->store(), pageBox(session_->MapPage));
            title = QStringLiteral("T\u2013S diagram: the stations of the map");
        }
    });
    // When reportingErrors reports a failure, no window opens.
    if (!ok) return;
    if (samples.empty()) {
        main_.messages().warning("No sample of these stations has both temperature and salinity");
        return;
    }
    // The diagram window is parented to this window, so Qt deletes it along with this window.
    auto* w = new TTsDiagramWnd(main_, tsPointsOf(samples), title, this);
    w->show();
}

} // namespace quorlen
