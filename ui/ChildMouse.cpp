// Mouse interaction and the interaction items of a child window's popup menu.
#include "ui/ChildMouse.h"

#include "app/MainFormLogic.h"
#include "core/Format.h"
#include "display/ChildInteraction.h"
#include "display/DrawWorks.h"
#include "display/RasterImage.h"
#include "ui/TCSDlg.h"
#include "ui/TMDIChild.h"
#include "ui/TProfileDlg.h"
#include "ui/WindowPlace.h"

#include <QMdiArea>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

namespace quorlen {

// The frame covers the paint box; being transparent to the mouse lets presses still reach the
// paint box and its event filter, and having no system background leaves the picture visible under
// the dots.
ZoomFrame::ZoomFrame(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    hide();
}

// Resized to the whole parent on each call, so it stays right after the paint box is resized; a
// null rectangle hides it, and raise keeps it above the paint box's other children.
void ZoomFrame::setFrame(const QRect& r) {
    frame_ = r;
    setGeometry(parentWidget()->rect());
    setVisible(!r.isNull());
    raise();
    update();
}

void ZoomFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    drawDottedFrame(p, frame_);
}

// Parented to the child window, so it is destroyed with it.
ChildMouse::ChildMouse(TMDIChild& child, MainFormLogic& main)
    : QObject(&child), child_(child), main_(main), frame_(new ZoomFrame(child.PBox1())) {
    child.PBox1()->installEventFilter(this);
    // The river grid starts anew with every child window (the region may have changed);
    // the points read before are entered again rather than lost from view.
    Workspace& ws = main.workspace();
    // The points are copied into their own vector before placeRiverPoints receives ws.rivers, so
    // the list passed in is kept apart from the river set the call is given.
    const std::vector<RiverPoint> points = ws.rivers.points;
    placeRiverPoints(ws.rivers, ws.model, points);
}

// profile_ is a QPointer: once the profile window is destroyed this returns null.
TProfileDlg* ChildMouse::profileWindow() const {
    return profile_;
}

// Null when the child is not in an MDI area; the cross-section window is looked up through this
// top-level window.
QWidget* ChildMouse::mainWindow() const {
    return child_.mdiArea() ? child_.mdiArea()->window() : nullptr;
}

// `file` must not be null: its menu entry is the insertion point, so the section submenu, profile,
// zoom and unzoom items come just before File, and the river submenu goes at the end of File. The
// actions are kept for the enabling in popupAboutToShow.
void ChildMouse::addPopupItems(QMenu* popup, QMenu* file) {
    QMenu* cs = new QMenu(QStringLiteral("Cross section"), popup);
    crossSection_ = cs->menuAction();
    cs->addAction(QStringLiteral("Set new position"), this, &ChildMouse::SetNewPosition);
    cs->addAction(QStringLiteral("Read"), this, &ChildMouse::ReadVertices);
    csSave_ = cs->addAction(QStringLiteral("Save"), this, &ChildMouse::SaveVertices);
    QAction* clear = cs->addAction(QStringLiteral("Clear"), this, &ChildMouse::ClearVertices);
    clear->setStatusTip(QStringLiteral("Clear list of vertices (can be useful in batch mode)"));
    csDistribution_ =
        cs->addAction(QStringLiteral("Draw distribution"), this, &ChildMouse::DrawDistribution);
    csPosition_ = cs->addAction(QStringLiteral("Draw position"), this, &ChildMouse::DrawPosition);
    QAction* before = file->menuAction();
    popup->insertMenu(before, cs);
    profileItem_ = new QAction(QStringLiteral("Vertical profile"), popup);
    connect(profileItem_, &QAction::triggered, this, &ChildMouse::VerticalProfile);
    popup->insertAction(before, profileItem_);
    zoom_ = new QAction(QStringLiteral("Zoom"), popup);
    connect(zoom_, &QAction::triggered, this, &ChildMouse::Zoom);
    unzoom_ = new QAction(QStringLiteral("Unzoom"), popup);
    connect(unzoom_, &QAction::triggered, this, &ChildMouse::Unzoom);
    popup->insertAction(before, zoom_);
    popup->insertAction(before, unzoom_);

    QMenu* rivers = file->addMenu(QStringLiteral("River points"));
    rivers->addAction(QStringLiteral("Read"), this, &ChildMouse::ReadRivers);
    rivers->addAction(QStringLiteral("Save"), this, &ChildMouse::SaveRivers);
    rivers->addAction(QStringLiteral("Show"), this, &ChildMouse::ShowRivers);
}

