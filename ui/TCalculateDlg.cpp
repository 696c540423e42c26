// Calculate dialog: edits in, result texts out.
#include "ui/TCalculateDlg.h"

#include "app/MainFormLogic.h"
#include "core/Format.h"
#include "core/Palette.h"
#include "ui/NumberEdit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <tuple>

namespace quorlen {

namespace {

// Result fields are read-only and only OKBtnClick fills them.
QLineEdit* resultText(const char* name) {
    auto* e = new QLineEdit;
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    e->setMinimumWidth(170);
    return e;
}

// The starting text is v formatted by fmtGeneral with 7.
NumberEdit* numberEdit(const char* name, double v) {
    auto* e = new NumberEdit(QString::fromStdString(fmtGeneral(v, 7)));
    e->setObjectName(QString::fromLatin1(name));
    e->setMaximumWidth(90);
    return e;
}

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace

// The initial numbers come from a default-constructed CalculateParams. The field labels use the
// model's names for fSalinity and fTemperature.
TCalculateDlg::TCalculateDlg(MainFormLogic& main, const CalculateArea& area, QWidget* parent)
    : QDialog(parent), main_(main), area_(area) {
    setWindowTitle(QStringLiteral("Calculate"));
    // The dialog is not deleted on close, so its owner keeps it, and levelSuffix_ carries over
    // between runs.
    setAttribute(Qt::WA_DeleteOnClose, false);
    const Model& m = main.workspace().model;
    CalculateParams d;

    cbHoriz = new QCheckBox(QStringLiteral("Horizontal surfaces"));
    cbHoriz->setObjectName("cbHoriz");
    cbFld1Iso = new QCheckBox(QStringLiteral("Isosurfaces of ") + q(m.fieldName(fSalinity)));
    cbFld1Iso->setObjectName("cbFld1Iso");
    cbFld2Iso = new QCheckBox(QStringLiteral("Isosurfaces of ") + q(m.fieldName(fTemperature)));
    cbFld2Iso->setObjectName("cbFld2Iso");
    UpHorEdit = numberEdit("UpHorEdit", d.a);
    DownHorEdit = numberEdit("DownHorEdit", d.b);
    UpFld1Edit = numberEdit("UpFld1Edit", d.lo1);
    DownFld1Edit = numberEdit("DownFld1Edit", d.hi1);
    UpFld2Edit = numberEdit("UpFld2Edit", d.lo2);
    DownFld2Edit = numberEdit("DownFld2Edit", d.hi2);
    Fld1CoefEdit = numberEdit("Fld1CoefEdit", d.c1);
    Fld2CoefEdit = numberEdit("Fld2CoefEdit", d.c2);
    lbFld1 = new QLabel(q(m.fieldName(fSalinity)));
    lbFld1->setObjectName("lbFld1");
    lbFld2 = new QLabel(q(m.fieldName(fTemperature)));
    lbFld2->setObjectName("lbFld2");
    VolumeText = resultText("VolumeText");
    BottomAreaText = resultText("BottomAreaText");
    Fld1AmountText = resultText("Fld1AmountText");
    Fld2AmountText = resultText("Fld2AmountText");
    Fld1AmountCoefText = resultText("Fld1AmountCoefText");
    Fld2AmountCoefText = resultText("Fld2AmountCoefText");
    Fld1ConcentrationText = resultText("Fld1ConcentrationText");
    Fld2ConcentrationText = resultText("Fld2ConcentrationText");
    btRun = new QPushButton(QStringLiteral("Run"));
    btRun->setObjectName("btRun");
    btRun->setDefault(true);
    btExit = new QPushButton(QStringLiteral("Exit"));
    btExit->setObjectName("btExit");

    auto* g = new QGridLayout(this);
    // The loop post-increments r, so it ends at 3. The --r below makes the next ++r land on row 3:
    // volume on 3, bottom area on 4, field one on 5–7, field two on 8–10, buttons on 11.
    int r = 0;
    // Each box with its two edits side by side, upper bound first.
    for (auto [box, up, down] : {std::tuple{cbHoriz, UpHorEdit, DownHorEdit},
                                 {cbFld1Iso, UpFld1Edit, DownFld1Edit},
                                 {cbFld2Iso, UpFld2Edit, DownFld2Edit}}) {
        auto* edits = new QHBoxLayout;
        edits->addWidget(up);
        edits->addWidget(down);
        edits->addStretch();
        g->addWidget(box, r, 0);
        g->addLayout(edits, r++, 1, 1, 5);
    }
    --r;
    g->addWidget(new QLabel(QStringLiteral("Volume (km^3)")), ++r, 0);
    g->addWidget(VolumeText, r, 1, 1, 4);
    g->addWidget(new QLabel(QStringLiteral("Bottom area (km^2)")), ++r, 0);
    g->addWidget(BottomAreaText, r, 1, 1, 4);
    struct Row {
        QLabel* name;
        QLineEdit *amount, *coefText, *mean;
        NumberEdit* coef;
    } rows[] = {{lbFld1, Fld1AmountText, Fld1AmountCoefText, Fld1ConcentrationText, Fld1CoefEdit},
                {lbFld2, Fld2AmountText, Fld2AmountCoefText, Fld2ConcentrationText, Fld2CoefEdit}};
    // Each field takes three grid rows: its name, then amount * coefficient = result, then the
    // mean.
    for (const Row& row : rows) {
        g->addWidget(row.name, ++r, 0);
        g->addWidget(new QLabel(QStringLiteral("Amount (unit*km^3)")), ++r, 0);
        g->addWidget(row.amount, r, 1);
        g->addWidget(new QLabel(QStringLiteral("*")), r, 2, Qt::AlignCenter);
        g->addWidget(row.coef, r, 3);
        g->addWidget(new QLabel(QStringLiteral("=")), r, 4, Qt::AlignCenter);
        g->addWidget(row.coefText, r, 5);
        g->addWidget(new QLabel(QStringLiteral("Mean value")), ++r, 0);
        g->addWidget(row.mean, r, 1);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btRun);
    buttons->addWidget(btExit);
    g->addLayout(buttons, ++r, 0, 1, 6);

    // toggled also fires on programmatic changes. The call after the connections sets the initial
    // state, where unchecked boxes hide their edits.
    for (QCheckBox* c : {cbHoriz, cbFld1Iso, cbFld2Iso})
        connect(c, &QCheckBox::toggled, this, &TCalculateDlg::showEdits);
    connect(btRun, &QPushButton::clicked, this, &TCalculateDlg::OKBtnClick);
    connect(btExit, &QPushButton::clicked, this, &QDialog::accept);
    showEdits();
}

// Hiding leaves the texts in place, and OKBtnClick still checks and reads the hidden edits.
void TCalculateDlg::showEdits() {
    UpHorEdit->setVisible(cbHoriz->isChecked());
    DownHorEdit->setVisible(cbHoriz->isChecked());
    UpFld1Edit->setVisible(cbFld1Iso->isChecked());
    DownFld1Edit->setVisible(cbFld1Iso->isChecked());
    UpFld2Edit->setVisible(cbFld2Iso->isChecked());
    DownFld2Edit->setVisible(cbFld2Iso->isChecked());
}

// All eight edits are checked, hidden ones included, before any value is read.
void TCalculateDlg::OKBtnClick() {
    // An edit still holding a text that is no number gets the focus and nothing runs.
    for (NumberEdit* e : {UpHorEdit, DownHorEdit, UpFld1Edit, DownFld1Edit, UpFld2Edit,
                          DownFld2Edit, Fld1CoefEdit, Fld2CoefEdit})
        if (!e->acceptable()) {
            e->setFocus();
            return;
        }
    // Every edit passed acceptable() above, so parseReal's result is dereferenced without a check.
    auto num = [](NumberEdit* e) { return *parseReal(e->value()); };
    CalculateParams p;
    p.horizontal = cbHoriz->isChecked();
    p.a = num(UpHorEdit);
    p.b = num(DownHorEdit);
    p.iso1 = cbFld1Iso->isChecked();
    p.lo1 = num(UpFld1Edit);
    p.hi1 = num(DownFld1Edit);
    p.iso2 = cbFld2Iso->isChecked();
    p.lo2 = num(UpFld2Edit);
    p.hi2 = num(DownFld2Edit);
    p.c1 = num(Fld1CoefEdit);
    p.c2 = num(Fld2CoefEdit);

    Workspace& ws = main_.workspace();
    // A refusal shows its message and returns before the clearing below, so the previous results
    // stay visible.
    if (auto why = calculateParamsRefusal(ws.model, p)) {
        main_.messages().error(*why);
        return;
    }
    CalculateResult result;
    {
        // The busy state covers clearing, computing and display. It ends before the empty-cells
        // message.
        BusyScope busy(main_.progress());
        for (QLineEdit* e :
             {VolumeText, BottomAreaText, Fld1AmountText, Fld2AmountText, Fld1AmountCoefText,
              Fld2AmountCoefText, Fld1ConcentrationText, Fld2ConcentrationText})
            e->clear();
        result = calculateVolumes(ws.model, ws.projection, area_, p);
        // When the calculation wrote a thickness field into the model, the field names are
        // refreshed and the palette range is recomputed.
        if (result.wroteThickness) {
            main_.fieldNamesChanged();
            SetMinMaxPalette(ws.model, ws.display);
        }
        // The suffix from the previous run goes into levelSuffixAfter, and the new one is kept for
        // the next run.
        levelSuffix_ = levelSuffixAfter(result, levelSuffix_);
        CalculateTexts t = calculateTexts(result, p, levelSuffix_);
        VolumeText->setText(q(t.volume));
        BottomAreaText->setText(q(t.bottomArea));
        Fld1AmountText->setText(q(t.amount[0]));
        Fld2AmountText->setText(q(t.amount[1]));
        Fld1AmountCoefText->setText(q(t.amountCoef[0]));
        Fld2AmountCoefText->setText(q(t.amountCoef[1]));
        Fld1ConcentrationText->setText(q(t.mean[0]));
        Fld2ConcentrationText->setText(q(t.mean[1]));
    }
    // Reported after the results are shown, so the texts stay filled while the message is up.
    if (result.emptyCells) main_.messages().error(EmptyCellsMessage);
}

} // namespace quorlen
