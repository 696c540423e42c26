// About box layout.
#include "ui/AboutBox.h"

#include "app/AppInfo.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorlen {

AboutBox::AboutBox(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About"));
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QString::fromLatin1(ApplicationTitle));
    title->setObjectName(QStringLiteral("title"));
    QFont f = title->font();
    f.setBold(true);
    // The title is shown in bold at 1.5 times the label's default point size.
    f.setPointSizeF(f.pointSizeF() * 1.5);
    title->setFont(f);
    auto* version = new QLabel(QString::fromStdString(versionLine(builtVersion())));
    version->setObjectName(QStringLiteral("version"));
    auto* makers1 = new QLabel(QString::fromLatin1(MakersLine1));
    auto* makers2 = new QLabel(QString::fromLatin1(MakersLine2));
    // QString::arg replaces both %1 markers, so the link shows the address it opens; external
    // links open outside the dialog.
    auto* link = new QLabel(QStringLiteral("<a href=\"%1\">%1</a>").arg(WebAddress));
    link->setObjectName(QStringLiteral("link"));
    link->setOpenExternalLinks(true);
    auto* close = new QPushButton(QStringLiteral("Close"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // The casts give the braced list a single element type, QWidget*, so it can be looped over.
    for (QWidget* w : {static_cast<QWidget*>(title), static_cast<QWidget*>(version),
                       static_cast<QWidget*>(makers1), static_cast<QWidget*>(makers2),
                       static_cast<QWidget*>(link)})
        layout->addWidget(w, 0, Qt::AlignHCenter);
    layout->addSpacing(8);
    layout->addWidget(close, 0, Qt::AlignHCenter);
    // A fixed size constraint makes the dialog take the layout's size hint, so it cannot be
    // resized.
    layout->setSizeConstraint(QLayout::SetFixedSize); // a small fixed dialog
}

// A press anywhere on the dialog's own area closes it as "Close" does; accepting the event keeps
// it from reaching the parent.
void AboutBox::mousePressEvent(QMouseEvent* e) {
    e->accept();
    accept();
}

} // namespace quorlen
