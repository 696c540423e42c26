/*
 * Builds the modal "Derive" dialog from DeriveDialogLogic: the two combo boxes take their captions
 * and default positions from the logic, and the threshold edit takes its starting text from it. OK
 * passes the two chosen positions and the threshold value to the logic's ok and closes the dialog
 * only when that returns true. Cancel just rejects. DeriveFieldClick builds the dialog on the
 * stack and runs it modally.
 */
#include "ui/TDeriveDlg.h"

#include "ui/NumberEdit.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorlen {

namespace {

// Fills the combo with the items in their given order, so a position read back later indexes the
// same caption list. The object name lets the box be looked up by name.
QComboBox* choice(const char* name, const std::vector<std::string>& items, int current) {
    auto* c = new QComboBox;
    c->setObjectName(QString::fromLatin1(name));
    for (const std::string& s : items)
        c->addItem(QString::fromStdString(s));
    c->setCurrentIndex(current);
    return c;
}

} // namespace

TDeriveDlg::TDeriveDlg(MainFormLogic& main, QWidget* parent) : QDialog(parent), logic_(main) {
    setWindowTitle(QStringLiteral("Derive"));
    cbQuantity =
        choice("cbQuantity", logic_.quantityCaptions(), DeriveDialogLogic::DefaultQuantity);
    cbSlot = choice("cbSlot", logic_.slotCaptions(), DeriveDialogLogic::DefaultSlot);
    edThreshold = new NumberEdit(QString::fromStdString(logic_.thresholdText()));
    edThreshold->setObjectName("edThreshold");

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Quantity"), cbQuantity);
    form->addRow(QStringLiteral("Into slot"), cbSlot);
    form->addRow(QString::fromUtf8("Mixed layer: \u03c30 above its surface value by (kg/m\u00b3)"),
                 edThreshold);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    btOK = box->button(QDialogButtonBox::Ok);
    btOK->setObjectName("btOK");
    btCancel = box->button(QDialogButtonBox::Cancel);
    btCancel->setObjectName("btCancel");
    auto* l = new QVBoxLayout(this);
    l->addLayout(form);
    l->addWidget(box);
    connect(btOK, &QPushButton::clicked, this, &TDeriveDlg::btOKClick);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// When ok returns false the dialog stays open with the user's choices kept, so they can be
// corrected and OK pressed again.
void TDeriveDlg::btOKClick() {
    if (logic_.ok(cbQuantity->currentIndex(), cbSlot->currentIndex(), edThreshold->value()))
        accept();
}

void DeriveFieldClick(MainFormLogic& main, QWidget* parent) {
    TDeriveDlg dlg(main, parent);
    dlg.exec();
}

} // namespace quorlen
