// Script commands that draw: "draw" (the default drawing of a field and layer with a given
// palette range and step) and "render" (any drawing command of a child window by name),
// each saved as an image file of exactly the size given, or as Encapsulated PostScript;
// and "surfer", the values of the last drawing's page as Surfer files.
#include "app/MainFormLogic.h"
#include "app/OptionsLogic.h"
#include "app/ScriptCommands.h"
#include "core/Format.h"
#include "core/Palette.h"
#include "display/DrawCommands.h"
#include "display/FieldView.h"
#include "display/ImageSaving.h"
#include "display/SurferExport.h"

#include <algorithm>
#include <cctype>

namespace quorlen {

namespace {

constexpr long long MaxImageSide = 16384;

void requireRegion(const ScriptLine& line) {
    line.fail("\"" + line.command() + "\": Region is not defined! Use File Change Area item");
}

// The image width and height of arguments n and n + 1.
std::pair<int, int> imageSize(const ScriptLine& line, int n) {
    long long w = line.integer(n), h = line.integer(n + 1);
    if (w < 1 || h < 1 || w > MaxImageSide || h > MaxImageSide)
        line.fail("\"" + line.command() + "\": the image width and height must be 1 to " +
                  fmtW(MaxImageSide, 0) + " pixels, not " + fmtW(w, 0) + " x " + fmtW(h, 0));
    return {int(w), int(h)};
}

bool isPostscriptName(const std::string& file) {
    if (file.size() < 4) return false;
    std::string ext = file.substr(file.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".eps";
}

// Sizes the active child window's drawing, draws with `draw` and saves the picture: as
// Encapsulated PostScript written by the drawing itself when the name ends in ".eps",
// otherwise as an image.
void drawAndSave(ScriptContext& ctx, const ScriptLine& line, int width, int height,
                 const std::string& file, void (*draw)(FieldView&, const DrawCommand*),
                 const DrawCommand* command) {
    MainView& view = ctx.main.view();
    view.sizeActiveDrawing(width, height);
    FieldView* v = view.activeDrawing();
    if (!v) requireRegion(line);
    v->caption = ctx.main.currentFieldCaption(true);
    const bool postscript = isPostscriptName(file);
    if (postscript) v->eps.open(file, ctx.ws.display.eps, ctx.ws.FieldFileName);
    struct DropUnclosed { // an output the drawing did not reach is not left open
        FieldView& v;
        ~DropUnclosed() { v.eps.abandon(); }
    } drop{*v};
    draw(*v, command);
    if (std::string w = v->nothingDrawnWarning(); !w.empty()) ctx.msg.warning(w);
    if (!postscript) SaveBitmap(*v, file);
}

void draw(ScriptContext& ctx, const ScriptLine& line) {
    Workspace& ws = ctx.ws;
    Model& m = ws.model;
    if (!m.RegionLoaded) requireRegion(line);
    // Every argument is read before anything changes.
    const long long which = line.integer(1), layer = line.integer(2);
    const double first = line.real(3), second = line.real(4), step = line.real(5);
    const auto [width, height] = imageSize(line, 6);
    const bool filled = line.boolean(8);
    const std::string file = line.path(9);
    if (layer < 0)
        line.fail("\"draw\": the layer must be 0 (bottom) or more, not " + fmtW(layer, 0));

    int field = which == 1   ? fTemperature
                : which == 2 ? fSalinity
                : which == 3 ? fSubstance
                             : m.CurField;
    if (field <= fSubstance && !m.holdsData(field))
        line.fail("\"draw\": " +
                  (m.fieldName(field).empty() ? std::string(defaultFieldName(field))
                                              : m.fieldName(field)) +
                  " holds no data");
    if (ctx.main.view().childCount() <= 1) ctx.main.newChildWindow(" ");
    ctx.main.FieldItemClick(field);
    m.CurField = field;
    // A layer below the last one is read as the last one, the deepest a cell can have.
    const int k = int(std::min<long long>(layer, m.nLayers));
    ctx.main.LayerItemClick(k);
    m.CurLayer = k;

    Palette& p = ws.display.palette(field);
    p.min = std::min(first, second);
    p.max = std::max(first, second);
    p.zFillStep = step;
    // A range from high to low reverses the colours, as the options dialog's "Reverse" does.
    if (first > second) OptionsLogic::ReversePalette(ws.display, field);
    ws.display.DrawFilledCells = filled;

    drawAndSave(
        ctx, line, width, height, file, [](FieldView& v, const DrawCommand*) { DrawDefault(v); },
        nullptr);
}

std::string drawingNames() {
    std::string s = "default";
    for (const DrawCommand& c : drawCommands())
        s += ", " + std::string(c.name);
    return s;
}

void render(ScriptContext& ctx, const ScriptLine& line) {
    if (!ctx.ws.model.RegionLoaded) requireRegion(line);
    std::string name = line.text(1);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    const auto [width, height] = imageSize(line, 2);
    const std::string file = line.path(4);
    const DrawCommand* command = nullptr;
    if (name != "default") {
        command = findDrawCommand(name);
        if (!command)
            line.fail("\"render\": no drawing is called \"" + line.text(1) + "\" (" +
                      drawingNames() + ")");
        if (!isDrawCommandEnabled(*command, ctx.ws.model))
            line.fail("\"render\": \"" + name + "\" draws nothing for " +
                      ctx.main.currentFieldCaption(true));
    }
    if (ctx.main.view().childCount() == 0) ctx.main.newChildWindow(" ");
    drawAndSave(
        ctx, line, width, height, file,
        [](FieldView& v, const DrawCommand* c) {
            if (c)
                runDrawCommand(v, *c);
            else
                DrawDefault(v);
        },
        command);
}

void surfer(ScriptContext& ctx, const ScriptLine& line) {
    const std::string file = line.path(1);
    FieldView* v = ctx.main.view().activeDrawing();
    if (!v || v->BlankPage)
        line.fail("\"surfer\": there is no drawing to export; draw or render one first");
    SaveSurfer(*v, file);
}

} // namespace

void addDrawScriptCommands(ScriptCommands& t) {
    t.add({"draw", "FIELD LAYER LIMIT1 LIMIT2 STEP WIDTH HEIGHT FILLED FILE",
           "Draw FIELD (1 temperature, 2 salinity, 3 substance, other numbers keep the current "
           "field) at LAYER (0 = bottom) with the palette from LIMIT1 to LIMIT2 (high to low "
           "reverses the colours) in bands of STEP, mark the cells with data when FILLED > 0, and "
           "save the picture of WIDTH x HEIGHT pixels as FILE (.png, .jpg, .bmp, or .eps for "
           "Encapsulated PostScript).",
           9, draw});
    t.add({"render", "DRAWING WIDTH HEIGHT FILE",
           "Draw the current field and layer with one of the child window's drawings (" +
               drawingNames() +
               ") and save the picture of WIDTH x HEIGHT pixels as FILE (.png, .jpg, .bmp, or "
               ".eps for Encapsulated PostScript).",
           4, render});
    t.add({"surfer", "FILE",
           "Save the values of the last drawing's page for Surfer: FILE as the list of longitude, "
           "latitude and value, and beside it the grid (.grd) and the blanking file (.bln) of the "
           "cells without value.",
           1, surfer});
}

} // namespace quorlen
