// How the cells of the station window's grids are painted: text kept half a "0" away from
// the cell's side, and in the selected row, over the normal selected background, a band of
// the scroll-bar colour as high as the text and as wide as the cell, so the row stands out
// while its flag colours stay readable.
#pragma once

#include <QStyledItemDelegate>

namespace quorlen {

// The band's top and height in a cell from `top` with `cellHeight`, for text `textHeight`
// high centred vertically; never more than the cell.
struct BandSpan {
    int top;
    int height;
};
BandSpan selectedBand(int top, int cellHeight, int textHeight);

class GridCellDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

} // namespace quorlen
