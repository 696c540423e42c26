// Child window frame and its paint box.
#include "ui/TMDIChild.h"

#include <QFrame>
#include <QPainter>
#include <QVBoxLayout>

namespace quorlen {

PaintBox::PaintBox(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setMouseTracking(true);
}

void PaintBox::setGraphicPage(QImage image) {
    GraphicPage = std::move(image);
    update();
}

void PaintBox::paintEvent(QPaintEvent*) {
    if (GraphicPage.isNull()) return;
    QPainter painter(this);
    painter.drawImage(0, 0, GraphicPage);
}

TMDIChild::TMDIChild(QWidget* parent) : QMdiSubWindow(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("MDI Child"));
    auto* panel = new QFrame;
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setAutoFillBackground(true);
    QPalette p = panel->palette();
    p.setColor(QPalette::Window, Qt::white);
    panel->setPalette(p);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(1, 1, 1, 1);
    pbox_ = new PaintBox(panel);
    pbox_->setObjectName(QStringLiteral("PBox1"));
    layout->addWidget(pbox_);
    setWidget(panel);
    resize(640, 480);
}

} // namespace quorlen
