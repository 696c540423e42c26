// Where a window of its own (the profile, the cross-section) opens the first time.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace quorlen {

// The top left corner for a window of `size` opening beside `anchor` (both in screen
// coordinates) on the screen area `screen`: on the anchor's right, else on its left, else
// against the screen's right edge; level with the anchor's top and on the screen. Without a
// window manager such a window would open at the screen's corner, over the main window's
// menus.
QPoint placeBeside(QSize size, const QRect& anchor, const QRect& screen);

// Moves `window`, not shown yet, beside `anchor`.
void openBeside(QWidget& window, const QWidget& anchor);

} // namespace quorlen
