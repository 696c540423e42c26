// The cross-section window: the section of the current field along the vertices set in a
// child window, redrawn on every show, resize and "&Start"; right button menu with the
// ratio dialog, the sampling quality and saving. One window serves all child windows.
#pragma once

#include "display/SectionView.h"

#include <QWidget>

class QMenu;
class QActionGroup;

namespace quorlen {

class MainFormLogic;

class TCSDlg : public QWidget {
    Q_OBJECT
  public:
    TCSDlg(MainFormLogic& main, QWidget* parent);

    // The window of `mainWindow`, created when there is none, shown and raised.
    static TCSDlg* showFor(MainFormLogic& main, QWidget* mainWindow);
    // The window of `mainWindow` when one is open.
    static TCSDlg* find(QWidget* mainWindow);

    SectionView& view() { return view_; }
    QMenu* PopupMenu() const { return popup_; }
    void CS_Draw();
    // "X/Y ratio": the dialog, then the height follows the ratio when it is kept.
    void XYRatioClick();
    void SaveBitmap(const std::string& FileName) { view_.SaveBitmap(FileName); }
    void SaveImageClick();
    void SavePostscriptClick();

  protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

  private:
    MainFormLogic& main_;
    SectionView view_;
    QMenu* popup_;
    QMenu* file_;
    bool resizing_ = false;
};

} // namespace quorlen
