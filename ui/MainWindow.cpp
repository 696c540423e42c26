// Main window: menu bar, status bar panels, child windows.
#include "ui/MainWindow.h"

#include "app/AppInfo.h"
#include "ui/AboutBox.h"
#include "ui/TCSDlg.h"
#include "ui/TDeriveDlg.h"
#include "ui/TImportGriddedDlg.h"
#include "ui/TMDIChild.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QInputDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QWindow>
#include <algorithm>

namespace quorlen {

MainWindow::MainWindow(Workspace& ws, Messages& msg, FileDialogs& dialogs, Progress& progress,
                       QWidget* parent)
    : QMainWindow(parent) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QString::fromLatin1(ApplicationTitle));
    mdi_ = new QMdiArea(this);
    setCentralWidget(mdi_);

    // Panel 0 (the hint) takes the bar's width less the two fixed panels.
    const int widths[3] = {300, 300, 100};
    for (int k = 0; k < 3; ++k) {
        panels_[k] = new QLabel(this);
        panels_[k]->setObjectName(QStringLiteral("panel%1").arg(k));
        panels_[k]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panels_[k]->setMinimumWidth(k == 0 ? 0 : widths[k]);
        if (k > 0) panels_[k]->setFixedWidth(widths[k]);
        panels_[k]->setAlignment(Qt::AlignVCenter | (k == 1 ? Qt::AlignHCenter : Qt::AlignLeft));
        statusBar()->addWidget(panels_[k], k == 0 ? 1 : 0);
    }
    statusBar()->setSizeGripEnabled(false);

    logic_ = std::make_unique<MainFormLogic>(ws, msg, dialogs, progress, *this);
    buildMenus();
    // The readout describes the point under the pointer in one window: once another window
    // takes over it describes nothing.
    connect(mdi_, &QMdiArea::subWindowActivated, this, &MainWindow::clearReadout);
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &MainWindow::clearReadout);
    resize(1100, 760);
}

MainWindow::~MainWindow() {
    // Windows that read the logic's station session go before the logic does.
    closeAllChildren();
}

void MainWindow::buildMenus() {
    auto* bar = menuBar();
    auto& L = *logic_;

    fileMenu_ = bar->addMenu(QStringLiteral("&File"));
    openAct_ = fileMenu_->addAction(QStringLiteral("&Open"), [&L] { L.FileOpen(); });
    saveAct_ = fileMenu_->addAction(QStringLiteral("&Save"), [&L] { L.FileSave(); });
    orvaneAct_ = fileMenu_->addAction(QStringLiteral("Save for Orvane model"),
                                      [&L] { L.SaveForOrvaneModel(); });
    netCdfAct_ =
        fileMenu_->addAction(QStringLiteral("Save as &netCDF…"), [&L] { L.SaveAsNetCdf(); });
    workDirAct_ = fileMenu_->addAction(QStringLiteral("Set working &directory"),
                                       [&L] { L.SetWorkingDirectory(); });
    batchAct_ = fileMenu_->addAction(QStringLiteral("&Batch drawing"), [this] {
        if (batchDrawing_) batchDrawing_();
    });
    supersedeAct_ = fileMenu_->addAction(QStringLiteral("Supersede &field"), [this] {
        if (supersede_) supersede_();
    });
    // Beside the other field arithmetic; the Fields menu lists only the fields themselves.
    deriveAct_ = fileMenu_->addAction(QStringLiteral("De&rive field\u2026"),
                                      [this] { DeriveFieldClick(*logic_, this); });
    deriveAct_->setObjectName(QStringLiteral("DeriveItem"));
    importGriddedAct_ = fileMenu_->addAction(QStringLiteral("&Import gridded field…"),
                                             [this] { ImportGriddedFieldClick(*logic_, this); });
    changeAreaAct_ = fileMenu_->addAction(QStringLiteral("Change &area"), [&L] { L.ChangeArea(); });
    defaultAreaAct_ = fileMenu_->addAction(QStringLiteral("Set current area as default"),
                                           [&L] { L.SetCurrentAreaAsDefault(); });
    exitAct_ = fileMenu_->addAction(QStringLiteral("E&xit"), this, &QWidget::close);
    connect(fileMenu_, &QMenu::aboutToShow, this, &MainWindow::fileMenuAboutToShow);

    layersMenu_ = bar->addMenu(QStringLiteral("&Layers"));
    fieldsMenu_ = bar->addMenu(QStringLiteral("F&ields"));
    optionsAct_ = bar->addAction(QStringLiteral("&Options"), [this] {
        if (options_) options_();
    });

    windowMenu_ = bar->addMenu(QStringLiteral("&Window"));
    windowMenu_->addAction(QStringLiteral("C&reate"), [&L] { L.newChildWindow(" "); });
    windowMenu_->addAction(QStringLiteral("&Cascade"), this, &MainWindow::cascade);
    windowMenu_->addAction(QStringLiteral("&Tile"), this, &MainWindow::tileVertically);
    windowMenu_->addAction(QStringLiteral("&Arrange Icons"), this, &MainWindow::arrangeIcons);
    connect(windowMenu_, &QMenu::aboutToShow, this, &MainWindow::windowMenuAboutToShow);

    databasesAct_ = bar->addAction(QStringLiteral("&Databases"), [this] {
        if (databases_) databases_();
    });
    helpMenu_ = bar->addMenu(QStringLiteral("&Help"));
    helpMenu_->addAction(QStringLiteral("A&bout"), [this] {
        AboutBox box(this);
        box.exec();
    });
    stopAct_ = bar->addAction(QStringLiteral("&Stop"), this, &MainWindow::stop);

    menuItemsChanged();
    menuStateChanged();
}

