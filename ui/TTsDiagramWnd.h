// The T–S diagram window of the station window: the diagram drawn to the window's size,
// zoom by rubber band (the right button or "Unzoom" goes back), the sample under the
// pointer named in the status line, and "Save image". The picture is the toolkit-free
// TsDiagram.
#pragma once

#include "display/RasterImage.h"
#include "display/TsDiagram.h"

#include <QWidget>
#include <optional>

class QLabel;
class QPushButton;

namespace quorlen {

class MainFormLogic;

class TsDiagramCanvas : public QWidget {
    Q_OBJECT
  public:
    explicit TsDiagramCanvas(TsDiagram& d, QWidget* parent = nullptr);
    void redraw();
    const QImage& picture() const { return image_.image(); }

  signals:
    void pointed(const QString& text);

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

  private:
    TsDiagram& d_;
    RasterImage image_;
    std::optional<QPoint> bandStart_;
    QPoint bandEnd_;
};

class TTsDiagramWnd : public QWidget {
    Q_OBJECT
  public:
    TTsDiagramWnd(MainFormLogic& main, std::vector<TsPoint> samples, const QString& title,
                  QWidget* parent = nullptr);

    void UnzoomClick();
    void SaveImageClick();
    TsDiagram& diagram() { return diagram_; }
    TsDiagramCanvas* canvas;
    QLabel* statusLine;
    QPushButton *btUnzoom, *btSaveImage;

  private:
    MainFormLogic& main_;
    TsDiagram diagram_;
};

} // namespace quorlen
