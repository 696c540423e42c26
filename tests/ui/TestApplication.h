// The one application of the widget tests, made on first use and never destroyed: tearing
// it down at exit would race Qt's own global objects.
#pragma once

#include <QApplication>

namespace quorlen::test {

inline QApplication& app() {
    static int argc = 1;
    static char name[] = "tests_ui";
    static char* argv[] = {name, nullptr};
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

} // namespace quorlen::test
