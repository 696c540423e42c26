// "Gridded data" dialog widgets.
#include "ui/TGrdDataDlg.h"

#include "core/Workspace.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace quorlen {

// Only lays out the widgets. Their texts and check states stay empty until FormShow copies them
// from logic_.form. Each line edit gets this dialog as its event filter, so eventFilter sees its
// focus-out events.
TGrdDataDlg::TGrdDataDlg(GriddedDataLogic& logic, Workspace& ws, Messages& msg, QWidget* parent)
    : QDialog(parent), logic_(logic), ws_(ws), msg_(msg) {
    setObjectName(QStringLiteral("GrdDataDlg"));
    setWindowTitle(QStringLiteral("Gridded data"));
    auto* top = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Which field you would like to replace?"));
    group->setObjectName(QStringLiteral("rgSelectPlace"));
    auto* row = new QHBoxLayout(group);
    // Both radio buttons share the group box as parent, so Qt's default auto-exclusivity lets only
    // one be checked. btOKClick relies on this when it reads only the first button.
    for (int k = 0; k < 2; ++k) {
        place_[k] = new QRadioButton(group);
        row->addWidget(place_[k]);
    }
    top->addWidget(group);
    auto* form = new QFormLayout;
    // Captures `form` by reference and is called only here, while the layout still exists.
    auto edit = [&](const char* name, const char* caption) {
        auto* e = new QLineEdit;
        e->setObjectName(QString::fromLatin1(name));
        e->installEventFilter(this);
        form->addRow(QString::fromLatin1(caption), e);
        return e;
    };
    tfInterpolDistance = edit("tfInterpolDistance", "Distance of interpolation (km) ");
    tfExtrapolDistance = edit("tfExtrapolDistance", "Distance of extrapolation (km) ");
    tfVertInterpolDistance =
        edit("tfVertInterpolDistance", "Distance of vertical interpolation (m) ");
    tfVertExtrapolDistance =
        edit("tfVertExtrapolDistance", "Distance of vertical extrapolation (m) ");
    tfSizeOfAveragingCell = edit("tfSizeOfAveragingCell", "Size of averaging cell (km) ");
    top->addLayout(form);
    chkDefault = new QCheckBox(QStringLiteral("Set as default"));
    chkQuestionable = new QCheckBox(QStringLiteral("Use of questionable data"));
    top->addWidget(chkDefault);
    top->addWidget(chkQuestionable);
    auto* buttons = new QDialogButtonBox;
    QPushButton* ok = buttons->addButton(QStringLiteral("&Ok"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btOK"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("btCancel"));
    connect(ok, &QPushButton::clicked, this, &TGrdDataDlg::btOKClick);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    top->addWidget(buttons);
}

// logic_.FormShow refreshes the form from the workspace model first, and the widgets then mirror
// it. Any rgSelectPlace other than 0 checks the second button. Disabling the parent group box
// disables both radio buttons together.
void TGrdDataDlg::FormShow() {
    logic_.FormShow(ws_.model);
    const GriddedDataForm& f = logic_.form;
    for (int k = 0; k < 2; ++k)
        place_[k]->setText(QString::fromStdString(f.placeCaptions[std::size_t(k)]));
    place_[f.rgSelectPlace == 0 ? 0 : 1]->setChecked(true);
    place_[0]->parentWidget()->setEnabled(f.rgSelectPlaceEnabled);
    tfInterpolDistance->setText(QString::fromStdString(f.tfInterpolDistance));
    tfExtrapolDistance->setText(QString::fromStdString(f.tfExtrapolDistance));
    tfVertInterpolDistance->setText(QString::fromStdString(f.tfVertInterpolDistance));
    tfVertExtrapolDistance->setText(QString::fromStdString(f.tfVertExtrapolDistance));
    tfSizeOfAveragingCell->setText(QString::fromStdString(f.tfSizeOfAveragingCell));
    chkDefault->setChecked(f.chkDefault);
    chkQuestionable->setChecked(f.chkQuestionable);
}

bool TGrdDataDlg::run() {
    // Filling the widgets before exec means each run shows the model as it is now, not the last
    // run's texts.
    FormShow();
    return exec() == QDialog::Accepted;
}

// Every widget is copied into logic_.form before anything is checked, so an OK that is refused
// still leaves the form holding what was typed.
void TGrdDataDlg::btOKClick() {
    GriddedDataForm& f = logic_.form;
    f.rgSelectPlace = place_[0]->isChecked() ? 0 : 1;
    f.tfInterpolDistance = tfInterpolDistance->text().toStdString();
    f.tfExtrapolDistance = tfExtrapolDistance->text().toStdString();
    f.tfVertInterpolDistance = tfVertInterpolDistance->text().toStdString();
    f.tfVertExtrapolDistance = tfVertExtrapolDistance->text().toStdString();
    f.tfSizeOfAveragingCell = tfSizeOfAveragingCell->text().toStdString();
    f.chkDefault = chkDefault->isChecked();
    f.chkQuestionable = chkQuestionable->isChecked();
    // The edits are checked in this order. The first one whose text fails EditExit gets the focus,
    // and OK does nothing more and shows no message. For example, a bad extrapolation distance is
    // caught before the averaging cell size is looked at.
    for (QLineEdit* e : {tfInterpolDistance, tfExtrapolDistance, tfVertInterpolDistance,
                         tfVertExtrapolDistance, tfSizeOfAveragingCell})
        if (!GriddedDataLogic::EditExit(e->text().toStdString())) {
            e->setFocus();
            return;
        }
    // The dialog closes only when the logic accepts the values against the model's cell size and
    // the settings. Any complaint goes through msg_.
    if (logic_.btOKClick(ws_.model.CellSize, ws_.settings, msg_)) accept();
}

// Pulls the focus back to an edit that loses it while its text fails EditExit.
bool TGrdDataDlg::eventFilter(QObject* o, QEvent* e) {
    // A text that is not a number keeps the focus, without a message.
    if (e->type() == QEvent::FocusOut) {
        auto* edit = qobject_cast<QLineEdit*>(o);
        auto reason = static_cast<QFocusEvent*>(e)->reason();
        // Focus lost to a popup or to another window is not checked, so opening a menu or
        // switching applications never traps the user.
        if (edit && reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason &&
            !GriddedDataLogic::EditExit(edit->text().toStdString()))
            QTimer::singleShot(0, edit, [edit] { edit->setFocus(); });
    }
    // The event is always passed on, so the edit still gets its normal focus-out handling.
    return QDialog::eventFilter(o, e);
}

} // namespace quorlen
