// Date field selecting the clicked part.
#include "ui/DateField.h"

#include <QEvent>
#include <QLineEdit>
#include <QMetaObject>

namespace quorlen {

DateField::DateField(QWidget* parent) : QDateEdit(parent) {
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

} // namespace quorlen
