// "Save bathymetry for current region": the parameters of a new region grid for the area of
// a child window drawing the depth field, and the writing of it on OK. The rules are the
// toolkit-free functions of analysis/NewRegionGrid.
#pragma once

#include "analysis/NewRegionGrid.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace quorlen {

class MainFormLogic;

class TNewGridDlg : public QDialog {
    Q_OBJECT
  public:
    TNewGridDlg(MainFormLogic& main, const NewGridArea& area, QWidget* parent = nullptr);

    // Reports every boundary line that is not a number; false when there was one.
    bool boundariesExit();
    void BrowseButtonClick();
    // OK: writes the file; the dialog stays open when the input is refused.
    void OKBtnClick();
    NewGridParams params();

    QPlainTextEdit* boundaries;
    QLabel* cellSizeLabel;
    QSpinBox *step, *xIndex, *yIndex;
    QCheckBox *chkRemoveLakes, *chkUseTukey;
    QLineEdit *newMinDelEdit, *fileNameEdit;
    QPushButton *BrowseButton, *OKBtn, *CancelBtn;

  protected:
    bool eventFilter(QObject* o, QEvent* e) override;

  private:
    std::vector<std::string> memoLines() const;

    MainFormLogic& main_;
    NewGridArea area_;
};

} // namespace quorlen
