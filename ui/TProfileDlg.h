// The profile window: above the main window, the graph of the picked cell's profile on the tab
// "Graph" and its table on the tab "Data"; the graph can be saved as an image. A child
// window owns one and closes it before each new drawing.
#pragma once

#include "display/ProfileView.h"

#include <QWidget>

class QTabWidget;
class QTableWidget;

namespace quorlen {

class MainFormLogic;

class TProfileDlg : public QWidget {
    Q_OBJECT
  public:
    TProfileDlg(MainFormLogic& main, QWidget* parent);

    ProfileView& view() { return view_; }
    QTableWidget* grid() const { return grid_; }
    // The profile of the cell nearest to grid position (x, y) over the area of `page`.
    void Profile_Draw(const TFieldPage& page, double x, double y);
    void saveImageClick();

  private:
    MainFormLogic& main_;
    ProfileView view_;
    QTabWidget* tabs_;
    QWidget* paintBox_;
    QTableWidget* grid_;
};

} // namespace quorlen
