// Where a context menu opens over a picture.
#pragma once

#include <QContextMenuEvent>
#include <QPoint>
#include <QWidget>

namespace quorlen {

// At the pointer, or over the middle of `picture` when the menu key asked for it (that
// gives no pointer position).
inline QPoint contextMenuPlace(const QContextMenuEvent& e, const QWidget& picture) {
    return e.reason() == QContextMenuEvent::Keyboard ? picture.mapToGlobal(picture.rect().center())
                                                     : e.globalPos();
}

} // namespace quorlen
