/*
 * Works out where a new window opens beside an anchor widget, within the available area of the
 * anchor's screen, and moves the window there.
 */
#include "ui/WindowPlace.h"

#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace quorlen {

namespace {
constexpr int Gap = 8;
}

QPoint placeBeside(QSize size, const QRect& anchor, const QRect& screen) {
    const int screenRight = screen.x() + screen.width(),
              screenBottom = screen.y() + screen.height();
    int x = anchor.x() + anchor.width() + Gap;
    if (x + size.width() > screenRight) {
        x = anchor.x() - Gap - size.width();
        if (x < screen.x()) x = screenRight - size.width();
    }
    const int y = std::min(anchor.y(), screenBottom - size.height());
    // Clamping last keeps the top-left corner on the screen area even when the window is larger
    // than that area.
    return {std::max(x, screen.x()), std::max(y, screen.y())};
}

void openBeside(QWidget& window, const QWidget& anchor) {
    const QScreen* screen = anchor.screen();
    if (!screen) return;
    const QRect placed(anchor.mapToGlobal(QPoint(0, 0)), anchor.size());
    window.move(placeBeside(window.size(), placed, screen->availableGeometry()));
}

} // namespace quorlen
