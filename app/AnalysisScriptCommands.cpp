// Script commands of the analysis tools: "calc" (volumes and amounts printed to standard
// output), "supersede" (field arithmetic) and "newgrid" (a new region file). They work on
// the page of the last drawing when there is one, else on the whole region. "regrid" lays a
// gridded file from another tool onto the region.
#include "analysis/Calculate.h"
#include "analysis/DerivedFields.h"
#include "analysis/NewRegionGrid.h"
#include "analysis/Regrid.h"
#include "analysis/Supersede.h"
#include "app/MainFormLogic.h"
#include "app/ScriptCommands.h"
#include "core/Format.h"
#include "core/Palette.h"
#include "display/FieldView.h"

#include <cstdio>
#include <memory>

namespace quorlen {

namespace {

// The columns and rows of the last drawing's page, or of the whole region.
struct PageCells {
    int i1, i2, j1, j2;
};
// A missing drawing, or one showing a blank page, falls back to the whole region's ranges.
PageCells pageCells(ScriptContext& ctx) {
    const Model& m = ctx.ws.model;
    if (const FieldView* v = ctx.main.view().activeDrawing(); v && !v->BlankPage) {
        const TFieldPage& pg = v->CurPage;
        return {pg.iFirst(), pg.iLast(), pg.jFirst(), pg.jLast()};
    }
    return {m.iBegin, m.iEnd, m.jBegin, m.jEnd};
}

// Refusals (warnings and errors) are kept to stop the line with their text; information
// goes to the user as usual.
class RefusalMessages final : public Messages {
  public:
    // Warnings and errors are joined with "; " into text, which the caller reads after the work.
    // Information and confirmations pass straight to the wrapped messages.
    explicit RefusalMessages(Messages& to) : to_(to) {}
    void warning(const std::string& text) override { add(text); }
    void error(const std::string& text) override { add(text); }
    void information(const std::string& text) override { to_.information(text); }
    Answer confirm(const std::string& text, Answer unattended) override {
        return to_.confirm(text, unattended);
    }
    std::string text;

