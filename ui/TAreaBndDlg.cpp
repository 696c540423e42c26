// Area boundaries dialog: masked coordinate fields, value range, files.
#include "ui/TAreaBndDlg.h"

#include "app/MainFormLogic.h"
#include "ui/NumberEdit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace quorlen {

namespace {

// Filter in "description|patterns" pairs, with patterns split by ";". Both Read and Save pass it
// to the file dialogs.
constexpr const char* BoundariesFilter = "Boundaries|*.bnd|All files|*.*";

// Coordinate edits take free text up to 12 characters, and coordinateTextValid decides whether
// that text is acceptable.
NumberEdit* coordinateEdit(const char* name) {
    auto* e = new NumberEdit;
    e->setObjectName(QString::fromLatin1(name));
    // Free text: a western or southern position shows its hemisphere, a longitude may need a
    // third degree digit.
    e->setMaxLength(12);
    e->setAcceptable(coordinateTextValid);
    return e;
}

// Range edits get no acceptance function of their own, so NumberEdit's default check applies.
NumberEdit* rangeEdit(const char* name) {
    auto* e = new NumberEdit;
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

} // namespace

// request_ stays bound to the caller's AreaBounds, and only a successful OK writes to it. Cancel
// and a refused OK leave it as it was.
TAreaBndDlg::TAreaBndDlg(MainFormLogic& main, const AreaBounds& page, AreaBounds& request,
                         QWidget* parent)
    : QDialog(parent), main_(main), request_(request) {
    setWindowTitle(QStringLiteral("Area boundaries"));
    LatBeginEdit = coordinateEdit("LatBeginEdit");
    LatEndEdit = coordinateEdit("LatEndEdit");
    LonBeginEdit = coordinateEdit("LonBeginEdit");
    LonEndEdit = coordinateEdit("LonEndEdit");
    MinEdit = rangeEdit("MinEdit");
    MaxEdit = rangeEdit("MaxEdit");
    AutoMinMaxCheckBox = new QCheckBox(QStringLiteral("Calculating vertical range"));
    AutoMinMaxCheckBox->setObjectName("AutoMinMaxCheckBox");
    ReadBtn = new QPushButton(QStringLiteral("Read"));
    SaveBtn = new QPushButton(QStringLiteral("Save"));
    OKBtn = new QPushButton(QStringLiteral("OK"));
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"));
    CancelBtn->setObjectName("CancelBtn");

    auto* g = new QGridLayout(this);
    g->addWidget(new QLabel(QStringLiteral("Begin")), 0, 1);
    g->addWidget(new QLabel(QStringLiteral("End")), 0, 2);
    g->addWidget(new QLabel(QStringLiteral("Latitude")), 1, 0);
    g->addWidget(LatBeginEdit, 1, 1);
    g->addWidget(LatEndEdit, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Longitude")), 2, 0);
    g->addWidget(LonBeginEdit, 2, 1);
    g->addWidget(LonEndEdit, 2, 2);
    g->addWidget(AutoMinMaxCheckBox, 3, 0, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Min")), 4, 1);
    g->addWidget(new QLabel(QStringLiteral("Max")), 4, 2);
    g->addWidget(MinEdit, 5, 1);
    g->addWidget(MaxEdit, 5, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ReadBtn);
    buttons->addWidget(SaveBtn);
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    g->addLayout(buttons, 6, 0, 1, 3);

    // QCheckBox::clicked fires only on user clicks, not on setChecked, so showTexts has to sync
    // the Min/Max enabling itself.
    connect(AutoMinMaxCheckBox, &QCheckBox::clicked, this, &TAreaBndDlg::AutoMinMaxCheckBoxClick);
    connect(ReadBtn, &QPushButton::clicked, this, &TAreaBndDlg::Read1Click);
    connect(SaveBtn, &QPushButton::clicked, this, &TAreaBndDlg::Save1Click);
    connect(OKBtn, &QPushButton::clicked, this, &TAreaBndDlg::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Runs last, once every edit exists, because showTexts touches all of them.
    showTexts(areaBoundaryTexts(main.workspace(), page));
}

void TAreaBndDlg::showTexts(const AreaBoundaryTexts& t) {
    LonBeginEdit->setText(QString::fromStdString(t.LonBegin));
    LonEndEdit->setText(QString::fromStdString(t.LonEnd));
    LatBeginEdit->setText(QString::fromStdString(t.LatBegin));
    LatEndEdit->setText(QString::fromStdString(t.LatEnd));
    MinEdit->setText(QString::fromStdString(t.Min));
    MaxEdit->setText(QString::fromStdString(t.Max));
    AutoMinMaxCheckBox->setChecked(t.autoMinMax);
    // setChecked above does not emit clicked, so without this call Min/Max could stay enabled
    // while the box reads checked.
    AutoMinMaxCheckBoxClick();
}

// The braced order must follow AreaBoundaryTexts: longitudes first, then latitudes, then Min, Max
// and the flag. The grid shows latitude first.
AreaBoundaryTexts TAreaBndDlg::texts() const {
    return {LonBeginEdit->value(),
            LonEndEdit->value(),
            LatBeginEdit->value(),
            LatEndEdit->value(),
            MinEdit->value(),
            MaxEdit->value(),
            AutoMinMaxCheckBox->isChecked()};
}

// Disabling keeps the Min/Max texts, so texts() still returns them and saving writes them.
void TAreaBndDlg::AutoMinMaxCheckBoxClick() {
    const bool manual = !AutoMinMaxCheckBox->isChecked();
    MinEdit->setEnabled(manual);
    MaxEdit->setEnabled(manual);
}

// When requestedArea refuses the texts, the dialog stays open with the edits untouched.
void TAreaBndDlg::OKBtnClick() {
    auto r = requestedArea(main_.workspace(), texts());
    if (!r) {
        main_.messages().error(DiscordantValuesMessage);
        return;
    }
    request_ = *r;
    accept();
}

// A cancelled file dialog yields no path. readAreaBoundaries runs before showTexts, so if reading
// throws, reportingErrors reports it and the edits keep their old texts.
void TAreaBndDlg::Read1Click() {
    auto path = main_.dialogs().openFile("Read boundary coordinates", BoundariesFilter,
                                         main_.workspace().WorkDir, "bnd");
    if (!path) return;
    main_.reportingErrors([&] { showTexts(readAreaBoundaries(*path)); });
}

// Saves the texts as typed, without the requestedArea check that OK applies.
void TAreaBndDlg::Save1Click() {
    auto path = main_.dialogs().saveFile("Save boundary coordinates", BoundariesFilter,
                                         main_.workspace().WorkDir, "bnd", "*.bnd");
    if (!path) return;
    main_.reportingErrors([&] { saveAreaBoundaries(*path, texts()); });
}

} // namespace quorlen
