// Supersede dialog: operands, coefficients, operation, result name and assignment.
#include "ui/TSupersedeDlg.h"

#include "app/MainFormLogic.h"
#include "core/Format.h"
#include "core/Palette.h"
#include "ui/NumberEdit.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace quorlen {

namespace {

// A framed group of radio buttons, the button ids being the item indices.
QButtonGroup* radioGroup(QWidget* owner, const char* name, const QString& title, int items,
                         int checked, QGroupBox*& box) {
    // Builds the frame and an unlabelled button for each id from 0 to items-1. Captions are set
    // later by the caller. `checked` must lie in that range, since the button it names is
    // dereferenced.
    box = new QGroupBox(title);
    box->setObjectName(QString::fromLatin1(name));
    auto* group = new QButtonGroup(owner);
    group->setObjectName(QString::fromLatin1(name));
    auto* l = new QVBoxLayout(box);
    for (int i = 0; i < items; ++i) {
        auto* b = new QRadioButton;
        group->addButton(b, i);
        l->addWidget(b);
    }
    group->button(checked)->setChecked(true);
    return group;
}

} // namespace

TSupersedeDlg::TSupersedeDlg(MainFormLogic& main, QWidget* parent)
    : QDialog(parent), main_(main), supersede_(main.workspace().model) {
    setWindowTitle(QStringLiteral("Supersede"));
    QGroupBox *op1Box, *operationBox, *op2Box, *resultBox;
    // Both operand groups offer the same three captions, with the first operand defaulting to id 0
    // and the second to id 1. The result group offers only the first two.
    rbOp1 = radioGroup(this, "rbOp1", QString(), 3, 0, op1Box);
    rbOperation = radioGroup(this, "rbOperation", QString(), 4, 0, operationBox);
    rbOp2 = radioGroup(this, "rbOp2", QString(), 3, 1, op2Box);
    rbResult = radioGroup(this, "rbResult", QStringLiteral("Assign result to "), 2, 0, resultBox);
    // The order of this list fixes the ids, so 0 to 3 stand for +, -, * and /. These ids are cast
    // to Operation when the dialog runs.
    const char* ops[] = {"+", "-", "*", "/"};
    for (int i = 0; i < 4; ++i)
        rbOperation->button(i)->setText(QString::fromLatin1(ops[i]));
    edCoef1 = new NumberEdit(QStringLiteral("1.0"));
    edCoef1->setObjectName("edCoef1");
    edCoef2 = new NumberEdit(QStringLiteral("1.0"));
    edCoef2->setObjectName("edCoef2");
    edResultName = new QLineEdit;
    edResultName->setObjectName("edResultName");
    btRun = new QPushButton(QStringLiteral("Run"));
    btRun->setObjectName("btRun");
    btAssign = new QPushButton(QStringLiteral("Assign"));
    btAssign->setObjectName("btAssign");
    // Stays disabled until a run succeeds, so there is always a computed result to assign.
    btAssign->setEnabled(false);
    btExit = new QPushButton(QStringLiteral("Exit"));
    btExit->setObjectName("btExit");
    Label3 =
        new QLabel(QString::fromUtf8("Salinity unit is PSU, Oxygen is ml/l and all other "
                                     "chemical characteristics in the RUVO are in \u00B5mol/l"));
    Label3->setObjectName("Label3");
    Label3->setWordWrap(true);

    // Row 0 reads as coefficient * operand, operation, coefficient * operand over columns 0 to 6.
    // The result group spans rows 1 and 2 in columns 4 to 6, and the note and buttons fill the
    // full width below.
    auto* g = new QGridLayout(this);
    g->addWidget(edCoef1, 0, 0);
    g->addWidget(new QLabel(QStringLiteral("*")), 0, 1);
    g->addWidget(op1Box, 0, 2);
    g->addWidget(operationBox, 0, 3);
    g->addWidget(edCoef2, 0, 4);
    g->addWidget(new QLabel(QStringLiteral("*")), 0, 5);
    g->addWidget(op2Box, 0, 6);
    g->addWidget(new QLabel(QStringLiteral("Result name")), 1, 0);
    g->addWidget(edResultName, 1, 1, 1, 3);
    g->addWidget(resultBox, 1, 4, 2, 3);
    g->addWidget(Label3, 3, 0, 1, 7);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btRun);
    buttons->addWidget(btAssign);
    buttons->addWidget(btExit);
    g->addLayout(buttons, 4, 0, 1, 7);

    connect(btRun, &QPushButton::clicked, this, &TSupersedeDlg::btRunClick);
    connect(btAssign, &QPushButton::clicked, this, &TSupersedeDlg::btAssignClick);
    // Exit closes through accept(), which still passes through done() and so still resets the
    // palette ranges.
    connect(btExit, &QPushButton::clicked, this, &QDialog::accept);
    // Fills in the operand and result captions, which radioGroup left empty.
    refreshCaptions();
}

void TSupersedeDlg::refreshCaptions() {
    // Entries 0 to 2 caption both operand groups, and entries 0 and 1 caption the two result
    // targets.
    const auto names = supersede_.operandCaptions();
    for (int i = 0; i < 3; ++i) {
        rbOp1->button(i)->setText(QString::fromStdString(names[std::size_t(i)]));
        rbOp2->button(i)->setText(QString::fromStdString(names[std::size_t(i)]));
    }
    for (int i = 0; i < 2; ++i)
        rbResult->button(i)->setText(QString::fromStdString(names[std::size_t(i)]));
}

void TSupersedeDlg::btRunClick() {
    // The first coefficient that does not pass its edit's check takes the focus, and nothing runs.
    for (NumberEdit* e : {edCoef1, edCoef2})
        if (!e->acceptable()) {
            e->setFocus();
            return;
        }
    bool ok = false;
    {
        // The busy scope ends with the block, so it covers only the run itself.
        BusyScope busy(main_.progress());
        ok = supersede_.run(edResultName->text().toStdString(), Operand(rbOp1->checkedId()),
                            *parseReal(edCoef1->value()), Operation(rbOperation->checkedId()),
                            *parseReal(edCoef2->value()), Operand(rbOp2->checkedId()),
                            main_.messages());
    }
    // A failed run leaves the Assign button and the captions as they were.
    if (!ok) return;
    refreshCaptions();
    btAssign->setEnabled(true);
}

void TSupersedeDlg::btAssignClick() {
    // The checked id, 0 or 1, selects which of the two targets receives the result.
    supersede_.assign(rbResult->checkedId());
    main_.fieldNamesChanged();
    refreshCaptions();
}

void TSupersedeDlg::done(int r) {
    // Assigned values change the ranges of the palettes, however the dialog is closed.
    Workspace& ws = main_.workspace();
    // done() sees every way the dialog closes (Exit, Escape and the close box), so the ranges are
    // recomputed after any assignment.
    SetMinMaxPalette(ws.model, ws.display);
    QDialog::done(r);
}

} // namespace quorlen
