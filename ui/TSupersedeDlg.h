// The "Supersede" dialog: field arithmetic on the two 3D slots and the previous result,
// with "Assign" to either slot. The arithmetic is the toolkit-free Supersede.
#pragma once

#include "analysis/Supersede.h"

#include <QDialog>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace quorlen {

class MainFormLogic;
class NumberEdit;

class TSupersedeDlg : public QDialog {
    Q_OBJECT
  public:
    explicit TSupersedeDlg(MainFormLogic& main, QWidget* parent = nullptr);

    void btRunClick();
    void btAssignClick();
    const Supersede& logic() const { return supersede_; }

    NumberEdit *edCoef1, *edCoef2;
    QButtonGroup *rbOp1, *rbOperation, *rbOp2, *rbResult;
    QLineEdit* edResultName;
    QPushButton *btRun, *btAssign, *btExit;
    QLabel* Label3;

  protected:
    void done(int r) override;

  private:
    void refreshCaptions();

    MainFormLogic& main_;
    Supersede supersede_;
};

} // namespace quorlen
