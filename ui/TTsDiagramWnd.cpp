/*
 * Shows a TsDiagram in a window of its own. The canvas has the diagram draw itself at the widget's
 * size into a raster image and paints that image. A left-button drag draws a rubber band that
 * zooms, and the right button returns to the fitted range. The canvas reports the sample or value
 * under the pointer through a signal, which the window sends to its status line.
 */
#include "ui/TTsDiagramWnd.h"

#include "app/MainFormLogic.h"
#include "core/Format.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorlen {

TsDiagramCanvas::TsDiagramCanvas(TsDiagram& d, QWidget* parent) : QWidget(parent), d_(d) {
    setObjectName(QStringLiteral("TsCanvas"));
    // Move events must arrive even with no button pressed, because every move updates the status
    // line.
    setMouseTracking(true);
    setMinimumSize(320, 240);
}

void TsDiagramCanvas::redraw() {
    // The diagram is sized before it draws, so its image fills the widget; resizes, zooms and
    // unzooms all come through here.
    d_.setSize(width(), height());
    d_.draw(image_);
    update();
}

void TsDiagramCanvas::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // If no image has been drawn yet, only the band is painted.
    if (!image_.isNull()) p.drawImage(0, 0, image_.image());
    if (bandStart_) {
        p.setPen(QPen(Qt::black, 1, Qt::DashLine));
        // normalized() lets the band be dragged in any direction from its start.
        p.drawRect(QRect(*bandStart_, bandEnd_).normalized());
    }
}

void TsDiagramCanvas::resizeEvent(QResizeEvent*) {
    redraw();
}

void TsDiagramCanvas::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        bandStart_ = bandEnd_ = e->position().toPoint();
    } else if (e->button() == Qt::RightButton) {
        d_.setRange(d_.fittedRange());
        redraw();
    }
}

void TsDiagramCanvas::mouseMoveEvent(QMouseEvent* e) {
    const QPoint at = e->position().toPoint();
    if (bandStart_) {
        bandEnd_ = at;
        // Only a repaint is needed here, because the band is painted over the cached image and not
        // into it.
        update();
    }
    // A sample under the pointer takes precedence; otherwise the diagram's S and θ at the pointer
    // are shown.
    if (const auto n = d_.sampleAt(at.x(), at.y())) {
        emit pointed(QString::fromStdString(d_.describe(*n)));
    } else {
        const auto [s, t] = d_.valueAt(at.x(), at.y());
        emit pointed(QString::fromStdString("S " + fmtWD(s, 0, 3) + ", \u03b8 " + fmtWD(t, 0, 3) +
                                            " \u00b0C"));
    }
}

void TsDiagramCanvas::mouseReleaseEvent(QMouseEvent* e) {
    // A release of another button, or a release with no band begun, does nothing.
    if (!bandStart_ || e->button() != Qt::LeftButton) return;
    const QPoint a = *bandStart_, b = e->position().toPoint();
    bandStart_.reset();
    // If the diagram gives no range for the band, the range stays as it was; the redraw still runs
    // so the band disappears.
    if (const auto r = d_.zoomedRange(a.x(), a.y(), b.x(), b.y())) d_.setRange(*r);
    redraw();
}

TTsDiagramWnd::TTsDiagramWnd(MainFormLogic& main, std::vector<TsPoint> samples,
                             const QString& title, QWidget* parent)
    : QWidget(parent, Qt::Window), main_(main), diagram_(std::move(samples)) {
    setObjectName(QStringLiteral("TsDiagramWindow"));
    // Closing the window deletes it, and its diagram with it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title);
    // diagram_ is already constructed here, so the canvas can keep a reference to it; the layout
    // below makes the canvas a child of this window.
    canvas = new TsDiagramCanvas(diagram_);
    statusLine = new QLabel;
    statusLine->setObjectName(QStringLiteral("TsStatusLine"));
    btUnzoom = new QPushButton(QStringLiteral("Unzoom"));
    btUnzoom->setObjectName(QStringLiteral("btUnzoom"));
    btSaveImage = new QPushButton(QStringLiteral("Save image"));
    btSaveImage->setObjectName(QStringLiteral("btSaveImage"));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(statusLine, 1);
    bottom->addWidget(btUnzoom);
    bottom->addWidget(btSaveImage);
    auto* l = new QVBoxLayout(this);
    l->addWidget(canvas, 1);
    l->addLayout(bottom);
    connect(canvas, &TsDiagramCanvas::pointed, statusLine, &QLabel::setText);
    connect(btUnzoom, &QPushButton::clicked, this, &TTsDiagramWnd::UnzoomClick);
    connect(btSaveImage, &QPushButton::clicked, this, &TTsDiagramWnd::SaveImageClick);
    // The status line shows the sample count until the pointer first moves over the canvas.
    statusLine->setText(QString::number(diagram_.samples().size()) + QStringLiteral(" samples"));
    resize(760, 560);
}

void TTsDiagramWnd::UnzoomClick() {
    diagram_.setRange(diagram_.fittedRange());
    canvas->redraw();
}

void TTsDiagramWnd::SaveImageClick() {
    auto path = main_.dialogs().saveFile(
        "Save T-S diagram", "PNG Image file (*.png)|*.png|Encapsulated PostScript (*.eps)|*.eps",
        main_.workspace().WorkDir, "png");
    if (!path) return;
    // The save runs inside reportingErrors, with a BusyScope on the progress indicator held for as
    // long as it lasts.
    main_.reportingErrors([&] {
        BusyScope busy(main_.progress());
        diagram_.save(*path);
    });
}

} // namespace quorlen