void MainWindow::menuItemsChanged() {
    auto fill = [this](QMenu* menu, const std::vector<MenuItem>& items, bool fields) {
        // Rebuilt after loads only, never from inside a click on one of these items.
        for (auto* g : menu->findChildren<QActionGroup*>(Qt::FindDirectChildrenOnly))
            delete g;
        menu->clear();
        auto* group = new QActionGroup(menu);
        group->setExclusive(true);
        for (const auto& it : items) {
            QAction* a = menu->addAction(QString::fromStdString(it.caption));
            a->setObjectName(QString::fromStdString(it.name));
            a->setData(it.tag);
            a->setCheckable(true);
            a->setChecked(it.checked);
            a->setVisible(it.visible);
            a->setStatusTip(QString::fromStdString(it.hint));
            group->addAction(a);
            const int tag = it.tag;
            connect(a, &QAction::triggered, this, [this, tag, fields] {
                if (fields)
                    logic_->FieldItemClick(tag);
                else
                    logic_->LayerItemClick(tag);
            });
        }
    };
    fill(layersMenu_, logic_->layerItems(), false);
    fill(fieldsMenu_, logic_->fieldItems(), true);
}

void MainWindow::menuStateChanged() {
    const MenuState& s = logic_->menuState();
    fileMenu_->menuAction()->setEnabled(s.file);
    layersMenu_->menuAction()->setEnabled(s.layers);
    fieldsMenu_->menuAction()->setEnabled(s.fields);
    optionsAct_->setEnabled(s.options && bool(options_));
    windowMenu_->menuAction()->setEnabled(s.window);
    databasesAct_->setEnabled(s.databases && bool(databases_));
    helpMenu_->menuAction()->setEnabled(s.help);
    stopAct_->setEnabled(s.stopEnabled);
    stopAct_->setVisible(s.stopVisible);
    saveAct_->setEnabled(s.save);
    netCdfAct_->setEnabled(s.saveNetCdf);
    auto sync = [](QMenu* menu, const std::vector<MenuItem>& items) {
        for (QAction* a : menu->actions()) {
            const MenuItem* it = itemWithTag(items, a->data().toInt());
            if (it) a->setChecked(it->checked);
        }
    };
    sync(layersMenu_, logic_->layerItems());
    sync(fieldsMenu_, logic_->fieldItems());
}

