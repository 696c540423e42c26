// Analysis commands of the child popup and the main menu.
#include "ui/AnalysisCommands.h"

#include "app/MainFormLogic.h"
#include "core/Format.h"
#include "display/ChildInteraction.h"
#include "ui/TAreaBndDlg.h"
#include "ui/TCalculateDlg.h"
#include "ui/TMDIChild.h"
#include "ui/TNewGridDlg.h"
#include "ui/TSupersedeDlg.h"

#include <QMenu>

namespace quorlen {

namespace {

// Matches the item's text exactly, ampersand included, and only among items that carry a submenu;
// null when there is none, which makes the caller add to the popup itself instead.
QMenu* subMenu(QMenu* menu, const QString& title) {
    for (QAction* a : menu->actions())
        if (a->menu() && a->text() == title) return a->menu();
    return nullptr;
}

// The page's whole columns and rows, halves to even.
template <class Area> Area pageArea(const TFieldPage& pg) {
    // Area is built by brace initialisation, so its first four members (or constructor parameters)
    // must take first column, last column, first row and last row in that order.
    return {pg.iFirst(), pg.iLast(), pg.jFirst(), pg.jLast()};
}

} // namespace

// The lambdas hold child and main by reference; each connection uses the child as its context, so
// it ends with the child, but main must outlive the child.
void addAnalysisPopupItems(TMDIChild& child, MainFormLogic& main) {
    QMenu* popup = child.PopupMenu1();
    // Before the closing part of the menu (its last separator), or at the end.
    QAction* before = nullptr;
    // Keeps the last separator seen; with no separator `before` stays null and insertActions
    // appends both items at the end.
    for (QAction* a : popup->actions())
        if (a->isSeparator()) before = a;
    auto* calculate = new QAction(QStringLiteral("Calculate"), popup);
    calculate->setObjectName("Calculate1");
    auto* boundary = new QAction(QStringLiteral("Set area boundary"), popup);
    boundary->setObjectName("SetAreaBoundary1");
    popup->insertActions(before, {calculate, boundary});
    QMenu* file = subMenu(popup, QStringLiteral("&File"));
    auto* saveGrid = new QAction(QStringLiteral("Save grid for current area"), popup);
    saveGrid->setObjectName("SaveGrid1");
    (file ? file : popup)->addAction(saveGrid);

    QObject::connect(calculate, &QAction::triggered, &child,
                     [&child, &main] { CalculateClick(child, main); });
    QObject::connect(boundary, &QAction::triggered, &child,
                     [&child, &main] { SetAreaBoundaryClick(child, main); });
    QObject::connect(saveGrid, &QAction::triggered, &child,
                     [&child, &main] { SaveGridClick(child, main); });
    // Runs on every opening, so the enabling follows the current model, page and vertex count;
    // "Set area boundary" is not captured and stays enabled.
    QObject::connect(popup, &QMenu::aboutToShow, &child, [&child, calculate, saveGrid] {
        const FieldView& v = child.view();
        const ChildPopupState s =
            childPopupState(v.ws.model, v.BlankPage, v.CurPage.Field, v.ws.CSVertices.size());
        calculate->setEnabled(s.zoom);
        saveGrid->setEnabled(s.saveGridForArea);
    });
}

void CalculateClick(TMDIChild& child, MainFormLogic& main) {
    // Nothing happens while the window is drawing; the dialog is modal and gets the page's cell
    // range.
    if (child.drawing()) return;
    TCalculateDlg dlg(main, pageArea<CalculateArea>(child.view().CurPage), &child);
    dlg.exec();
}

void SetAreaBoundaryClick(TMDIChild& child, MainFormLogic& main) {
    if (child.drawing()) return;
    FieldView& v = child.view();
    const TFieldPage& cur = v.CurPage;
    AreaBounds request;
    TAreaBndDlg dlg(main, {cur.xB, cur.xE, cur.yB, cur.yE, cur.zB, cur.zE}, request, &child);
    // Only an accepted dialog changes anything, and only ReqPage: CurPage and the shown picture
    // stay as they are until the next drawing.
    if (dlg.exec() != QDialog::Accepted) return;
    // The window's next drawing starts from this page.
    v.ReqPage.xB = request.xB;
    v.ReqPage.xE = request.xE;
    v.ReqPage.yB = request.yB;
    v.ReqPage.yE = request.yE;
    v.ReqPage.zB = request.zB;
    v.ReqPage.zE = request.zE;
}

void SaveGridClick(TMDIChild& child, MainFormLogic& main) {
    // Returns on a blank page as well as during drawing, since there is then no area to save.
    if (child.drawing() || child.view().BlankPage) return;
    TNewGridDlg dlg(main, pageArea<NewGridArea>(child.view().CurPage), &child);
    dlg.exec();
}

void SupersedeFieldClick(MainFormLogic& main, QWidget* parent) {
    TSupersedeDlg dlg(main, parent);
    dlg.exec();
}

} // namespace quorlen
