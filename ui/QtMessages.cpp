// Message boxes for warnings, errors, information and Yes/No questions.
#include "ui/QtMessages.h"

#include <QApplication>
#include <QCursor>
#include <QMessageBox>

namespace quorlen {

namespace {

// Shared by the three one-button messages. The arrow cursor is pushed before the modal box and
// popped after it, so whatever cursor lay beneath, such as the hourglass of Progress::busy, comes
// back when the box closes.
void show(QWidget* parent, QMessageBox::Icon icon, const char* title, const std::string& text) {
    QApplication::setOverrideCursor(QCursor(Qt::ArrowCursor)); // no hourglass over a question to a person
    QMessageBox box(icon, QString::fromLatin1(title), QString::fromStdString(text), QMessageBox::Ok,
                    parent);
    box.exec();
    QApplication::restoreOverrideCursor();
}

} // namespace

void QtMessages::warning(const std::string& text) {
    show(parent_, QMessageBox::Warning, "Warning", text);
}

void QtMessages::error(const std::string& text) {
    show(parent_, QMessageBox::Critical, "Error", text);
}

void QtMessages::information(const std::string& text) {
    show(parent_, QMessageBox::Information, "Information", text);
}

// The unattended answer is not used here. The box always waits for a person to choose Yes or No.
Answer QtMessages::confirm(const std::string& text, Answer) {
    QApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
    auto b = QMessageBox::question(parent_, QStringLiteral("Confirm"), QString::fromStdString(text),
                                   QMessageBox::Yes | QMessageBox::No);
    QApplication::restoreOverrideCursor();
    // Any result other than Yes counts as No.
    return b == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

} // namespace quorlen
