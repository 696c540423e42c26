// Import gridded field dialog: variable, time step and slot.
#include "ui/TImportGriddedDlg.h"

#include "app/MainFormLogic.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSpinBox>

namespace quorlen {

// Fills both lists from logic_.form, then lets showForm pick the current entries from the same
// form, so the widgets only ever mirror the logic. The slot list has no handler of its own: its
// choice is read once, in accept().
TImportGriddedDlg::TImportGriddedDlg(ImportGriddedLogic& logic, MainFormLogic& main,
                                     QWidget* parent)
    : QDialog(parent), logic_(logic), main_(main) {
    setWindowTitle(QStringLiteral("Import gridded field"));
    cbVariable = new QComboBox;
    cbVariable->setObjectName("cbVariable");
    for (const std::string& v : logic_.form.variables)
        cbVariable->addItem(QString::fromStdString(v));
    cbSlot = new QComboBox;
    cbSlot->setObjectName("cbSlot");
    for (const std::string& s : logic_.form.slotNames)
        cbSlot->addItem(QString::fromStdString(s));
    edStep = new QSpinBox;
    edStep->setObjectName("edStep");
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* f = new QFormLayout(this);
    f->addRow(QStringLiteral("Variable"), cbVariable);
    f->addRow(QStringLiteral("Time step"), edStep);
    f->addRow(QStringLiteral("Into"), cbSlot);
    f->addRow(buttons);
    // A new variable can change the form, such as its number of time steps, so the whole form is
    // shown again after chooseVariable.
    connect(cbVariable, &QComboBox::currentIndexChanged, this, [this](int i) {
        logic_.chooseVariable(i);
        showForm();
    });
    showForm();
}

// The range is 1 to max(steps, 1), so a variable with no steps still gets the valid range 1..1.
// The box is disabled unless there is a real choice: with steps = 1 it shows 1 and is greyed, and
// with steps = 12 it offers 1..12.
void TImportGriddedDlg::showForm() {
    const ImportGriddedForm& f = logic_.form;
    cbVariable->setCurrentIndex(f.variable);
    cbSlot->setCurrentIndex(f.slot);
    edStep->setRange(1, std::max(f.steps, 1));
    edStep->setValue(f.step);
    edStep->setEnabled(f.steps > 1);
}

// Slot and step are copied into the form before ok() reads it. When ok() refuses, the early return
// keeps the dialog open with the user's choices. Only a success tells the main form that the field
// names changed.
void TImportGriddedDlg::accept() {
    logic_.form.slot = cbSlot->currentIndex();
    logic_.form.step = edStep->value();
    if (!logic_.ok(main_.workspace(), main_.messages(), &main_.progress())) return;
    main_.fieldNamesChanged();
    QDialog::accept();
}

// A cancelled file choice, or a file that open() refuses, ends here without a dialog. The dialog
// holds logic by reference; both live on this stack until exec() returns.
void ImportGriddedFieldClick(MainFormLogic& main, QWidget* parent) {
    const auto path = main.dialogs().openFile("Import gridded field",
                                              "netCDF files|*.nc;*.nc4;*.cdf|All files|*.*",
                                              main.workspace().WorkDir);
    if (!path) return;
    ImportGriddedLogic logic;
    if (!logic.open(*path, main.workspace().model, main.messages())) return;
    TImportGriddedDlg dlg(logic, main, parent);
    dlg.exec();
}

} // namespace quorlen