void MainWindow::fileMenuAboutToShow() {
    FileMenuState s = logic_->fileMenuOpening();
    saveAct_->setEnabled(s.save);
    netCdfAct_->setEnabled(s.saveNetCdf);
    batchAct_->setEnabled(s.batchDrawing && bool(batchDrawing_));
    supersedeAct_->setEnabled(s.supersede && bool(supersede_));
    deriveAct_->setEnabled(s.importGridded); // a missing source is named when asked
    importGriddedAct_->setEnabled(s.importGridded);
}

void MainWindow::windowMenuAboutToShow() {
    // The cross-section window lives outside the area of child windows: while it is open the
    // Window menu offers it too, so that it can be found behind the main window.
    for (QAction* a : sectionItems_) {
        windowMenu_->removeAction(a);
        delete a;
    }
    sectionItems_.clear();
    TCSDlg* d = TCSDlg::find(this);
    if (!d || d->isHidden()) return;
    sectionItems_ << windowMenu_->addSeparator();
    QAction* show =
        windowMenu_->addAction(QStringLiteral("Cross section (%1)").arg(d->windowTitle()), d, [d] {
            d->showNormal();
            d->raise();
            d->activateWindow();
        });
    show->setObjectName(QStringLiteral("SectionWindowItem"));
    sectionItems_ << show;
}

void MainWindow::setBatchDrawingAction(std::function<void()> a) {
    batchDrawing_ = std::move(a);
}
void MainWindow::setSupersedeAction(std::function<void()> a) {
    supersede_ = std::move(a);
}

void MainWindow::setOptionsAction(std::function<void()> a) {
    options_ = std::move(a);
    menuStateChanged();
}

void MainWindow::setDatabasesAction(std::function<void()> a) {
    databases_ = std::move(a);
    menuStateChanged();
}

TMDIChild* MainWindow::activeChild() const {
    // The current window, not the active one: a minimized or unseen main window (scripts)
    // has no active child, yet its last created child is the one to use.
    return qobject_cast<TMDIChild*>(mdi_->currentSubWindow());
}

QList<TMDIChild*> MainWindow::children() const {
    QList<TMDIChild*> list;
    for (QMdiSubWindow* w : mdi_->subWindowList())
        if (auto* c = qobject_cast<TMDIChild*>(w); c && !c->isHidden()) list << c;
    return list;
}

void MainWindow::closeAllChildren() {
    QList<TMDIChild*> list = children();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        (*it)->close();
        delete *it; // gone now: the load that follows must not find it
    }
    // The station window goes too: it belongs to the region being replaced; and so does the
    // cross-section window, whose vertices and picture belong to the grid being replaced.
    for (QMdiSubWindow* w : mdi_->subWindowList())
        if (!qobject_cast<TMDIChild*>(w)) {
            w->close();
            delete w;
        }
    if (TCSDlg* d = TCSDlg::find(this)) {
        d->close();
        delete d;
    }
}

int MainWindow::childCount() const {
    return int(children().size());
}

void MainWindow::createChild(const std::string& caption) {
    TMDIChild* c = childFactory_ ? childFactory_() : new TMDIChild(*logic_);
    mdi_->addSubWindow(c);
    c->setWindowTitle(QString::fromStdString(caption));
    c->show();
    mdi_->setActiveSubWindow(c);
}

void MainWindow::drawDefaultInActiveChild() {
    if (TMDIChild* c = activeChild()) c->Default1Click();
}

FieldView* MainWindow::activeDrawing() {
    TMDIChild* c = activeChild();
    return c ? &c->view() : nullptr;
}

bool MainWindow::saveSectionWindow(const std::string& file) {
    const SectionSettings& s = logic_->workspace().section;
    TCSDlg* d = TCSDlg::showFor(*logic_, this);
    if (s.CSWindowHeight > 0 && s.CSWindowWidth > 0) d->resize(s.CSWindowWidth, s.CSWindowHeight);
    saveSection(d->view(), d->width(), d->height(), file);
    d->update();
    return true;
}

void MainWindow::redrawPictures() {
    for (TMDIChild* c : children())
        if (!c->view().BlankPage && !c->view().DrawWorkList.works.empty()) c->redrawLast();
}

