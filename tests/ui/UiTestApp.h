// The one QApplication of the widget tests, shared by every test file and never destroyed:
// tearing it down at exit would race Qt's own global objects; finding menu items by their
// captions; and the menu key.
#pragma once

#include "ui/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMenuBar>

namespace quorlen::test {

inline QApplication& uiTestApp() {
    static int argc = 1;
    static char name[] = "tests_ui";
    static char* argv[] = {name, nullptr};
    static QApplication* a = qobject_cast<QApplication*>(QCoreApplication::instance())
                                 ? qobject_cast<QApplication*>(QCoreApplication::instance())
                                 : new QApplication(argc, argv);
    return *a;
}

// The action captioned `text` in the menu, or null.
inline QAction* item(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if (a->text() == text) return a;
    return nullptr;
}

// The main window's top-level menu captioned `text`, or null.
inline QAction* top(MainWindow& w, const QString& text) {
    for (QAction* a : w.menuBar()->actions())
        if (a->text() == text) return a;
    return nullptr;
}

// What the platform sends for the menu key: focus on `w`, then a keyboard context menu
// event for it at its top left corner.
inline void pressMenuKey(QWidget* w) {
    w->setFocus();
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(0, 0), w->mapToGlobal(QPoint(0, 0)));
    QApplication::sendEvent(w, &key);
}

} // namespace quorlen::test
