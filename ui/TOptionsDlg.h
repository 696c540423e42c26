// The options dialog: four tabs bound to OptionsLogic, which holds every rule. Palette edits
// act on the display settings while the dialog is open; "Cancel" (or closing it) puts the
// palettes back.
#pragma once

#include "app/OptionsLogic.h"

#include <QDialog>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace quorlen {

class KeyColourBox;
class PalettePreview;
class PreviewLabels;

class TOptionsDlg : public QDialog {
    Q_OBJECT
  public:
    TOptionsDlg(Workspace& ws, const std::vector<MenuItem>& fieldItems, Messages& msg,
                FileDialogs& dialogs, QWidget* parent = nullptr);

    OptionsLogic& logic() { return logic_; }
    // Asks for a colour starting from the given one; the colour dialog by default, a stand-in
    // in tests.
    std::function<std::optional<Colour>(Colour)> chooseColour;

    // Double click on key colour box k (0..13): outline, colour chooser, outline removed.
    void editKeyColour(int k);

    void accept() override; // "OK": the logic's four steps; stays open when one fails
    void reject() override; // "Cancel", Escape and the close box: palettes put back

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    QWidget* paletteTab();
    QWidget* vectorsTab();
    QWidget* projectionTab();
    QWidget* postscriptTab();
    QLineEdit* numberEdit(const char* name, const std::string& text);
    QPushButton* colourButton(const char* name, Colour& colour);
    void showPalette();
    void repaintPalette();
    void updateDefaults();
    void collect(); // the controls' values into the logic

    OptionsLogic logic_;
    FileDialogs& dialogs_;
    QTabWidget* tabs_ = nullptr;
    QWidget *paletteTab_ = nullptr, *projectionTab_ = nullptr;
    QComboBox *PalFieldsBox = nullptr, *FieldsBox = nullptr, *NamedPaletteBox = nullptr;
    QLineEdit *MinEdit = nullptr, *MaxEdit = nullptr, *zStepEdit = nullptr;
    QLabel* zStepLabel = nullptr;
    KeyColourBox* PaintBox = nullptr;
    PalettePreview* PaintBox1 = nullptr;
    PreviewLabels* LabelPaintBox = nullptr;
    QCheckBox *bxTwoColors = nullptr, *chkDrawPalette = nullptr, *chkDrawVelocity = nullptr,
              *chkDrawWind = nullptr, *chkUseMinMax = nullptr;
    QGroupBox *contourGroup_ = nullptr, *currentsGroup_ = nullptr, *windGroup_ = nullptr;
    QLineEdit *EditStep = nullptr, *EditFirst = nullptr, *EditLast = nullptr,
              *EditVelScale = nullptr, *EditWindScale = nullptr;
    QSpinBox *velStepX = nullptr, *velStepY = nullptr, *windStepX = nullptr, *windStepY = nullptr;
    QComboBox* AxisBox[3] = {};
    QLineEdit* TurnEdit[3] = {};
    QLineEdit *ScaleComEdit = nullptr, *ScaleXEdit = nullptr, *ScaleYEdit = nullptr,
              *ScaleZEdit = nullptr;
    QLineEdit *PageWidth = nullptr, *PageHeight = nullptr, *TopMargin = nullptr,
              *LeftMargin = nullptr, *RightMargin = nullptr, *BottomMargin = nullptr,
              *PaletteWidth = nullptr, *PaletteHeight = nullptr, *HorizShift = nullptr,
              *VertShift = nullptr, *HeaderEdit = nullptr, *FooterEdit = nullptr;
    QComboBox *HeaderFont = nullptr, *HeaderFontSize = nullptr, *FooterFont = nullptr,
              *FooterFontSize = nullptr;
    QCheckBox *PaletteDef = nullptr, *HeaderDef = nullptr, *FooterDef = nullptr;
};

class MainWindow;

// Runs the options dialog modally over `parent`; true when it was closed with "OK".
bool showOptionsDialog(Workspace& ws, const std::vector<MenuItem>& fieldItems, Messages& msg,
                       FileDialogs& dialogs, QWidget* parent);
// Binds the main window's "&Options" to the dialog.
void installOptionsDialog(MainWindow& window);

} // namespace quorlen
