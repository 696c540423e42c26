// The "Derive" dialog: a quantity, the slot it goes into and the mixed-layer threshold.
// What OK does is the toolkit-free DeriveDialogLogic.
#pragma once

#include "app/DeriveDialogLogic.h"

#include <QDialog>

class QComboBox;
class QPushButton;

namespace quorlen {

class NumberEdit;

class TDeriveDlg : public QDialog {
    Q_OBJECT
  public:
    explicit TDeriveDlg(MainFormLogic& main, QWidget* parent = nullptr);

    void btOKClick();

    QComboBox *cbQuantity, *cbSlot;
    NumberEdit* edThreshold;
    QPushButton *btOK, *btCancel;

  private:
    DeriveDialogLogic logic_;
};

// "Derive…" of the Fields menu: the dialog, modal.
void DeriveFieldClick(MainFormLogic& main, QWidget* parent);

} // namespace quorlen
