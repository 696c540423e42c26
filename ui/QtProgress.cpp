// Event processing and the hourglass cursor.
#include "ui/QtProgress.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

namespace quorlen {

// Runs pending events, including user input only when the object was built with userInput. It
// returns false once StopDrawing is set, for example by a Stop command run during this same event
// processing.
bool QtProgress::step() {
    QCoreApplication::processEvents(userInput_ ? QEventLoop::AllEvents
                                               : QEventLoop::ExcludeUserInputEvents);
    return !StopDrawing;
}

void QtProgress::busy(bool on) {
    if (on)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    else
        QGuiApplication::restoreOverrideCursor();
}

} // namespace quorlen
