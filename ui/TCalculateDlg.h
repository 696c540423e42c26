// The "Calculate" dialog: volumes, bottom area, amounts and mean values of the two 3D fields
// over the area of the child window it was opened from. The computation is the
// toolkit-free calculateVolumes; this class binds the controls to it.
#pragma once

#include "analysis/Calculate.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quorlen {

class MainFormLogic;
class NumberEdit;

class TCalculateDlg : public QDialog {
    Q_OBJECT
  public:
    // The area is the child's page as it is now.
    TCalculateDlg(MainFormLogic& main, const CalculateArea& area, QWidget* parent = nullptr);

    // "Run".
    void OKBtnClick();

    QCheckBox *cbHoriz, *cbFld1Iso, *cbFld2Iso;
    NumberEdit *UpHorEdit, *DownHorEdit, *UpFld1Edit, *DownFld1Edit, *UpFld2Edit, *DownFld2Edit,
        *Fld1CoefEdit, *Fld2CoefEdit;
    QLabel *lbFld1, *lbFld2;
    QLineEdit *VolumeText, *BottomAreaText, *Fld1AmountText, *Fld2AmountText, *Fld1AmountCoefText,
        *Fld2AmountCoefText, *Fld1ConcentrationText, *Fld2ConcentrationText;
    QPushButton *btRun, *btExit;

  private:
    void showEdits();

    MainFormLogic& main_;
    CalculateArea area_;
    std::string levelSuffix_;
};

} // namespace quorlen