// "Save" and "Draw position" share one flag, as do "Zoom" and "Unzoom"; "Read" and "Clear" follow
// only the enabling of their submenu.
void ChildMouse::popupAboutToShow() {
    const FieldView& v = child_.view();
    const ChildPopupState s = childPopupState(main_.workspace().model, v.BlankPage, v.CurPage.Field,
                                              main_.workspace().CSVertices.size());
    crossSection_->setEnabled(s.crossSection);
    csSave_->setEnabled(s.vertexFile);
    csPosition_->setEnabled(s.vertexFile);
    csDistribution_->setEnabled(s.drawDistribution);
    profileItem_->setEnabled(s.verticalProfile);
    zoom_->setEnabled(s.zoom);
    unzoom_->setEnabled(s.zoom);
}

// ShowRivers sets showingRivers_ around its own runWorks, so a drawing it starts keeps river
// editing on while any other drawing ends it.
void ChildMouse::drawingStarts() {
    if (profile_) profile_->close();
    if (!showingRivers_) riverEditing_ = false;
}

void ChildMouse::setHint(const std::string& text) {
    main_.view().setStatusText(0, text);
}

void ChildMouse::clearReadout() {
    main_.view().setStatusText(1, "");
    main_.view().setStatusText(2, "");
}

// In river editing the river picture is drawn again instead of the last work list, so zooming
// keeps the rivers on view.
void ChildMouse::redraw() {
    if (riverEditing_)
        ShowRivers();
    else
        child_.redrawLast();
}

// Does nothing in 3D. The vertex list is emptied so the next clicks start a new section, and the
// profile and section windows, which showed the old state, are closed.
void ChildMouse::SetNewPosition() {
    if (child_.view().Case3D) return;
    setHint("To finish of setting points press Alt or Ctrl before the last mouse click");
    rButtonState = 'C';
    if (profile_) profile_->close();
    main_.workspace().CSVertices.clear();
    child_.PBox1()->setCursor(Qt::CrossCursor);
    if (TCSDlg* d = TCSDlg::find(mainWindow())) d->close();
}

void ChildMouse::ReadVertices() {
    Workspace& ws = main_.workspace();
    auto path = main_.dialogs().openFile("Read cross section coordinates",
                                         "Cross section|*.cs|All files|*.*", ws.WorkDir, "cs");
    if (!path) return;
    if (TCSDlg* d = TCSDlg::find(mainWindow())) d->close();
    // The vertex list is replaced only after readCSFile has returned, and the busy indicator lasts
    // just for the read.
    main_.reportingErrors([&] {
        BusyScope busy(main_.progress());
        auto v = readCSFile(*path, ws);
        ws.CSVertices = std::move(v);
    });
}

void ChildMouse::SaveVertices() {
    Workspace& ws = main_.workspace();
    auto path =
        main_.dialogs().saveFile("Save cross section coordinates",
                                 "Cross section|*.cs|All files|*.*", ws.WorkDir, "cs", "*.cs");
    if (!path) return;
    main_.reportingErrors([&] { writeCSFile(*path, ws.CSVertices); });
}

void ChildMouse::ClearVertices() {
    main_.workspace().CSVertices.clear();
}

void ChildMouse::DrawDistribution() {
    TCSDlg::showFor(main_, mainWindow());
}

void ChildMouse::DrawPosition() {
    FieldView& v = child_.view();
    // Sets the caption, then draws the land and the position of the section.
    v.caption = "Cross section position";
    TDrawWorkList works;
    works.works = {wLand, wCSPosition};
    child_.runWorks(works);
}

void ChildMouse::VerticalProfile() {
    // The window is created once and reused while it lives; after it is destroyed the QPointer is
    // null and a new one opens beside the child.
    if (!profile_) {
        profile_ = new TProfileDlg(main_, &child_);
        openBeside(*profile_, child_);
    }
    profile_->show();
    profile_->raise();
    // From now on clicks on the picture draw profiles at the clicked point.
    rButtonState = 'V';
}

void ChildMouse::ReadRivers() {
    Workspace& ws = main_.workspace();
    auto path = main_.dialogs().openFile("Read river points", "River points|*.rvr|All files|*.*",
                                         ws.WorkDir, "*.rvr");
    if (!path) return;
    RiverFileContent content;
    // If the read fails, the river set is left untouched and nothing is shown.
    if (!main_.reportingErrors([&] {
            BusyScope busy(main_.progress());
            content = readRiverFile(*path, ws);
        }))
        return;
    // Points outside the region are only reported; the ones inside are placed and then shown,
    // which turns river editing on.
    if (!content.outOfBounds.empty())
        main_.messages().information(riverOutOfBoundsText(content.outOfBounds));
    placeRiverPoints(ws.rivers, ws.model, content.points);
    ShowRivers();
}

