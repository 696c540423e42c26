// The one QApplication of the widget tests, shared by every test file and never destroyed:
// tearing it down at exit would race Qt's own global objects.
#pragma once

#include <QApplication>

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

} // namespace quorlen::test
