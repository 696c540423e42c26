// Options dialog rules: opening, live palette edits, preview, "OK" in four steps, "Cancel".
#include "app/OptionsLogic.h"

#include "app/ScriptCommands.h"
#include "core/Format.h"
#include "core/NamedPalettes.h"
#include "core/Palette.h"

#include <algorithm>
#include <cmath>

namespace quorlen {

namespace {

// A step, scale or palette step smaller than this counts as zero.
constexpr double Tiny = 1e-6;

bool isVectorField(int f) {
    return f == fVelocity || f == fWind;
}

std::string general(double v) {
    return fmtGeneral(v, 5);
}

std::string page(double v) {
    return fmtWD(v, 0, 1);
}

// Text that does not parse becomes NaN; OKClick runs firstBadEdit before any apply step reads the
// edits.
double number(const std::string& text) {
    return parseReal(text).value_or(std::nan(""));
}

// Vector spacing is stored as a double and shown as a count of at least 1, rounded half to even:
// 2.5 gives 2, 3.5 gives 4, 0.3 gives 1.
int stepOf(double v) {
    return std::max(1, int(roundHalfEven(v)));
}

} // namespace

bool OptionsLogic::isNumber(const std::string& text) {
    return parseReal(text).has_value();
}

void OptionsLogic::ReversePalette(DisplaySettings& d, int idFld) {
    reversePalette(d.palette(idFld));
}

OptionsLogic::OptionsLogic(Workspace& ws, const std::vector<MenuItem>& fieldItems, Messages& msg)
    : ws_(ws), msg_(msg) {
    DisplaySettings& d = ws.display;
    // Palette edits act on ws.display at once, so the palettes are copied into saved_ further down
    // for CancelClick.
    paletteNames = quorlen::paletteNames(programFolder(ws));
    const int cur = ws.model.CurField;
    const bool vectorCurrent = isVectorField(cur);

    // Vectors tab
    contourVisible = !vectorCurrent;
    // Adds a default line group when the field has none; the group is returned as a copy, so the
    // dialog's edits reach the display only through OK.
    auto group = [&](int f) {
        if (d.lines(f).empty()) d.lines(f).push_back({});
        return d.lines(f).front();
    };
    const LineGroup iso = group(cur);
    EditFirst = general(iso.First);
    EditLast = general(iso.Last);
    EditStep = general(iso.Step);
    colorBoxIsoline = iso.colour;
    const LineGroup vel = group(fVelocity), wind = group(fWind);
    // For the velocity and wind groups Step holds the scale, First the X step and Last the Y step,
    // as applyLinesAndOptions writes them back.
    EditVelScale = general(vel.Step);
    velStepX = stepOf(vel.First);
    velStepY = stepOf(vel.Last);
    colorBoxVel = vel.colour;
    EditWindScale = general(wind.Step);
    windStepX = stepOf(wind.First);
    windStepY = stepOf(wind.Last);
    colorBoxWind = wind.colour;

    // Projection tab
    for (const MenuItem& it : fieldItems)
        if (it.visible && !it.caption.empty() && !isVectorField(it.tag))
            FieldID.push_back({it.tag, it.caption});
    // The z scales are edited in this copy and reach the display only in applyProjection.
    TempzScaleProject = d.zScaleProject;
    // fieldsBoxIndex keeps its initial value when the current field is not listed, as vector
    // fields never are.
    for (std::size_t i = 0; i < FieldID.size(); ++i)
        if (FieldID[i].id == cur) fieldsBoxIndex = int(i);
    Axis = {d.proj.Axis1, d.proj.Axis2, d.proj.Axis3};
    TurnEdit = {general(d.proj.Turn1), general(d.proj.Turn2), general(d.proj.Turn3)};
    ScaleXEdit = general(d.proj.AxisScaleX);
    ScaleYEdit = general(d.proj.AxisScaleY);
    ScaleComEdit = general(d.proj.CommonScale);
    ScaleZEdit = general(d.zScale(cur));

    // Postscript page tab
    const TEpsParm& e = d.eps;
    PageWidth = page(e.SizeX);
    PageHeight = page(e.SizeY);
    TopMargin = page(e.Top);
    LeftMargin = page(e.Left);
    RightMargin = page(e.Right);
    BottomMargin = page(e.Bottom);
    HeaderEdit = e.Header;
    FooterEdit = e.Footer;
    HeaderFont = e.HeaderFont;
    FooterFont = e.FooterFont;
    HeaderFontSize = std::to_string(e.HeaderSize);
    FooterFontSize = std::to_string(e.FooterSize);
    HeaderDef = e.DefHeader;
    FooterDef = e.DefFooter;
    PaletteWidth = page(e.WidthPalette);
    PaletteHeight = page(e.HeightPalette);
    HorizShift = page(e.HorizShiftPal);
    VertShift = page(e.VertShiftPal);

    // Palette tab
    saved_ = d.palettes;
    // The Palette tab opens on the current field, or on the first listed field when the current
    // one is a vector; with no listed field iFldBox keeps its initial value.
    if (!vectorCurrent) {
        iFldBox = cur;
        palFieldIndex = fieldsBoxIndex;
    } else if (!FieldID.empty()) {
        iFldBox = FieldID.front().id;
        palFieldIndex = 0;
    }
    showPalette();
    chkDrawPalette = d.DrawPalette;
    chkUseMinMax = d.UseActualMinMax;
    chkDrawVelocity = d.DrawVelocity;
    chkDrawWind = d.DrawWind;

    // A vector field as current field hides the Palette and Projection tabs and opens the Vectors
    // tab.
    paletteTabVisible = projectionTabVisible = !vectorCurrent;
    activeTab = vectorCurrent ? VectorsTab : PaletteTab;
    modelGroupsEnabled = ws.model.isModelResult;
}

// Null when iFldBox is outside FirstField..LastField; every palette edit then does nothing.
Palette* OptionsLogic::chosen() {
    return iFldBox >= FirstField && iFldBox <= LastField ? &ws_.display.palette(iFldBox) : nullptr;
}

const Palette* OptionsLogic::chosen() const {
    return iFldBox >= FirstField && iFldBox <= LastField ? &ws_.display.palette(iFldBox) : nullptr;
}

void OptionsLogic::showPalette() {
    const Palette* p = chosen();
    if (!p) return;
    MinEdit = general(p->min);
    MaxEdit = general(p->max);
    bxTwoColors = p->twoColors;
    // In two-colour mode the step edit shows the colour bound instead of the fill step.
    zStepLabel = p->twoColors ? "Bound" : "Step";
    zStepEdit = general(p->twoColors ? p->twoColorsBound : p->zFillStep);
}

void OptionsLogic::PalFieldsBoxChange(int index) {
    if (index < 0 || std::size_t(index) >= FieldID.size()) return;
    palFieldIndex = index;
    iFldBox = FieldID[std::size_t(index)].id;
    showPalette();
}

// The text is kept even when it does not parse; only a number reaches the palette, live, until
// CancelClick restores it.
void OptionsLogic::MinEditChange(const std::string& text) {
    MinEdit = text;
    if (auto v = parseReal(text); v && chosen()) chosen()->min = *v;
}

void OptionsLogic::MaxEditChange(const std::string& text) {
    MaxEdit = text;
    if (auto v = parseReal(text); v && chosen()) chosen()->max = *v;
}

void OptionsLogic::zStepEditChange(const std::string& text) {
    zStepEdit = text;
    Palette* p = chosen();
    auto v = parseReal(text);
    if (!v || !p) return;
    (p->twoColors ? p->twoColorsBound : p->zFillStep) = *v;
}

void OptionsLogic::bxTwoColorsClick(bool on) {
    // The mode changes before showPalette so the step edit switches between Bound and Step.
    if (Palette* p = chosen()) p->twoColors = on;
    showPalette();
    bxTwoColors = on;
}

KeyColour OptionsLogic::keyColour(int k) const {
    const Palette* p = chosen();
    return p && k >= 0 && k < nKeyColours ? p->MyShortPalette[std::size_t(k)] : KeyColour{};
}

void OptionsLogic::setKeyColour(int k, Colour c) {
    Palette* p = chosen();
    if (!p || k < 0 || k >= nKeyColours) return;
    // Each channel is cut to 8 bits, and the colour table is rebuilt so previews show the new key
    // colour.
    p->MyShortPalette[std::size_t(k)] = {std::uint8_t(redOf(c)), std::uint8_t(greenOf(c)),
                                         std::uint8_t(blueOf(c))};
    buildColourTable(*p);
}

bool OptionsLogic::ReadBtnClick(FileDialogs& dialogs) {
    Palette* p = chosen();
    if (!p) return false;
    auto path = dialogs.openFile("Read palette", "Palette|*.pal|All files|*.*", ws_.WorkDir, "pal");
    if (!path) return false;
    try {
        // True once a file was chosen, even when reading stopped early, since the palette may
        // already have changed.
        readPaletteFile(*path, *p);
    } catch (const std::exception& e) {
        msg_.error(e.what()); // the colours read before the bad value stay
    }
    return true;
}

bool OptionsLogic::SaveBtnClick(FileDialogs& dialogs) {
    const Palette* p = chosen();
    if (!p) return false;
    auto path = dialogs.saveFile("Save palette", "Palette|*.pal|All files|*.*", ws_.WorkDir, "pal",
                                 "*.pal", true);
    if (!path) return false;
    try {
        savePaletteFile(*path, *p);
    } catch (const std::exception& e) {
        msg_.error(e.what());
        return false;
    }
    return true;
}

bool OptionsLogic::NamedPaletteChange(const std::string& name) {
    Palette* p = chosen();
    if (!p || name.empty()) return false;
    try {
        // An empty name changes nothing.
        applyNamedPalette(*p, name, programFolder(ws_));
    } catch (const std::exception& e) {
        msg_.error(e.what());
        return false;
    }
    return true;
}

void OptionsLogic::ReverseBtnClick() {
    if (chosen()) ReversePalette(ws_.display, iFldBox);
}

std::vector<Colour> OptionsLogic::previewColours(int width) const {
    const Palette* p = chosen();
    std::vector<Colour> out;
    if (!p || width <= 0) return out;
    if (p->twoColors) {
        // Two colours: the left half takes the colour just below the bound, the right half the
        // bound's; width 7 gives 3 pixels below and 4 above.
        const Colour below = colourOf(*p, std::nextafter(p->twoColorsBound, -HUGE_VAL));
        const Colour above = colourOf(*p, p->twoColorsBound);
        for (int x = 0; x < width; ++x)
            out.push_back(x < width / 2 ? below : above);
        return out;
    }
    const double step = p->zFillStep;
    // Without a step above Tiny and max above min there is nothing to show.
    if (!(step > Tiny && p->max > p->min)) return out;
    const double lo = std::trunc(p->min / step);
    const double n = std::trunc(p->max / step) - lo + 1;
    out.reserve(std::size_t(width));
    for (int x = 0; x < width; ++x) {
        // Pixel x lies in band k and takes the colour at the middle of that band; min 0, max 10,
        // step 2 gives lo 0 and n 6, so with width 60 pixel 0 shows value 1 and pixel 59 shows
        // value 11.
        const double k = std::floor(x * n / width) + 1;
        out.push_back(colourOf(*p, lo * step + (k - 0.5) * step));
    }
    return out;
}

std::vector<PreviewLabel>
OptionsLogic::previewLabels(int width,
                            const std::function<int(const std::string&)>& textWidth) const {
    const Palette* p = chosen();
    std::vector<PreviewLabel> out;
    if (!p || p->twoColors || width <= 0) return out;
    const double step = p->zFillStep;
    if (!(step > Tiny && p->max > p->min)) return out;
    const double lo = std::trunc(p->min / step);
    const double n = std::trunc(p->max / step) - lo + 1;
    auto label = [&](double k) { return fmtWD((lo + k) * step, 0, 2); };
    // The labels of bands 0 and n stand for the widest, as the ends carry the largest values.
    const int widest = std::max(textWidth(label(0)), textWidth(label(n)));
    const double bandWidth = width / n;
    // Labels one and a half of the widest label apart never overlap.
    const double every = std::max(1.0, std::ceil(1.5 * widest / bandWidth));
    // Width 300 and n 10 give bands 30 wide; a widest label of 40 gives every = ceil(60 / 30) = 2,
    // so labels at x 0, 60, 120, 180 and 240.
    for (double k = 0; k < n; k += every)
        out.push_back({int(std::lround(k * bandWidth)), label(k)});
    return out;
}

void OptionsLogic::FieldsBoxChange(int index) {
    // The edit is first stored for the field shown until now; an index out of range still stores
    // it but switches nothing.
    if (fieldsBoxIndex >= 0 && std::size_t(fieldsBoxIndex) < FieldID.size())
        if (auto v = parseReal(ScaleZEdit))
            TempzScaleProject[std::size_t(FieldID[std::size_t(fieldsBoxIndex)].id - FirstField)] =
                *v;
    if (index < 0 || std::size_t(index) >= FieldID.size()) return;
    fieldsBoxIndex = index;
    ScaleZEdit =
        general(TempzScaleProject[std::size_t(FieldID[std::size_t(index)].id - FirstField)]);
}

// The edits are checked in dialog order and only in groups that are shown or enabled; the name of
// the first that does not parse is returned, empty when all parse.
std::string OptionsLogic::firstBadEdit() const {
    std::vector<std::pair<const char*, const std::string*>> edits;
    if (paletteTabVisible && chosen())
        edits.insert(edits.end(),
                     {{"MinEdit", &MinEdit}, {"MaxEdit", &MaxEdit}, {"zStepEdit", &zStepEdit}});
    if (contourVisible)
        edits.insert(edits.end(),
                     {{"EditStep", &EditStep}, {"EditFirst", &EditFirst}, {"EditLast", &EditLast}});
    if (modelGroupsEnabled)
        edits.insert(edits.end(),
                     {{"EditVelScale", &EditVelScale}, {"EditWindScale", &EditWindScale}});
    edits.insert(edits.end(), {{"Turn1Edit", &TurnEdit[0]},
                               {"Turn2Edit", &TurnEdit[1]},
                               {"Turn3Edit", &TurnEdit[2]},
                               {"ScaleComEdit", &ScaleComEdit},
                               {"ScaleXEdit", &ScaleXEdit},
                               {"ScaleYEdit", &ScaleYEdit}});
    if (projectionTabVisible) edits.push_back({"ScaleZEdit", &ScaleZEdit});
    edits.insert(edits.end(), {{"PageWidth", &PageWidth},
                               {"PageHeight", &PageHeight},
                               {"TopMargin", &TopMargin},
                               {"LeftMargin", &LeftMargin},
                               {"RightMargin", &RightMargin},
                               {"BottomMargin", &BottomMargin}});
    // With PaletteDef the palette size is derived in applyPostscriptPage, so its edits are not
    // checked.
    if (!PaletteDef)
        edits.insert(edits.end(), {{"PaletteWidth", &PaletteWidth},
                                   {"PaletteHeight", &PaletteHeight},
                                   {"HorizShift", &HorizShift},
                                   {"VertShift", &VertShift}});
    for (auto [name, text] : edits)
        if (!isNumber(*text)) return name;
    return {};
}

bool OptionsLogic::applyLinesAndOptions() {
    DisplaySettings& d = ws_.display;
    // The check boxes are stored before any check, so they stay even when a check below fails.
    d.DrawVelocity = chkDrawVelocity;
    d.DrawWind = chkDrawWind;
    d.DrawPalette = chkDrawPalette;
    d.UseActualMinMax = chkUseMinMax;
    const int cur = ws_.model.CurField;
    // A hidden group cannot be corrected, so it is neither checked nor stored.
    if (contourVisible) {
        const double step = number(EditStep);
        // A zero isoline step is refused, and so is a zero fill step in the current field's
        // palette.
        if (std::fabs(step) < Tiny || std::fabs(d.palette(cur).zFillStep) < Tiny) {
            msg_.error("Isolines: Wrong values");
            return false;
        }
        // front() exists because the constructor added a group where none was.
        d.lines(cur).front() = {number(EditFirst), number(EditLast), step, colorBoxIsoline};
    }
    if (modelGroupsEnabled) {
        const double vel = number(EditVelScale);
        if (vel < Tiny) {
            msg_.error("Velocity: Wrong scale");
            return false;
        }
        // Velocity is stored before the wind scale is checked, so a bad wind scale leaves the new
        // velocity in place.
        d.lines(fVelocity).front() = {double(velStepX), double(velStepY), vel, colorBoxVel};
        const double wind = number(EditWindScale);
        if (wind < Tiny) {
            msg_.error("Wind: Wrong scale");
            return false;
        }
        d.lines(fWind).front() = {double(windStepX), double(windStepY), wind, colorBoxWind};
    }
    return true;
}

bool OptionsLogic::applyProjection() {
    ProjParams& p = ws_.display.proj;
    p.Axis1 = Axis[0];
    p.Axis2 = Axis[1];
    p.Axis3 = Axis[2];
    p.Turn1 = number(TurnEdit[0]);
    p.Turn2 = number(TurnEdit[1]);
    p.Turn3 = number(TurnEdit[2]);
    p.AxisScaleX = number(ScaleXEdit);
    p.AxisScaleY = number(ScaleYEdit);
    p.CommonScale = number(ScaleComEdit);
    // Stores the Z scale still shown in the edit for the selected field before the scales are
    // copied.
    if (projectionTabVisible) FieldsBoxChange(fieldsBoxIndex);
    ws_.display.zScaleProject = TempzScaleProject;
    return true;
}

bool OptionsLogic::applyPostscriptPage() {
    const double W = number(PageWidth), H = number(PageHeight), T = number(TopMargin),
                 B = number(BottomMargin), L = number(LeftMargin), R = number(RightMargin);
    TEpsParm& e = ws_.display.eps;
    double width = 0, height = 0, hShift = e.HorizShiftPal, vShift = e.VertShiftPal;
    // The default palette spans the page between the margins: W 210, L 20 and R 20 give width 170
    // and height 170 / 28; the shifts keep their stored values.
    if (PaletteDef) {
        width = W - (L + R);
        height = width / 28;
    } else {
        width = number(PaletteWidth);
        height = number(PaletteHeight);
        hShift = number(HorizShift);
        vShift = number(VertShift);
    }
    // Each margin must be positive and leave room for the opposite one: with W 210 and L 20, R
    // must stay below 190.
    const bool fits = L > 0 && L < W && R > 0 && R < W - L && B > 0 && B < H && T > 0 &&
                      T < H - B && width > 25 && height > 0.5;
    if (!fits) {
        msg_.error("Postscript page: Discordant values");
        return false;
    }
    e.Top = T;
    e.Bottom = B;
    e.Left = L;
    e.Right = R;
    e.SizeX = W;
    e.SizeY = H;
    e.Header = HeaderEdit;
    e.Footer = FooterEdit;
    e.HeaderFont = HeaderFont;
    e.FooterFont = FooterFont;
    // A font size that does not parse keeps the stored size.
    e.HeaderSize = int(parseInt(HeaderFontSize).value_or(e.HeaderSize));
    e.FooterSize = int(parseInt(FooterFontSize).value_or(e.FooterSize));
    e.DefHeader = HeaderDef;
    e.DefFooter = FooterDef;
    e.WidthPalette = width;
    e.HeightPalette = height;
    e.HorizShiftPal = hShift;
    e.VertShiftPal = vShift;
    return true;
}

bool OptionsLogic::checkPalettes() {
    DisplaySettings& d = ws_.display;
    // Every named scalar field is checked, not just the one the tab shows; then the colour tables
    // of every palette are rebuilt.
    for (int f = FirstField; f <= LastField; ++f) {
        const std::string& name = ws_.model.fieldName(f);
        if (name.empty() || isVectorField(f)) continue;
        const Palette& p = d.palette(f);
        if (p.zFillStep < Tiny || !(p.min < p.max)) {
            msg_.error("Palette: Discordant values for " + name);
            return false;
        }
    }
    for (Palette& p : d.palettes)
        buildColourTable(p);
    return true;
}

OptionsOkResult OptionsLogic::OKClick() {
    // A bad edit returns its name before anything is applied; otherwise the steps run in order and
    // stop at the first failure.
    if (std::string bad = firstBadEdit(); !bad.empty()) return {false, bad};
    // Each step keeps what it applied when a later one fails.
    const bool ok =
        applyLinesAndOptions() && applyProjection() && applyPostscriptPage() && checkPalettes();
    return {ok, {}};
}

void OptionsLogic::CancelClick() {
    DisplaySettings& d = ws_.display;
    // Only the palette values the Palette tab edits live are restored; other settings were written
    // only by OKClick.
    for (std::size_t i = 0; i < d.palettes.size(); ++i) {
        Palette& p = d.palettes[i];
        const Palette& s = saved_[i];
        p.min = s.min;
        p.max = s.max;
        p.zFillStep = s.zFillStep;
        p.MyShortPalette = s.MyShortPalette;
        p.twoColors = s.twoColors;
        p.twoColorsBound = s.twoColorsBound;
        buildColourTable(p);
    }
}

} // namespace quorlen