void ChildMouse::SaveRivers() {
    Workspace& ws = main_.workspace();
    auto path = main_.dialogs().saveFile("Save river points", "River points|*.rvr|All files|*.*",
                                         ws.WorkDir, "*.rvr", "points.rvr");
    if (!path) return;
    main_.reportingErrors([&] { writeRiverFile(*path, ws.rivers.points); });
}

void ChildMouse::ShowRivers() {
    FieldView& v = child_.view();
    v.caption = "River points";
    TDrawWorkList works;
    works.works = {wLand, wRiverPoints};
    // True only while this drawing runs, which is what drawingStarts checks.
    showingRivers_ = true;
    child_.runWorks(works);
    showingRivers_ = false;
    // Set after the drawing, so the readout of later mouse moves shows river IDs.
    v.CurPage.Field = v.ReqPage.Field = fRiverPoints; // the status bar shows river IDs
    riverEditing_ = true;
    setHint("Drag an arrow to new place or click on it to change its direction");
}

void ChildMouse::Zoom() {
    if (child_.view().Case3D) return;
    // Only arms the mode; the rectangle comes from the next press, drag and release.
    rButtonState = 'Z';
    child_.PBox1()->setCursor(Qt::CrossCursor);
}

void ChildMouse::Unzoom() {
    rButtonState = 'R';
    // Also cancels a drag in progress, hides its frame and widens the requested page before
    // redrawing.
    ChangingZoom = false;
    frame_->setFrame({});
    FieldView& v = child_.view();
    v.ReqPage = unzoomPage(main_.workspace().model, v.ReqPage);
    redraw();
}

void ChildMouse::mouseDown(QPoint p, bool finish) {
    FieldView& v = child_.view();
    Workspace& ws = main_.workspace();
    // In zoom mode a press only starts the rectangle; start and end begin at the same pixel.
    if (rButtonState == 'Z') {
        ChangingZoom = true;
        zoomStart_ = zoomEnd_ = p;
        return;
    }
    if (rButtonState == 'C') {
        // With no picture there is nothing to mark, so the click is ignored.
        if (v.BlankPage || v.GraphicPage.isNull()) return;
        const auto vertex =
            vertexOnGrid(ws, vertexAt(ws, v.CurPage.xCoord(p.x()), v.CurPage.yCoord(p.y())));
        if (!vertex) return; // a vertex the section could not be read back with
        ws.CSVertices.push_back(*vertex);
        RasterImage& img = v.GraphicPage;
        // Marks the vertex with a small square of colour 0 and joins it to the previous vertex,
        // whose pixel is worked out again from its stored x and y.
        img.fillRect(p.x(), p.y(), p.x() + 2, p.y() + 2, 0);
        if (ws.CSVertices.size() > 1) {
            const CSVertex& prev = ws.CSVertices[ws.CSVertices.size() - 2];
            img.line(v.CurPage.iPixel(prev.x), v.CurPage.jPixel(prev.y), p.x(), p.y(), 0);
        }
        img.end();
        child_.PBox1()->setGraphicPage(img.image());
        // With Alt or Ctrl held this was the last vertex: normal mode returns, the hint is blanked
        // with a space and the section window opens.
        if (finish) {
            rButtonState = 'R';
            child_.PBox1()->unsetCursor();
            setHint(" ");
            TCSDlg::showFor(main_, mainWindow());
        }
        return;
    }
    if (rButtonState == 'V') {
        // The profile window has been closed and destroyed: the mode falls back to normal and this
        // click draws nothing.
        if (!profile_) {
            rButtonState = 'R';
            return;
        }
        main_.reportingErrors([&] {
            profile_->Profile_Draw(v.CurPage, v.CurPage.xCoord(p.x()), v.CurPage.yCoord(p.y()));
        });
        return;
    }
    // River dragging is reached only in normal mode, since each other mode returns above.
    if (riverEditing_ && !v.BlankPage) {
        // Nearest cell, halves to even: x 2.5 gives cell 2, x 3.5 gives cell 4.
        const int i = int(roundHalfEven(v.CurPage.xCoord(p.x())));
        const int j = int(roundHalfEven(v.CurPage.yCoord(p.y())));
        if (!ws.model.usedCell(i, j)) return;
        dragged_ = ws.rivers.at(i, j);
        // Points are numbered from 1, so 0 or less means the cell holds no point.
        if (dragged_ <= 0) return;
        fromI_ = i;
        fromJ_ = j;
        // The origin cell is emptied while dragging, so a drop back onto it counts as free on
        // release.
        ws.rivers.grid(i, j) = 0;
        ShowRivers();
    }
}

