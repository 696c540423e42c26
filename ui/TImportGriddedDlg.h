// The "Import gridded field" dialog: the variable of a gridded file, its time step and the
// slot it goes to. The rules are the toolkit-free ImportGriddedLogic.
#pragma once

#include "analysis/ImportGriddedLogic.h"

#include <QDialog>

class QComboBox;
class QSpinBox;

namespace quorlen {

class MainFormLogic;

class TImportGriddedDlg : public QDialog {
    Q_OBJECT
  public:
    TImportGriddedDlg(ImportGriddedLogic& logic, MainFormLogic& main, QWidget* parent = nullptr);

    QComboBox *cbVariable, *cbSlot;
    QSpinBox* edStep;

  protected:
    void accept() override;

  private:
    void showForm();

    ImportGriddedLogic& logic_;
    MainFormLogic& main_;
};

// "Import gridded field…": a netCDF file chosen, then the dialog; the slot takes the field
// at OK.
void ImportGriddedFieldClick(MainFormLogic& main, QWidget* parent);

} // namespace quorlen
