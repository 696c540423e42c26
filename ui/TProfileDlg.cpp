// The profile window.
#include "ui/TProfileDlg.h"

#include "app/MainFormLogic.h"
#include "ui/ContextMenuPlace.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace quorlen {

namespace {
// Shows the graph; its popup menu saves it.
class GraphBox : public QWidget {
  public:
    GraphBox(TProfileDlg& dlg) : dlg_(dlg) {
        setObjectName(QStringLiteral("paintBox"));
        // Tab reaches the graph, so that the menu key can open its menu.
        setFocusPolicy(Qt::StrongFocus);
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, Qt::white);
        setPalette(p);
        menu_ = new QMenu(this);
        menu_->addAction(QStringLiteral("Save image"), this, [this] { dlg_.saveImageClick(); });
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        const RasterImage& map = dlg_.view().map;
        if (map.isNull()) return;
        QPainter p(this);
        p.drawImage(0, 0, map.image());
    }
    void contextMenuEvent(QContextMenuEvent* e) override {
        menu_->popup(contextMenuPlace(*e, *this));
    }

  private:
    TProfileDlg& dlg_;
    QMenu* menu_;
};
} // namespace

TProfileDlg::TProfileDlg(MainFormLogic& main, QWidget* parent)
    // A tool window stays above the main window it belongs to, yet below the dialogs that
    // open over it (its own save dialog among them), which a window kept above every other
    // would cover.
    : QWidget(parent, Qt::Tool), main_(main), view_(main.workspace()) {
    setAttribute(Qt::WA_DeleteOnClose); // the next request creates a new window
    setObjectName(QStringLiteral("ProfileDlg"));
    setWindowTitle(QStringLiteral("Profile"));
    tabs_ = new QTabWidget;
    tabs_->setTabPosition(QTabWidget::South);
    paintBox_ = new GraphBox(*this);
    grid_ = new QTableWidget(0, 2);
    grid_->setObjectName(QStringLiteral("grid"));
    grid_->setHorizontalHeaderLabels({QStringLiteral("Depth"), QStringLiteral("Value")});
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->hide();
    tabs_->addTab(paintBox_, QStringLiteral("Graph"));
    tabs_->addTab(grid_, QStringLiteral("Data"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tabs_);
    resize(320, 480);
}

void TProfileDlg::Profile_Draw(const TFieldPage& page, double x, double y) {
    setWindowTitle(QString::fromStdString(main_.currentFieldCaption(false)));
    view_.Profile_Draw(page, x, y, paintBox_->width(), paintBox_->height());
    grid_->setRowCount(int(view_.table.size()));
    for (int r = 0; r < int(view_.table.size()); ++r) {
        const ProfileRow& row = view_.table[std::size_t(r)];
        grid_->setItem(r, 0, new QTableWidgetItem(QString::number(row.depth, 'f', 2)));
        grid_->setItem(r, 1, new QTableWidgetItem(QString::number(row.value, 'f', 2)));
    }
    if (!view_.table.empty()) grid_->selectRow(0);
    paintBox_->update();
}

void TProfileDlg::saveImageClick() {
    auto path =
        main_.dialogs().saveFile("Save image", "All Image files|*.png;*.jpg;*.bmp|All files|*.*",
                                 main_.workspace().WorkDir, "png");
    if (!path || view_.map.isNull()) return;
    main_.reportingErrors([&] { view_.SaveBitmap(*path); });
    paintBox_->update();
}

} // namespace quorlen