void ChildMouse::mouseMove(QPoint p) {
    FieldView& v = child_.view();
    if (ChangingZoom) {
        // The end is kept at pixel 1 or more, and normalizing the rectangle lets a drag go up or
        // to the left.
        zoomEnd_ = QPoint(std::max(p.x(), 1), std::max(p.y(), 1));
        frame_->setFrame(QRect(zoomStart_, zoomEnd_).normalized());
    }
    // On a blank or 3D page there is no position to show, so panels 1 and 2 are emptied.
    if (v.BlankPage || v.Case3D) {
        clearReadout();
        return;
    }
    const double x = v.CurPage.xCoord(p.x()), y = v.CurPage.yCoord(p.y());
    main_.view().setStatusText(1, positionReadout(main_.workspace(), v.CurPage, x, y));
    main_.view().setStatusText(2, valueReadout(main_.workspace(), v.CurPage, x, y));
}

void ChildMouse::mouseUp(QPoint p) {
    FieldView& v = child_.view();
    Workspace& ws = main_.workspace();
    // A release in zoom mode without a press first does not zoom.
    if (rButtonState == 'Z' && ChangingZoom) {
        ChangingZoom = false;
        frame_->setFrame({});
        zoomEnd_ = QPoint(std::max(p.x(), 1), std::max(p.y(), 1));
        v.ReqPage = zoomPage(v.CurPage, v.ReqPage, zoomStart_.x(), zoomStart_.y(), zoomEnd_.x(),
                             zoomEnd_.y());
        rButtonState = 'R';
        child_.PBox1()->unsetCursor();
        redraw();
        return;
    }
    if (riverEditing_ && dragged_ > 0) {
        // Index is the point number less one, since numbering starts at 1.
        RiverPoint& r = ws.rivers.points[std::size_t(dragged_ - 1)];
        int i = int(roundHalfEven(v.CurPage.xCoord(p.x())));
        int j = int(roundHalfEven(v.CurPage.yCoord(p.y())));
        // Released on the cell it was picked from: a click, not a move.
        const bool clicked = i == fromI_ && j == fromJ_;
        // A point dropped outside the grid or onto another point goes back where it was.
        if (!ws.model.usedCell(i, j) || ws.rivers.at(i, j) != 0) {
            i = fromI_;
            j = fromJ_;
        }
        // The number goes back into the grid at the new cell, or at the origin when the drop was
        // refused.
        ws.rivers.grid(i, j) = dragged_;
        if (clicked) {
            // Each click turns the arrow a quarter: 270 becomes 0.
            r.Direction = (r.Direction + 90) % 360;
        } else if (i != fromI_ || j != fromJ_) {
            const CSVertex at = vertexAt(ws, i, j);
            r.i = i;
            r.j = j;
            r.lat = at.lat;
            r.lon = at.lon;
        }
        dragged_ = 0;
        ShowRivers();
    }
}

// Left presses and releases are taken and consumed, except during drawing when they pass on; moves
// and Leave always pass on to the paint box.
bool ChildMouse::eventFilter(QObject* o, QEvent* e) {
    if (o != child_.PBox1()) return false;
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        auto* m = static_cast<QMouseEvent*>(e);
        if (m->button() != Qt::LeftButton || child_.drawing()) return false;
        mouseDown(m->position().toPoint(),
                  m->modifiers() & (Qt::AltModifier | Qt::ControlModifier));
        return true;
    }
    case QEvent::MouseMove:
        mouseMove(static_cast<QMouseEvent*>(e)->position().toPoint());
        return false;
    case QEvent::Leave: // the readout no longer describes the point under the pointer
        clearReadout();
        return false;
    case QEvent::MouseButtonRelease: {
        auto* m = static_cast<QMouseEvent*>(e);
        if (m->button() != Qt::LeftButton || child_.drawing()) return false;
        mouseUp(m->position().toPoint());
        return true;
    }
    default:
        return false;
    }
}

} // namespace quorlen
