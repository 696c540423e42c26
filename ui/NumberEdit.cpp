// Edit fields that keep the focus until their text is acceptable.
#include "ui/NumberEdit.h"

#include "core/Format.h"

#include <QFocusEvent>
#include <QTimer>

namespace quorlen {

NumberEdit::NumberEdit(const QString& text, QWidget* parent)
    : QLineEdit(text, parent),
      acceptable_([](const std::string& s) { return parseReal(s).has_value(); }) {}

std::string NumberEdit::value() const {
    if (inputMask().isEmpty()) return text().toStdString();
    std::string digits;
    for (QChar c : text())
        if (c.isDigit()) digits += char(c.unicode());
    return digits;
}

void NumberEdit::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    // Leaving the window (another application, a message box) is not leaving the field.
    if (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason) return;
    if (!acceptable() && isEnabled() && isVisible())
        QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
}

} // namespace quorlen
