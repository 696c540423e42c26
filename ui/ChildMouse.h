// What the mouse does in a child window: the status bar readout, zooming with a dragged
// rectangle, setting section vertices, picking profiles and dragging river points; and the
// popup items of sections, profiles, river points and zoom with their enabling.
#pragma once

#include "display/FieldPage.h"
#include "ui/TProfileDlg.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>

class QMenu;
class QAction;
class QMouseEvent;

namespace quorlen {

class MainFormLogic;
class TMDIChild;

class TCSDlg;

// The dotted frame of a zoom rectangle, drawn over the paint box.
class ZoomFrame : public QWidget {
  public:
    explicit ZoomFrame(QWidget* parent);
    void setFrame(const QRect& r);

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QRect frame_;
};

class ChildMouse : public QObject {
    Q_OBJECT
  public:
    ChildMouse(TMDIChild& child, MainFormLogic& main);

    // Click mode: 'R' normal, 'C' setting vertices, 'V' picking profiles, 'Z' zooming.
    char rButtonState = 'R';
    bool riverEditing() const { return riverEditing_; }
    TProfileDlg* profileWindow() const;

    // Adds the items to the child's popup menu (the river items into its "&File" submenu).
    void addPopupItems(QMenu* popup, QMenu* file);
    void popupAboutToShow();
    // A drawing starts: the profile window closes; river editing ends unless it is the
    // river points being shown.
    void drawingStarts();

    // Popup commands.
    void SetNewPosition();
    void ReadVertices();
    void SaveVertices();
    void ClearVertices();
    void DrawDistribution();
    void DrawPosition();
    void VerticalProfile();
    void ReadRivers();
    void SaveRivers();
    void ShowRivers();
    void Zoom();
    void Unzoom();

    // Mouse events of the paint box, at pixel p; `finish` when Alt or Ctrl is held.
    void mouseDown(QPoint p, bool finish);
    void mouseMove(QPoint p);
    void mouseUp(QPoint p);

  protected:
    bool eventFilter(QObject* o, QEvent* e) override;

  private:
    void redraw();
    void setHint(const std::string& text);
    void clearReadout();
    QWidget* mainWindow() const;

    TMDIChild& child_;
    MainFormLogic& main_;
    QPointer<TProfileDlg> profile_;
    ZoomFrame* frame_;
    bool ChangingZoom = false;
    QPoint zoomStart_, zoomEnd_;
    bool riverEditing_ = false, showingRivers_ = false;
    int dragged_ = 0; // number (from 1) of the river point being dragged
    int fromI_ = 0, fromJ_ = 0;
    QAction *crossSection_ = nullptr, *csSave_ = nullptr, *csPosition_ = nullptr,
            *csDistribution_ = nullptr, *profileItem_ = nullptr, *zoom_ = nullptr,
            *unzoom_ = nullptr;
};

} // namespace quorlen
