// The "Gridded data" dialog: the interpolation distances and the field slot, bound to
// GriddedDataLogic, which holds every rule.
#pragma once

#include "analysis/GriddedDataLogic.h"

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QRadioButton>

namespace quorlen {

struct Workspace;

class TGrdDataDlg : public QDialog {
    Q_OBJECT
  public:
    TGrdDataDlg(GriddedDataLogic& logic, Workspace& ws, Messages& msg, QWidget* parent = nullptr);
    // FormShow, then the dialog modally; true when it closed with OK.
    bool run();

    QRadioButton* rbPlace(int k) const { return place_[k]; }
    QLineEdit* tfInterpolDistance;
    QLineEdit* tfExtrapolDistance;
    QLineEdit* tfVertInterpolDistance;
    QLineEdit* tfVertExtrapolDistance;
    QLineEdit* tfSizeOfAveragingCell;
    QCheckBox* chkDefault;
    QCheckBox* chkQuestionable;

    void FormShow();
    void btOKClick();

  protected:
    bool eventFilter(QObject* o, QEvent* e) override;

  private:
    GriddedDataLogic& logic_;
    Workspace& ws_;
    Messages& msg_;
    QRadioButton* place_[2];
};

} // namespace quorlen
