// Grid cells of the station window.
#include "ui/GridCells.h"

#include <QPainter>
#include <algorithm>

namespace quorlen {

BandSpan selectedBand(int top, int cellHeight, int textHeight) {
    // textHeight is held within 0 and the cell's height, a negative height counting as 0. Cell top
    // 10, height 20, text 14: the band starts at 13 and is 14 high; text 30 gives top 10, height
    // 20.
    const int h = std::clamp(textHeight, 0, std::max(cellHeight, 0));
    return {top + (cellHeight - h) / 2, h};
}

void GridCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    QStyleOptionViewItem o = option;
    initStyleOption(&o, index);
    const QRect cell = o.rect;
    const bool selected = o.state & QStyle::State_Selected;
    painter->save();
    // Background first, then the band, then the text; save and restore keep pen and font from
    // leaking into other cells.
    painter->fillRect(cell, selected ? o.palette.highlight() : o.palette.base());
    if (selected) {
        const BandSpan b = selectedBand(cell.top(), cell.height(), o.fontMetrics.height());
        painter->fillRect(QRect(cell.left(), b.top, cell.width(), b.height),
                          o.palette.color(QPalette::Button));
    }
    const QVariant fg = index.data(Qt::ForegroundRole);
    // A foreground from the model, such as a flag colour, is drawn over the band; without one the
    // palette's text colour is used.
    painter->setPen(fg.canConvert<QBrush>() ? fg.value<QBrush>().color()
                                            : o.palette.color(QPalette::Text));
    painter->setFont(o.font);
    // Half the width of "0" on each side: an 8-pixel "0" leaves 4 pixels at left and right.
    const int margin = o.fontMetrics.horizontalAdvance(QLatin1Char('0')) / 2;
    painter->drawText(cell.adjusted(margin, 0, -margin, 0), int(o.displayAlignment), o.text);
    painter->restore();
}

} // namespace quorlen
