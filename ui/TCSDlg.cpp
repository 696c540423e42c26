// The cross-section window.
#include "ui/TCSDlg.h"

#include "analysis/XYRatioLogic.h"
#include "app/MainFormLogic.h"
#include "ui/TXYRatioDlg.h"
#include "ui/WindowPlace.h"

#include <QActionGroup>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>

namespace quorlen {

// Each new window resets CSQuality to 1, which matches the "Highest" entry that the menu loop
// checks first.
TCSDlg::TCSDlg(MainFormLogic& main, QWidget* parent)
    : QWidget(parent, Qt::Window), main_(main), view_(main.workspace()) {
    setAttribute(Qt::WA_DeleteOnClose); // the next request creates a new window
    setObjectName(QStringLiteral("CSDlg"));
    setMouseTracking(true);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setToolTip(QStringLiteral("Press right button to show menu"));
    Workspace& ws = main.workspace();
    view_.title = main.currentFieldCaption(false);
    view_.iCSField = ws.model.CurField;
    ws.section.CSQuality = 1;
    setWindowTitle(QString::fromStdString(view_.title));

    popup_ = new QMenu(this);
    popup_->addAction(QStringLiteral("&Start"), this, &TCSDlg::CS_Draw);
    popup_->addAction(QStringLiteral("X/Y ratio"), this, &TCSDlg::XYRatioClick);
    QMenu* quality = popup_->addMenu(QStringLiteral("&Quality"));
    // A QActionGroup is exclusive by default, so checking one quality level unchecks the rest.
    auto* group = new QActionGroup(this);
    int n = 0;
    // n is incremented before each lambda captures it by value. Highest sets CSQuality to 1, High
    // to 2, and so on down to Lowest at 5.
    for (const char* name : {"Highest", "High", "Medium", "Low", "Lowest"}) {
        QAction* a = quality->addAction(QString::fromLatin1(name));
        a->setCheckable(true);
        a->setChecked(++n == 1);
        group->addAction(a);
        connect(a, &QAction::triggered, this, [&ws, n] { ws.section.CSQuality = n; });
    }
    file_ = popup_->addMenu(QStringLiteral("&File"));
    file_->addAction(QStringLiteral("&Save image"), this, &TCSDlg::SaveImageClick);
    file_->addAction(QStringLiteral("Save image as &postscript"), this,
                     &TCSDlg::SavePostscriptClick);
    popup_->addAction(QStringLiteral("&Close"), this, &QWidget::close);
    // Re-evaluated each time the menu opens, so File is disabled while the view is Blank.
    connect(popup_, &QMenu::aboutToShow, this, [this] { file_->setEnabled(!view_.Blank); });
    resize(640, 400);
}

// Only direct children are searched. This works because showFor creates the window with mainWindow
// as its parent, which keeps one window per main window.
TCSDlg* TCSDlg::find(QWidget* mainWindow) {
    return mainWindow ? mainWindow->findChild<TCSDlg*>(QString(), Qt::FindDirectChildrenOnly)
                      : nullptr;
}

// When no window exists, mainWindow is dereferenced for openBeside, so it must not be null then. A
// window that is already visible is redrawn explicitly, because show() would trigger no showEvent.
TCSDlg* TCSDlg::showFor(MainFormLogic& main, QWidget* mainWindow) {
    TCSDlg* d = find(mainWindow);
    if (!d) {
        d = new TCSDlg(main, mainWindow);
        openBeside(*d, *mainWindow);
    }
    if (d->isVisible())
        d->CS_Draw();
    else
        d->show(); // showing draws
    d->raise();
    return d;
}

// Errors raised while drawing are reported, not propagated. If nothing was drawn, status slot 0
// gives the reason. update() repaints in either case.
void TCSDlg::CS_Draw() {
    main_.reportingErrors([&] {
        BusyScope busy(main_.progress());
        view_.CS_Draw(width(), height());
    });
    if (!view_.sectionDrawn())
        main_.view().setStatusText(0, "Cross section: " + view_.emptyReason());
    update();
}

// Every show drops the kept ratio and takes the current shape. For example, 640x400 gives CSRatio
// 1.6. max(1, height) prevents division by zero.
void TCSDlg::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    SectionSettings& s = main_.workspace().section;
    s.CSKeepRatio = false;
    s.CSRatio = double(width()) / std::max(1, height());
    CS_Draw();
}

// When the ratio is kept, the height is corrected to match the width. resizing_ stops the nested
// resizeEvent that the inner resize can cause from correcting again. When the ratio is not kept,
// CSRatio follows the window instead.
void TCSDlg::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    SectionSettings& s = main_.workspace().section;
    if (s.CSKeepRatio && !resizing_) {
        const int h = heightForRatio(width(), s.CSRatio);
        if (h != height()) {
            resizing_ = true;
            resize(width(), h);
            resizing_ = false;
        }
    } else if (!s.CSKeepRatio) {
        s.CSRatio = double(width()) / std::max(1, height());
    }
    if (isVisible()) CS_Draw();
}

// The window size is recorded before the blank check, so the settings hold the size even when
// there is nothing to draw.
void TCSDlg::paintEvent(QPaintEvent*) {
    SectionSettings& s = main_.workspace().section;
    s.CSWindowHeight = height();
    s.CSWindowWidth = width();
    if (view_.Blank || view_.Map.isNull()) return;
    QPainter p(this);
    p.drawImage(0, 0, view_.Map.image());
}

// readout turns the cursor position into depth and value texts for status slots 1 and 2.
// leaveEvent blanks those slots again.
void TCSDlg::mouseMoveEvent(QMouseEvent* e) {
    auto [depth, value] = view_.readout(int(e->position().x()), int(e->position().y()));
    main_.view().setStatusText(1, depth);
    main_.view().setStatusText(2, value);
}

void TCSDlg::leaveEvent(QEvent* e) {
    QWidget::leaveEvent(e);
    main_.view().setStatusText(1, "");
    main_.view().setStatusText(2, "");
}

void TCSDlg::contextMenuEvent(QContextMenuEvent* e) {
    popup_->exec(e->globalPos());
}

// TXYRatioDlg edits the section settings directly. On accept, the height is refit only when the
// ratio is kept, and that resize redraws through resizeEvent.
void TCSDlg::XYRatioClick() {
    SectionSettings& s = main_.workspace().section;
    TXYRatioDlg d(s, main_.messages(), this);
    if (d.exec() != QDialog::Accepted) return;
    if (s.CSKeepRatio) resize(width(), heightForRatio(width(), s.CSRatio));
}

// The path is asked for first. A blank view then writes nothing.
void TCSDlg::SaveImageClick() {
    auto path =
        main_.dialogs().saveFile("Save image", "All Image files|*.png;*.jpg;*.bmp|All files|*.*",
                                 main_.workspace().WorkDir, "png");
    if (!path || view_.Blank) return;
    main_.reportingErrors([&] {
        BusyScope busy(main_.progress());
        view_.SaveBitmap(*path);
    });
    update();
}

// The current window size is passed, so the PostScript output uses the on-screen dimensions.
void TCSDlg::SavePostscriptClick() {
    auto path = main_.dialogs().saveFile("Save as PostScript",
                                         "Encapsulated PostScript|*.eps|All files|*.*",
                                         main_.workspace().WorkDir, "eps", "*.eps");
    if (!path) return;
    main_.reportingErrors([&] {
        BusyScope busy(main_.progress());
        view_.SaveAsPostscript(*path, width(), height());
    });
    update();
}

} // namespace quorlen
