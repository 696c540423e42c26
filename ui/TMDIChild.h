// A drawing window inside the main window: a white lowered panel filled by the paint box
// PBox1, which shows the window's last picture, and the popup menu of drawing commands.
// The drawing itself (pages, works, picture) is the window's FieldView.
#pragma once

#include "display/DrawCommands.h"
#include "display/FieldView.h"
#include "ui/QtProgress.h"

#include <QImage>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTimer>
#include <QWidget>

namespace quorlen {

class MainFormLogic;
class ChildMouse;

// The white paint area of a child window; paints GraphicPage at (0, 0) when there is one.
class PaintBox : public QWidget {
    Q_OBJECT
  public:
    explicit PaintBox(QWidget* parent = nullptr);
    void setGraphicPage(QImage image);
    const QImage& graphicPage() const { return GraphicPage; }

  protected:
    void paintEvent(QPaintEvent* e) override;

  private:
    QImage GraphicPage;
};

class TMDIChild : public QMdiSubWindow {
    Q_OBJECT
  public:
    explicit TMDIChild(MainFormLogic& main, QWidget* parent = nullptr);
    ~TMDIChild() override;

    PaintBox* PBox1() const { return pbox_; }
    FieldView& view() { return view_; }
    QMenu* PopupMenu1() const { return popup_; }
    // The progress its drawings step through; the main window's Stop ends a drawing.
    QtProgress& drawingProgress() { return progress_; }
    void Stop();
    bool StopDrawing() const { return progress_.StopDrawing || view_.StopDrawing; }
    bool drawing() const { return drawing_; }

    // "Draw (default)".
    void Default1Click();
    // A drawing command of the popup menu.
    void drawCommand(const DrawCommand& c);
    // "Save image".
    void Saveasbitmap1Click();
    // "Save image as &postscript": the drawing again, written as Encapsulated PostScript.
    void Saveaspostscript1Click();
    // "Save data as ASCII for Surfer": the page's values as list, grid and blanking files.
    void SaveasASCIIforSurfer1Click();
    // Restores the window to normal size with a paint box of exactly width x height pixels.
    void setPaintBoxSize(int width, int height);
    // How long the size must stay unchanged before the last drawing is fitted to it.
    static constexpr int ResizeSettleMs = 300;
    // Runs these works with the window's caption as it stands (section position, river
    // points).
    void runWorks(const TDrawWorkList& works);
    // The last drawing again, over its own field and layer (after a zoom, for example).
    void redrawLast();
    ChildMouse& mouse() { return *mouse_; }

  protected:
    void resizeEvent(QResizeEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

  private:
    void buildPopup();
    void popupAboutToShow();
    void drawingStateChanged(bool running);
    void setCaptionFromCurrentField();

    MainFormLogic& main_;
    QtProgress progress_{true};
    FieldView view_;
    PaintBox* pbox_;
    QMenu* popup_;
    std::vector<std::pair<QAction*, const DrawCommand*>> commandActions_;
    ChildMouse* mouse_ = nullptr;
    bool drawing_ = false;
    bool closeAfterDrawing_ = false;
    QTimer resizeSettled_;
};

} // namespace quorlen
