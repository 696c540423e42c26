// Date field selecting the clicked part.
#include "ui/DateField.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaObject>

namespace quorlen {

DateField::DateField(QWidget* parent) : QDateEdit(parent) {
    // With keyboard tracking off, the date is not committed digit by digit. The filter sits on the
    // line edit because that is the widget clicks reach.
    setKeyboardTracking(false);
    lineEdit()->installEventFilter(this);
}

bool DateField::eventFilter(QObject* watched, QEvent* e) {
    if (watched == lineEdit() && e->type() == QEvent::MouseButtonRelease)
        // After the edit has placed its cursor: a drag that selected text keeps it.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!lineEdit()->hasSelectedText()) setSelectedSection(currentSection());
            },
            Qt::QueuedConnection);
    return QDateEdit::eventFilter(watched, e);
}

void DateField::keyPressEvent(QKeyEvent* e) {
    const QString t = e->text();
    const bool digit = t.size() == 1 && t[0].isDigit();
    // Swallows a "-" once, right after a digit moved the field on, so it does not skip the next
    // part.
    if (t == QStringLiteral("-") && movedOn_) {
        movedOn_ = false;
        e->accept();
        return;
    }
    // With the whole text selected, the digit goes to the first part instead of the current one.
    if (digit && lineEdit()->selectedText() == lineEdit()->text()) setSelectedSection(sectionAt(0));
    const Section before = currentSection();
    QDateEdit::keyPressEvent(e);
    // Set only when this digit moved the field to another part; any other key clears it.
    movedOn_ = digit && currentSection() != before;
}

} // namespace quorlen
