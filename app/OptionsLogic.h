// The options dialog without its widgets: the values its controls show, what each edit does
// to the display settings at once (palettes act live), the palette preview, and the checks
// and order of "OK" and the undo of "Cancel". The dialog class only binds controls to this.
#pragma once

#include "app/MenuModel.h"
#include "core/DisplaySettings.h"
#include "core/Messages.h"
#include "core/Workspace.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quorlen {

struct OptionsField {
    int id = 0;          // field id behind the list entry
    std::string caption; // the Fields menu item's caption
};

// A value label under the palette preview, at pixel x of the preview.
struct PreviewLabel {
    int x = 0;
    std::string text;
};

// "OK": which step stopped it, and the numeric edit to put the focus back into when a text
// is not a number (no message then).
struct OptionsOkResult {
    bool ok = false;
    std::string badEdit; // control name, e.g. "PageWidth"; empty when a check failed
};

class OptionsLogic {
  public:
    static constexpr int nKeyColours = 14;
    enum Tab { PaletteTab, VectorsTab, ProjectionTab, PostscriptTab };

    // Opening: fills every value from the workspace and takes the copies "Cancel" puts back.
    // `fieldItems` are the Fields menu's items (captions of the named fields).
    OptionsLogic(Workspace& ws, const std::vector<MenuItem>& fieldItems, Messages& msg);

    // The key colours of `idFld` in reverse order, table rebuilt. The batch "draw" uses it to
    // turn a palette given from high to low.
    static void ReversePalette(DisplaySettings& d, int idFld);

    // ---- what the controls show ----
    std::vector<OptionsField> FieldID; // entries of PalFieldsBox and FieldsBox
    bool paletteTabVisible = true, projectionTabVisible = true, contourVisible = true;
    bool modelGroupsEnabled = false; // "Currents", "Wind" and their check boxes
    Tab activeTab = PaletteTab;

    // Palette tab
    int iFldBox = 0;        // field id chosen in PalFieldsBox (0: none)
    int palFieldIndex = -1; // its entry
    std::string MinEdit, MaxEdit, zStepEdit, zStepLabel = "Step";
    bool bxTwoColors = false;
    bool chkDrawPalette = false, chkDrawVelocity = false, chkDrawWind = false, chkUseMinMax = false;
    bool minMaxEnabled() const { return chkUseMinMax; }
    bool minMaxGreyed() const { return bxTwoColors; }

    // Vectors tab
    std::string EditFirst, EditLast, EditStep;
    Colour colorBoxIsoline = 0;
    std::string EditVelScale, EditWindScale;
    int velStepX = 1, velStepY = 1, windStepX = 1, windStepY = 1;
    Colour colorBoxVel = 0, colorBoxWind = 0;

    // Projection tab
    std::array<char, 3> Axis{'Z', 'X', 'Y'};
    std::array<std::string, 3> TurnEdit;
    std::string ScaleComEdit, ScaleXEdit, ScaleYEdit, ScaleZEdit;
    int fieldsBoxIndex = -1;
    std::array<double, 9> TempzScaleProject{};

    // Postscript page tab
    std::string PageWidth, PageHeight, TopMargin, LeftMargin, RightMargin, BottomMargin;
    std::string PaletteWidth, PaletteHeight, HorizShift, VertShift;
    bool PaletteDef = true;
    std::string HeaderEdit, HeaderFont, HeaderFontSize, FooterEdit, FooterFont, FooterFontSize;
    bool HeaderDef = true, FooterDef = true;

    static constexpr std::array<std::string_view, 12> fontNames = {
        "Times-Roman", "Times-Italic",      "Times-Bold",     "Times-BoldItalic",
        "Helvetica",   "Helvetica-Oblique", "Helvetica-Bold", "Helvetica-BoldOblique",
        "Courier",     "Courier-Oblique",   "Courier-Bold",   "Courier-BoldOblique"};
    static constexpr std::array<std::string_view, 10> fontSizes = {"6",  "8",  "9",  "10", "11",
                                                                   "12", "14", "18", "20", "24"};

    // ---- palette tab events (they change the model at once) ----
    void PalFieldsBoxChange(int index);
    void MinEditChange(const std::string& text);
    void MaxEditChange(const std::string& text);
    void zStepEditChange(const std::string& text);
    void bxTwoColorsClick(bool on);
    void chkUseMinMaxClick(bool on) { chkUseMinMax = on; }
    // Key colour k (0..13) of the chosen field; its table is rebuilt.
    KeyColour keyColour(int k) const;
    void setKeyColour(int k, Colour c);
    // "Read", "Save", "Reverse" on the chosen field. Read/Save ask for the file through
    // `dialogs` and report failures through the messages; false when nothing changed.
    bool ReadBtnClick(FileDialogs& dialogs);
    bool SaveBtnClick(FileDialogs& dialogs);
    // The named palettes offered (the default key colours and those installed with the
    // program); choosing one gives the chosen field its key colours. False when nothing
    // changed (an error is shown when the palette could not be read).
    std::vector<std::string> paletteNames;
    bool NamedPaletteChange(const std::string& name);
    void ReverseBtnClick();

    // The preview of the chosen palette, one colour per pixel column of a preview `width`
    // pixels wide (empty when there is nothing to show), and its value labels; `textWidth`
    // measures a label in pixels.
    std::vector<Colour> previewColours(int width) const;
    std::vector<PreviewLabel>
    previewLabels(int width, const std::function<int(const std::string&)>& textWidth) const;

    // ---- projection tab ----
    // Keeps the "Axis Z" text for the field that was selected, then shows the new one's.
    void FieldsBoxChange(int index);

    // ---- closing ----
    OptionsOkResult OKClick();
    void CancelClick();

    // The rule of every numeric edit: leaving one whose text is not a number keeps the focus.
    static bool isNumber(const std::string& text);

  private:
    Palette* chosen();
    const Palette* chosen() const;
    void showPalette();
    bool applyLinesAndOptions();
    bool applyProjection();
    bool applyPostscriptPage();
    bool checkPalettes();
    std::string firstBadEdit() const;

    Workspace& ws_;
    Messages& msg_;
    std::array<Palette, 9>
        saved_; // SaveMinMaxPalette, SavezFillStep, SaveMyShortPalette, SaveTwoColors
};

} // namespace quorlen
