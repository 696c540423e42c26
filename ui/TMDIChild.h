// A drawing window inside the main window: a white lowered panel filled by the paint box
// PBox1, which shows the window's last picture. The drawing subsystem gives it its
// drawing commands; here it is the empty frame they live in.
#pragma once

#include "ui/QtProgress.h"

#include <QImage>
#include <QMdiSubWindow>
#include <QWidget>

namespace quorlen {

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
    explicit TMDIChild(QWidget* parent = nullptr);

    PaintBox* PBox1() const { return pbox_; }
    // The progress its drawings step through; the main window's Stop sets StopDrawing.
    QtProgress& drawingProgress() { return progress_; }
    void Stop() { progress_.StopDrawing = true; }
    bool StopDrawing() const { return progress_.StopDrawing; }

    // "Draw (default)": the drawing subsystem supplies the drawing.
    virtual void Default1Click() {}

  private:
    PaintBox* pbox_;
    QtProgress progress_{true};
};

} // namespace quorlen
