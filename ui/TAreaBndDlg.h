// The "Area boundaries" dialog: the area and value range of a child window's next drawing
// typed in degrees and minutes, kept in boundaries files. The rules are the toolkit-free
// functions of analysis/AreaBoundaries.
#pragma once

#include "analysis/AreaBoundaries.h"

#include <QDialog>

class QCheckBox;
class QPushButton;

namespace quorlen {

class MainFormLogic;
class NumberEdit;

class TAreaBndDlg : public QDialog {
    Q_OBJECT
  public:
    // Shows `page`; OK stores the typed area in `request`.
    TAreaBndDlg(MainFormLogic& main, const AreaBounds& page, AreaBounds& request,
                QWidget* parent = nullptr);

    void OKBtnClick();
    void Read1Click();
    void Save1Click();
    void AutoMinMaxCheckBoxClick();
    AreaBoundaryTexts texts() const;

    NumberEdit *LatBeginEdit, *LatEndEdit, *LonBeginEdit, *LonEndEdit, *MinEdit, *MaxEdit;
    QCheckBox* AutoMinMaxCheckBox;
    QPushButton *ReadBtn, *SaveBtn, *OKBtn, *CancelBtn;

  private:
    void showTexts(const AreaBoundaryTexts& t);

    MainFormLogic& main_;
    AreaBounds& request_;
};

} // namespace quorlen