void MainWindow::sizeActiveDrawing(int width, int height) {
    if (TMDIChild* c = activeChild()) c->setPaintBoxSize(width, height);
}

void MainWindow::setCaption(const std::string& caption) {
    setWindowTitle(QString::fromStdString(caption));
}

std::optional<std::size_t> MainWindow::chooseTimeStep(const std::vector<std::string>& labels) {
    QStringList items;
    for (const std::string& l : labels)
        items << QString::fromStdString(l);
    bool ok = false;
    const QString chosen =
        QInputDialog::getItem(this, "Read field", "Time step:", items, 0, false, &ok);
    if (!ok) return std::nullopt;
    return std::size_t(std::max<qsizetype>(0, items.indexOf(chosen)));
}

void MainWindow::setStatusText(int panel, const std::string& text) {
    if (panel >= 0 && panel < 3) panels_[panel]->setText(QString::fromStdString(text));
}

void MainWindow::clearReadout() {
    panels_[1]->clear();
    panels_[2]->clear();
}

void MainWindow::minimize() {
    setWindowState(windowState() | Qt::WindowMinimized);
}

void MainWindow::stop() {
    if (TMDIChild* c = activeChild()) c->Stop();
}

namespace {

// The child windows the Window menu arranges: the drawing windows and the station window
// alike, either the minimized ones or the others.
QList<QMdiSubWindow*> shownWindows(const QMdiArea& mdi, bool minimized) {
    QList<QMdiSubWindow*> list;
    for (QMdiSubWindow* w : mdi.subWindowList())
        if (!w->isHidden() && w->isMinimized() == minimized) list << w;
    return list;
}

} // namespace

void MainWindow::cascade() {
    // The area sizes cascaded windows by their size hints, and a paint box has none: each
    // window keeps the size it had instead, or a usable one; a maximised one gets two thirds
    // of the area.
    const QSize usable(320, 240);
    const QSize fromMaximized = (mdi_->viewport()->size() * 2 / 3).expandedTo(usable);
    QList<QPair<QMdiSubWindow*, QSize>> sizes;
    for (QMdiSubWindow* c : shownWindows(*mdi_, false))
        sizes.append({c, c->isMaximized() ? fromMaximized : c->size()});
    mdi_->cascadeSubWindows();
    for (auto& [c, s] : sizes)
        c->resize(s.expandedTo(usable));
}

void MainWindow::tileVertically() {
    const QList<QMdiSubWindow*> list = shownWindows(*mdi_, false);
    if (list.isEmpty()) return;
    const QRect area = mdi_->viewport()->rect();
    const int n = int(list.size());
    for (int k = 0; k < n; ++k) {
        list[k]->showNormal();
        int x0 = area.width() * k / n, x1 = area.width() * (k + 1) / n;
        list[k]->setGeometry(x0, 0, x1 - x0, area.height());
    }
}

void MainWindow::arrangeIcons() {
    const QRect area = mdi_->viewport()->rect();
    int x = 0, y = area.height();
    for (QMdiSubWindow* c : shownWindows(*mdi_, true)) {
        QSize s = c->size();
        if (x > 0 && x + s.width() > area.width()) {
            x = 0;
            y -= s.height();
        }
        c->move(x, y - s.height());
        x += s.width();
    }
}

bool MainWindow::event(QEvent* e) {
    if (e->type() == QEvent::StatusTip) {
        // A hint goes to panel 0 and clears the panels the child windows write.
        QString tip = static_cast<QStatusTipEvent*>(e)->tip();
        panels_[0]->setText(tip);
        if (!tip.isEmpty()) {
            panels_[1]->clear();
            panels_[2]->clear();
        }
        return true;
    }
    return QMainWindow::event(e);
}

void MainWindow::closeEvent(QCloseEvent* e) {
    // A drawing still runs below this event: stop it first; closing again then works.
    bool drawing = false;
    for (TMDIChild* c : children())
        if (c->drawing()) {
            c->Stop();
            drawing = true;
        }
    if (drawing) {
        e->ignore();
        return;
    }
    closeAllChildren();
    logic_->workspace().model.release();
    e->accept();
}

} // namespace quorlen
