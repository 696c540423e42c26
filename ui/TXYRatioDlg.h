// The "X/Y ratio" dialog of the cross-section window.
#pragma once

#include "analysis/XYRatioLogic.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;

namespace quorlen {

class Messages;

class TXYRatioDlg : public QDialog {
    Q_OBJECT
  public:
    TXYRatioDlg(SectionSettings& settings, Messages& msg, QWidget* parent = nullptr);
    QCheckBox* CheckBox1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    void btnOKClick();

  private:
    void sync();
    SectionSettings& settings_;
    Messages& msg_;
    XYRatioLogic logic_;
};

} // namespace quorlen
