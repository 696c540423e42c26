// Script commands that exchange fields and palettes with other tools: "savenc" writes the
// fields as netCDF-CF, "palette" gives a field a named palette or a palette file's colours.
#include "app/AppInfo.h"
#include "app/ScriptCommands.h"
#include "core/FileError.h"
#include "core/NamedPalettes.h"
#include "core/NetCdfFile.h"

#include <filesystem>

namespace quorlen {

namespace {

// FIELD as "draw" numbers them (1 temperature, 2 salinity, 3 substance) or a field id.
int paletteField(const ScriptLine& line) {
    const long long n = line.integer(1);
    if (n == 1) return fTemperature;
    if (n == 2) return fSalinity;
    if (n == 3) return fSubstance;
    if (n >= FirstField && n <= LastField) return int(n);
    line.fail("the field " + std::to_string(n) +
              " is neither 1 (temperature), 2 (salinity), 3 (substance) nor a field id 201 to 209");
}

} // namespace

// The program's data folder, where its palette files are installed.
std::string programFolder(const Workspace& ws) {
    if (!ws.DataDir.empty()) return ws.DataDir;
    const std::string& ini = ws.settings.IniFileName();
    if (ini.empty()) return std::filesystem::current_path().string();
    return std::filesystem::path(ini).parent_path().string();
}

void addFieldExchangeScriptCommands(ScriptCommands& t) {
    t.add({"savenc", "FILE",
           "Write the fields as a netCDF-CF file (netCDF-4 classic model, compressed): every "
           "slot holding data, the sea depth, the layers and the grid's latitude and longitude.",
           1, [](ScriptContext& ctx, const ScriptLine& line) {
               requireRegion(ctx, line);
               BusyScope busy(ctx.progress);
               writeNetCdf(ctx.ws, line.path(1), programAndVersion(), &ctx.progress);
           }});
    t.add({"palette", "FIELD NAME|FILE",
           "Give FIELD (1 temperature, 2 salinity, 3 substance, or a field id 201-209) the key "
           "colours of a palette installed with the program (default, viridis, cividis, "
           "bluered) or of a palette file (.pal).",
           2, [](ScriptContext& ctx, const ScriptLine& line) {
               requireRegion(ctx, line);
               const int field = paletteField(line);
               try {
                   const std::string& arg = line.text(2);
                   applyNamedPalette(ctx.ws.display.palette(field),
                                     isPaletteFileName(arg) ? line.path(2) : arg,
                                     programFolder(ctx.ws));
               } catch (const FileError& e) {
                   line.fail(e.what());
               }
           }});
}

} // namespace quorlen
