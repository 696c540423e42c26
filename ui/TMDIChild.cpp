// Child window: paint box, popup menu, drawing runs and image saving.
#include "ui/TMDIChild.h"

#include "app/MainFormLogic.h"
#include "display/ImageSaving.h"
#include "display/PostscriptSaving.h"
#include "display/SurferExport.h"
#include "ui/AnalysisCommands.h"
#include "ui/ChildMouse.h"
#include "ui/ContextMenuPlace.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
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
    // Every drawing command lives in the window's popup menu: Tab must reach the picture so
    // that the menu key can open it.
    setFocusPolicy(Qt::StrongFocus);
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

TMDIChild::TMDIChild(MainFormLogic& main, QWidget* parent)
    : QMdiSubWindow(parent), main_(main), view_(main.workspace(), progress_) {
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

    view_.InitChild();
    view_.onDrawing = [this](bool running) { drawingStateChanged(running); };
    mouse_ = new ChildMouse(*this, main);
    buildPopup();
    addAnalysisPopupItems(*this, main_);

    // The picture is drawn for one size; once a resize has settled the drawing runs again
    // at the new one rather than showing the old picture cropped.
    resizeSettled_.setSingleShot(true);
    resizeSettled_.setInterval(ResizeSettleMs);
    connect(&resizeSettled_, &QTimer::timeout, this, [this] {
        if (!drawing_ && view_.redrawWantedAt(pbox_->width(), pbox_->height())) view_.redrawLast();
    });
}

TMDIChild::~TMDIChild() {
    // The paint box outlives this part of the window (Qt deletes children afterwards) and
    // still receives events while it goes; the mouse handler must not see them.
    if (mouse_) pbox_->removeEventFilter(mouse_);
}

void TMDIChild::resizeEvent(QResizeEvent* e) {
    QMdiSubWindow::resizeEvent(e);
    resizeSettled_.start();
}

void TMDIChild::buildPopup() {
    popup_ = new QMenu(this);
    popup_->setObjectName(QStringLiteral("PopupMenu1"));
    popup_->addAction(QStringLiteral("Draw (default)"), this, &TMDIChild::Default1Click);
    QMenu* flat = popup_->addMenu(QStringLiteral("2D"));
    QMenu* solid = popup_->addMenu(QStringLiteral("3D"));
    for (const DrawCommand& c : drawCommands()) {
        if (c.caption.empty()) continue; // script-only drawings
        QMenu* menu = c.case3D ? solid : flat;
        QAction* a =
            menu->addAction(QString::fromUtf8(c.caption.data(), qsizetype(c.caption.size())), this,
                            [this, cmd = &c] { drawCommand(*cmd); });
        commandActions_.push_back({a, &c});
    }
    QMenu* file = popup_->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("Save image"), this, &TMDIChild::Saveasbitmap1Click);
    file->addAction(QStringLiteral("Save image as &postscript"), this,
                    &TMDIChild::Saveaspostscript1Click);
    file->addAction(QStringLiteral("Save data as ASCII for Surfer"), this,
                    &TMDIChild::SaveasASCIIforSurfer1Click);
    mouse_->addPopupItems(popup_, file);
    popup_->addSeparator();
    popup_->addAction(QStringLiteral("Close"), this, &QWidget::close);
    connect(popup_, &QMenu::aboutToShow, this, &TMDIChild::popupAboutToShow);
}

void TMDIChild::popupAboutToShow() {
    for (auto& [action, command] : commandActions_)
        action->setEnabled(isDrawCommandEnabled(*command, main_.workspace().model));
    mouse_->popupAboutToShow();
}

void TMDIChild::contextMenuEvent(QContextMenuEvent* e) {
    if (drawing_) return; // the popup does not open while a drawing runs
    popup_->popup(contextMenuPlace(*e, *pbox_));
}

void TMDIChild::closeEvent(QCloseEvent* e) {
    // The drawing loop is still on the stack below us: stop it and close when it has ended.
    if (drawing_) {
        closeAfterDrawing_ = true;
        Stop();
        e->ignore();
        return;
    }
    view_.GraphicPage.release();
    QMdiSubWindow::closeEvent(e);
}

void TMDIChild::Stop() {
    progress_.StopDrawing = true;
    view_.StopDrawing = true;
}

void TMDIChild::setCaptionFromCurrentField() {
    view_.caption = main_.currentFieldCaption(true);
}

void TMDIChild::drawingStateChanged(bool running) {
    drawing_ = running;
    progress_.StopDrawing = false;
    if (running) {
        mouse_->drawingStarts();
        setWindowTitle(QString::fromStdString(view_.caption));
        view_.setPaintBoxSize(pbox_->width(), pbox_->height());
        pbox_->setGraphicPage(QImage()); // white until the picture is complete
        main_.EnableMenuItems(false);
        return;
    }
    pbox_->setGraphicPage(view_.GraphicPage.image());
    main_.EnableMenuItems(true);
    if (std::string w = view_.nothingDrawnWarning(); !w.empty()) main_.messages().warning(w);
    if (closeAfterDrawing_) QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void TMDIChild::Default1Click() {
    if (drawing_) return;
    setCaptionFromCurrentField();
    DrawDefault(view_);
}

void TMDIChild::drawCommand(const DrawCommand& c) {
    if (drawing_) return;
    setCaptionFromCurrentField();
    runDrawCommand(view_, c);
}

void TMDIChild::Saveasbitmap1Click() {
    Workspace& ws = main_.workspace();
    auto path = main_.dialogs().saveFile(
        "Save image", "All Image files|*.png;*.jpg;*.bmp|All files|*.*", ws.WorkDir, "png");
    if (!path || view_.BlankPage) return;
    main_.reportingErrors([&] {
        BusyScope busy(main_.progress());
        SaveBitmap(view_, *path);
    });
    pbox_->setGraphicPage(view_.GraphicPage.image()); // the stamp stays in the picture
}

void TMDIChild::Saveaspostscript1Click() {
    if (drawing_) return;
    Workspace& ws = main_.workspace();
    auto path = main_.dialogs().saveFile("Save as PostScript",
                                         "Encapsulated PostScript|*.eps|All files|*.*", ws.WorkDir,
                                         "eps", "*.eps");
    if (!path) return;
    // The drawing runs again with the output open and writes it.
    main_.reportingErrors([&] { SaveAsPostscript(view_, *path); });
}

void TMDIChild::SaveasASCIIforSurfer1Click() {
    Workspace& ws = main_.workspace();
    auto path = main_.dialogs().saveFile("Save as ASCII for Surfer",
                                         "ASCII (Comma Separated Variables)|*.csv|All files|*.*",
                                         ws.WorkDir, "csv", "*.csv");
    if (!path || view_.BlankPage) return;
    main_.reportingErrors([&] {
        BusyScope busy(main_.progress());
        SaveSurfer(view_, *path);
    });
}

void TMDIChild::redrawLast() {
    if (!drawing_) view_.redrawLast();
}

void TMDIChild::runWorks(const TDrawWorkList& works) {
    if (drawing_) return;
    view_.DrawWorkList = works;
    view_.ExecDrawWork();
}

void TMDIChild::setPaintBoxSize(int width, int height) {
    showNormal();
    pbox_->setFixedSize(width, height);
    adjustSize();
    view_.setPaintBoxSize(width, height);
}

} // namespace quorlen
