// The station window's grid cells: the selected row's band, the flag colours on it and the
// text margin, read off a grid painted offscreen.
#include "ui/GridCells.h"

#include "tests/ui/UiTestApp.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <gtest/gtest.h>

namespace quorlen {
namespace {

TEST(GridCells, BandIsAsHighAsTheTextCentredAndNeverBeyondTheCell) {
    struct Case {
        int top, cell, text, bandTop, bandHeight;
    } cases[] = {
        {100, 24, 16, 104, 16}, {0, 17, 16, 0, 16}, {10, 12, 16, 10, 12}, {5, 0, 16, 5, 0}};
    for (const Case& c : cases) {
        const BandSpan b = selectedBand(c.top, c.cell, c.text);
        EXPECT_EQ(b.top, c.bandTop) << c.cell << " " << c.text;
        EXPECT_EQ(b.height, c.bandHeight) << c.cell << " " << c.text;
    }
}

TEST(GridCells, SelectedRowShowsTheBandOverTheSelectionAndKeepsFlagColours) {
    test::uiTestApp();
    QStandardItemModel model(3, 2);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c) {
            auto* it = new QStandardItem(c == 0 ? QStringLiteral("W") : QStringLiteral("88.88"));
            it->setTextAlignment(c == 0 ? Qt::AlignLeft | Qt::AlignVCenter
                                        : Qt::AlignRight | Qt::AlignVCenter);
            if (c == 1) it->setForeground(QBrush(QColor(255, 0, 0)));
            model.setItem(r, c, it);
        }
    QTableView view;
    view.setItemDelegate(new GridCellDelegate(&view));
    view.setModel(&model);
    view.setShowGrid(false);
    view.verticalHeader()->hide();
    const int rowHeight = view.fontMetrics().height() + 10;
    view.verticalHeader()->setDefaultSectionSize(rowHeight);
    view.resize(300, 200);
    view.selectRow(1);
    view.show();
    const QImage shot = view.viewport()->grab().toImage();
    const QPalette& pal = view.palette();
    const QRect row1 = view.visualRect(model.index(1, 0));
    const BandSpan band = selectedBand(row1.top(), row1.height(), view.fontMetrics().height());
    ASSERT_GT(band.top, row1.top()); // room for the selection around the band

    // Beside the text of the first column: selection above the band, band in it.
    const int x = row1.right() - 3;
    EXPECT_EQ(shot.pixelColor(x, row1.top() + 1), pal.color(QPalette::Highlight));
    EXPECT_EQ(shot.pixelColor(x, band.top + band.height / 2), pal.color(QPalette::Button));
    EXPECT_EQ(shot.pixelColor(x, view.visualRect(model.index(0, 0)).center().y()),
              pal.color(QPalette::Base));

    // The flagged value keeps its red on the band.
    const QRect value = view.visualRect(model.index(1, 1));
    bool red = false;
    for (int px = value.left(); px <= value.right() && !red; ++px)
        for (int py = band.top; py < band.top + band.height && !red; ++py)
            red = shot.pixelColor(px, py) == QColor(255, 0, 0);
    EXPECT_TRUE(red);

    // Left-aligned text starts half a "0" in from the cell's side.
    const QRect first = view.visualRect(model.index(1, 0));
    const int margin = view.fontMetrics().horizontalAdvance(QLatin1Char('0')) / 2;
    for (int py = band.top; py < band.top + band.height; ++py)
        for (int px = first.left(); px < first.left() + margin; ++px)
            EXPECT_EQ(shot.pixelColor(px, py), pal.color(QPalette::Button)) << px << "," << py;
}

} // namespace
} // namespace quorlen
