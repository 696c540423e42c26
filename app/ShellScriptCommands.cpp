// Script commands of the application shell: saving fields and model input, loading regions
// and field files, and messages.
#include "app/MainFormLogic.h"
#include "app/ScriptCommands.h"
#include "core/FieldFile.h"
#include "core/ModelInput.h"

namespace quorlen {

namespace {

// Passes every message on and counts the errors.
class CountingErrors final : public Messages {
  public:
    explicit CountingErrors(Messages& to) : to_(to) {}
    void warning(const std::string& t) override { to_.warning(t); }
    void error(const std::string& t) override {
        ++errors;
        to_.error(t);
    }
    void information(const std::string& t) override { to_.information(t); }
    Answer confirm(const std::string& t, Answer unattended) override {
        return to_.confirm(t, unattended);
    }
    int errors = 0;

  private:
    Messages& to_;
};

} // namespace

void requireRegion(const ScriptContext& ctx, const ScriptLine& line) {
    if (!ctx.ws.model.RegionLoaded)
        line.fail("\"" + line.command() + "\": Region is not defined! Use File Change Area item");
}

void addShellScriptCommands(ScriptCommands& t) {
    t.add({"save", "FILE NAME1 NAME2",
           "Write the fields as a text field file with time stamp 0; NAME1 names the "
           "temperature column, NAME2 the salinity column.",
           3, [](ScriptContext& ctx, const ScriptLine& line) {
               requireRegion(ctx, line);
               BusyScope busy(ctx.progress);
               writeFields(ctx.ws, line.path(1), 0, line.text(2), line.text(3), &ctx.msg);
           }});
    t.add({"message", "TEXT", "Show TEXT as an information message.", 1,
           [](ScriptContext& ctx, const ScriptLine& line) { ctx.msg.information(line.text(1)); }});
    t.add({"region", "FILE", "Load a region file (.rgn).", 1,
           [](ScriptContext& ctx, const ScriptLine& line) {
               ctx.main.loadRegionFile(line.path(1));
           }});
    t.add({"open", "FILE [STEP]",
           "Read a field file, text (.fld), binary (.ufld) or netCDF-CF (.nc). STEP picks the "
           "time step of a netCDF file holding several (1 = the first).",
           1, [](ScriptContext& ctx, const ScriptLine& line) {
               std::string path = line.path(1);
               std::size_t step = 0;
               if (line.argCount() >= 2) {
                   const long long n = line.integer(2);
                   if (n < 1) line.fail("\"open\": the time step must be 1 or more");
                   step = std::size_t(n - 1);
               }
               CountingErrors counted(ctx.msg);
               ctx.main.readFieldFile(path, &counted, step);
               ctx.main.showFileInCaption(path);
               // The reader goes on after a damaged cell or an early end, as a person at the
               // window wants; a script must not draw or save what is left as if all was well.
               if (counted.errors > 0)
                   line.fail("\"open\": " + path +
                             " was read only in part (see the errors above); the script stops");
           }});
    t.add({"savemodel", "FILE",
           "Write temperature and salinity as input for the Orvane ocean model.", 1,
           [](ScriptContext& ctx, const ScriptLine& line) {
               requireRegion(ctx, line);
               BusyScope busy(ctx.progress);
               writeModelInput(ctx.ws, line.path(1));
           }});
}

} // namespace quorlen
