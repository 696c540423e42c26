// The ratio dialog: the check box enables the ratio field; OK checks the ratio.
#include "ui/TXYRatioDlg.h"

#include "core/Messages.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorlen {

namespace {
// Leaving the field with a text that is not a number keeps the focus there.
class NumberExit : public QObject {
  public:
    // The filter is parented to the edit, so it is deleted along with the edit.
    NumberExit(QLineEdit* e, XYRatioLogic& l) : QObject(e), edit_(e), logic_(l) {}
    bool eventFilter(QObject*, QEvent* ev) override {
        if (ev->type() == QEvent::FocusOut) {
            // The typed text goes into the logic first, so ratioExit judges what is on screen.
            logic_.ratioText = edit_->text().toStdString();
            if (!logic_.ratioExit())
                QMetaObject::invokeMethod(
                    edit_, [e = edit_] { e->setFocus(); }, Qt::QueuedConnection);
        }
        // Returning false lets the edit still handle its own focus-out.
        return false;
    }

  private:
    QLineEdit* edit_;
    XYRatioLogic& logic_;
};
} // namespace

TXYRatioDlg::TXYRatioDlg(SectionSettings& settings, Messages& msg, QWidget* parent)
    : QDialog(parent), settings_(settings), msg_(msg), logic_(settings) {
    setWindowTitle(QStringLiteral("X/Y ratio"));
    CheckBox1 = new QCheckBox(QStringLiteral("Use X/Y ratio"));
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    Edit1 = new QLineEdit(QString::fromStdString(logic_.ratioText));
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->installEventFilter(new NumberExit(Edit1, logic_));
    CheckBox1->setChecked(logic_.useRatio);
    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(CheckBox1);
    layout->addWidget(Edit1);
    layout->addLayout(buttons);
    connect(CheckBox1, &QCheckBox::toggled, this, [this](bool on) {
        // The logic is updated before sync so that ratioEnabled sees the new state.
        logic_.useRatio = on;
        sync();
    });
    connect(ok, &QPushButton::clicked, this, &TXYRatioDlg::btnOKClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The field's starting enabled state follows the loaded useRatio.
    sync();
}

void TXYRatioDlg::sync() {
    Edit1->setEnabled(logic_.ratioEnabled());
}

void TXYRatioDlg::btnOKClick() {
    // Both values are read again because pressing Enter on the default OK button causes no
    // focus-out, so the field's last text may not yet be in the logic.
    logic_.useRatio = CheckBox1->isChecked();
    logic_.ratioText = Edit1->text().toStdString();
    // An error message keeps the dialog open with the field as typed; with no error the dialog is
    // accepted.
    if (auto error = logic_.ok(settings_)) {
        msg_.error(*error);
        return;
    }
    accept();
}

} // namespace quorlen