  private:
    void add(const std::string& t) { text += (text.empty() ? "" : "; ") + t; }
    Messages& to_;
};

// Writes the bytes as they are and flushes, so each report reaches standard output at once.
void print(const std::string& s) {
    std::fwrite(s.data(), 1, s.size(), stdout);
    std::fflush(stdout);
}

// The slot argument of "regrid" and "derive": 1 first slot, 2 second slot, 3 substance.
int slotArgument(const ScriptLine& line, int n, const char* command) {
    // Maps 1 to fSalinity, 2 to the next slot and 3 to fSalinity + 2.
    const long long slot = line.integer(n);
    if (slot < 1 || slot > 3)
        line.fail("argument " + fmtW(n, 0) + " of \"" + command + "\": '" + line.text(n) +
                  "' is no slot (1 first slot, 2 second slot, 3 substance)");
    return fSalinity + int(slot) - 1;
}

// calc TOP BOTTOM [FIELD LOW HIGH]... [coef C1 C2]
void calc(ScriptContext& ctx, const ScriptLine& line) {
    requireRegion(ctx, line);
    Model& m = ctx.ws.model;
    CalculateParams p;
    // The first two arguments "-" and "-" ask for the whole water column; a and b then keep their
    // defaults.
    p.horizontal = !(line.text(1) == "-" && line.text(2) == "-");
    if (p.horizontal) {
        p.a = line.real(1);
        p.b = line.real(2);
    }
    // Takes triples from argument 3 while a whole one fits. With 8 arguments it reads 3..5 and
    // 6..8 and stops at n = 9. With 7 it stops at n = 6, and the check below fails on the leftover
    // argument.
    int n = 3;
    for (; n + 2 <= line.argCount(); n += 3) {
        const std::string& what = line.text(n);
        // Only these two spellings mean coefficients. A repeated range for the same field
        // overwrites the earlier one.
        if (what == "coef" || what == "COEF") {
            p.c1 = line.real(n + 1);
            p.c2 = line.real(n + 2);
        } else if (long long field = line.integer(n); field == 1 || field == fSalinity) {
            p.iso1 = true;
            p.lo1 = line.real(n + 1);
            p.hi1 = line.real(n + 2);
        } else if (field == 2 || field == fTemperature) {
            p.iso2 = true;
            p.lo2 = line.real(n + 1);
            p.hi2 = line.real(n + 2);
        } else {
            line.fail("argument " + fmtW(n, 0) + " of \"calc\": '" + what +
                      "' is neither field 1 or 2 nor \"coef\"");
        }
    }
    if (n <= line.argCount())
        line.fail("\"calc\": a range needs FIELD LOW HIGH, the coefficients coef C1 C2");
    // The parameters are checked before any cell is computed.
    if (auto why = calculateParamsRefusal(m, p)) line.fail("\"calc\": " + *why);

    const PageCells c = pageCells(ctx);
    CalculateResult r;
    {
        // The busy scope ends before the report is built and printed.
        BusyScope busy(ctx.progress);
        r = calculateVolumes(m, ctx.ws.projection, {c.i1, c.i2, c.j1, c.j2}, p);
    }
    // The level slot received the thickness, so palette ranges and field captions are refreshed.
    if (r.wroteThickness) {
        SetMinMaxPalette(m, ctx.ws.display);
        ctx.main.fieldNamesChanged();
    }
    std::string out;
    for (const std::string& s :
         calculateReport(m, calculateTexts(r, p, levelSuffixAfter(r, "")), p))
        out += s + "\n";
    print(out);
    // Empty cells are reported after the report is printed, and the line is not stopped.
    if (r.emptyCells) ctx.msg.error(EmptyCellsMessage);
}

Operand operandOf(const ScriptLine& line, int n) {
    switch (line.integer(n)) {
    case 1:
        return Operand::First;
    case 2:
        return Operand::Second;
    case 3:
        return Operand::Result;
    default:
        line.fail("argument " + fmtW(n, 0) + " of \"supersede\": '" + line.text(n) +
                  "' is no operand (1 first slot, 2 second slot, 3 previous result)");
    }
}

Operation operationOf(const ScriptLine& line, int n) {
    const std::string& t = line.text(n);
    if (t == "+") return Operation::Add;
    if (t == "-") return Operation::Subtract;
    if (t == "*") return Operation::Multiply;
    if (t == "/") return Operation::Divide;
    line.fail("argument " + fmtW(n, 0) + " of \"supersede\": '" + t +
              "' is no operation (+, -, * or /)");
}

// The result of the last "supersede" line, kept for the next one as the dialog keeps it.
struct SupersedeState {
    // The Supersede is rebuilt only when the workspace's model object differs from the last
    // line's. Otherwise its result carries over, so operand 3 reads the previous line's result.
    const Model* model = nullptr;
    std::unique_ptr<Supersede> s;
};

void supersede(SupersedeState& state, ScriptContext& ctx, const ScriptLine& line) {
    requireRegion(ctx, line);
    Model& m = ctx.ws.model;
    // Arguments are read in the order 1, 5, 2, 4, 3, so the first bad one in that order is the one
    // reported.
    const Operand op1 = operandOf(line, 1), op2 = operandOf(line, 5);
    const double c1 = line.real(2), c2 = line.real(4);
    const Operation op = operationOf(line, 3);
    const std::string& name = line.text(6);
    const long long slot = line.integer(7);
    if (slot < 0 || slot > 2)
        line.fail("argument 7 of \"supersede\": '" + line.text(7) +
                  "' is no slot (0 keep the result, 1 first slot, 2 second slot)");
    if (state.model != &m) {
        state.s = std::make_unique<Supersede>(m);
        state.model = &m;
    }
    // Collects run's refusal, which is a missing-name warning or a slot error, and its
    // division-by-zero error.
    RefusalMessages refusals(ctx.msg);
    bool ok = false;
    {
        BusyScope busy(ctx.progress);
        ok = state.s->run(name, op1, c1, op, c2, op2, refusals);
    }
    // A failed run stops the line with its refusal. After a successful run, only the
    // division-by-zero error can be in the text, and it is passed on as an error.
    if (!ok) line.fail("\"supersede\": " + refusals.text);
    if (!refusals.text.empty()) ctx.msg.error(refusals.text); // division by zero
    if (slot > 0) {
        // Slot 1 becomes target 0 (the first field) and slot 2 becomes target 1.
        state.s->assign(int(slot) - 1);
        ctx.main.fieldNamesChanged();
    }
    // Runs with slot 0 too, since the kept result may be drawn.
    SetMinMaxPalette(m, ctx.ws.display);
}

// newgrid N MINDEL FILE [LAKE LAT LON] [SMOOTH]
void newgrid(ScriptContext& ctx, const ScriptLine& line) {
    requireRegion(ctx, line);
    const Workspace& ws = ctx.ws;
    NewGridParams p;
    const long long n = line.integer(1);
    // The block side must be from 1 to 100000.
    if (n < 1 || n > 100000)
        line.fail("argument 1 of \"newgrid\": the block side must be at least 1");
    p.n = int(n);
    p.newMinDel = line.real(2);
    // A minimum thickness of zero or less is replaced by 0.1.
    if (p.newMinDel <= 0) p.newMinDel = 0.1;
    p.fileName = line.path(3);
    // Only when LAKE is true are arguments 5 and 6 read. The point is turned into the nearest grid
    // column and row, with halves going to the even index, so 12.5 gives 12 and 13.5 gives 14.
    if (line.argCount() >= 4 && line.boolean(4)) {
        p.removeLakes = true;
        const double lat = line.real(5), lon = line.real(6);
        p.xIndex = int(roundHalfEven(gridColumn(ws, lat, lon)));
        p.yIndex = int(roundHalfEven(gridRow(ws, lat, lon)));
    }
    // SMOOTH is always argument 7, so it needs LAKE, LAT and LON written before it.
    if (line.argCount() >= 7) p.useTukey = line.boolean(7);
    const PageCells c = pageCells(ctx);
    const NewGridArea area{c.i1, c.i2, c.j1, c.j2};
    p.boundaries = newGridBoundaryLines(ws.model, area);
    RefusalMessages refusals(ctx.msg);
    // This scope lasts to the end of the function, covering both the write and a failed line.
    BusyScope busy(ctx.progress);
    if (!writeNewRegionGrid(ws, area, p, refusals)) line.fail("\"newgrid\": " + refusals.text);
}

// regrid FILE VARIABLE SLOT [STEP]
void regridCommand(ScriptContext& ctx, const ScriptLine& line) {
    requireRegion(ctx, line);
    // The slot 0 and step 0 here are replaced or kept below; without STEP the first time step (0)
    // is read.
    RegridRequest r{line.path(1), line.text(2), 0, 0};
    r.slot = slotArgument(line, 3, "regrid");
    if (line.argCount() >= 4) {
        const long long step = line.integer(4);
        if (step < 1) line.fail("argument 4 of \"regrid\": the first time step is 1");
        // The script counts steps from 1, the request from 0: STEP 3 reads step 2.
        r.step = std::size_t(step - 1);
    }
    RefusalMessages refusals(ctx.msg);
    bool ok = false;
    {
        BusyScope busy(ctx.progress);
        ok = layGriddedField(ctx.ws, r, refusals, &ctx.progress);
    }
    if (!ok) line.fail("\"regrid\": " + refusals.text);
    // A successful call can only have left the partial-coverage warning.
    if (!refusals.text.empty()) ctx.msg.warning(refusals.text); // part of the region covered
    ctx.main.fieldNamesChanged();
}

// derive QUANTITY SLOT
void deriveCommand(ScriptContext& ctx, const ScriptLine& line) {
    requireRegion(ctx, line);
    const auto q = derivedQuantityOfKey(line.text(1));
    // An unknown key stops the line with every known key, joined with ", ".
    if (!q) {
        std::string keys;
        for (const DerivedQuantityInfo& d : derivedQuantities())
            keys += std::string(keys.empty() ? "" : ", ") + d.key;
        line.fail("argument 1 of \"derive\": '" + line.text(1) + "' is none of " + keys);
    }
    const int slot = slotArgument(line, 2, "derive");
    RefusalMessages refusals(ctx.msg);
    bool ok = false;
    {
        BusyScope busy(ctx.progress);
        ok = deriveField(ctx.ws, *q, slot, refusals, &ctx.progress);
    }
    if (!ok) line.fail("\"derive\": " + refusals.text);
    if (!refusals.text.empty()) ctx.msg.warning(refusals.text); // values out of range
    ctx.main.fieldNamesChanged();
}

} // namespace

// In each entry, the number after the help text equals how many arguments its usage line requires.
void addAnalysisScriptCommands(ScriptCommands& t) {
    t.add({"calc", "TOP BOTTOM [FIELD LOW HIGH]... [coef C1 C2]",
           "Print the volume (km^3), bottom area (km^2), amounts and mean values of the two 3D "
           "fields between the depths TOP and BOTTOM (metres; - - for the whole water column, "
           "with the sea level when one is loaded) where field 1 or 2 lies between LOW and "
           "HIGH; amounts are also multiplied by C1 and C2. Uses the last drawing's area, else "
           "the whole region; without a sea level, the level slot gets the \"Thickness\".",
           2, calc});
    // The state lives in the lambda's shared pointer, so every "supersede" line run through this
    // table shares one result.
    auto state = std::make_shared<SupersedeState>();
    t.add({"supersede", "OP1 C1 OP C2 OP2 NAME SLOT",
           "Compute C1 x OP1 OP C2 x OP2 in every cell (OP1, OP2: 1 first slot, 2 second slot, "
           "3 previous result, at first the constant 1; OP: + - * /); empty operands and "
           "divisors within 1e-6 of zero give empty cells. The result is named NAME and "
           "assigned to SLOT 1 or 2 (0 keeps it for the next line only).",
           7,
           [state](ScriptContext& ctx, const ScriptLine& line) { supersede(*state, ctx, line); }});
    t.add({"newgrid", "N MINDEL FILE [LAKE LAT LON] [SMOOTH]",
           "Write a region file of the last drawing's area (else the whole region) with blocks "
           "of N x N cells averaged (more than half wet, else land), the layers above the "
           "deepest point and minimum layer thickness MINDEL; LAKE > 0 keeps only the water "
           "connected to the point LAT LON (degrees); SMOOTH > 0 smooths the depths.",
           3, newgrid});
    t.add({"regrid", "FILE VARIABLE SLOT [STEP]",
           "Lay VARIABLE of the CF netCDF file FILE (model output, a climatology; time step "
           "STEP, the first by default) onto the region's cells and layer middles: bilinear "
           "over the source's water points, linear in depth; into SLOT 1 (first slot), 2 "
           "(second slot) or 3 (substance) under the variable's long name and units.",
           3, regridCommand});
    t.add({"derive", "QUANTITY SLOT",
           "Derive QUANTITY cell by cell from the loaded temperature and salinity (TEOS-10, "
           "pressure from each layer middle's depth and latitude) into SLOT 1 (first slot), 2 "
           "(second slot) or 3 (substance): density (in-situ, kg/m3), sigma0 (potential density "
           "anomaly, kg/m3), theta (potential temperature), ct (conservative temperature), n2 "
           "(squared buoyancy frequency, 1/s2, in the layer above the boundary it belongs to), "
           "soundspeed (m/s), mld (mixed-layer depth, m) or maxn2depth (depth of the strongest "
           "n2, m); the last two fill every layer of a cell.",
           2, deriveCommand});
}

} // namespace quorlen
