// The table of script commands: each entry names a command, its arguments and what it
// does. The runner looks commands up here, so a new command is one more entry and the
// runner never changes.
#pragma once

#include "app/ScriptLine.h"
#include "core/Messages.h"
#include "core/Workspace.h"

#include <functional>
#include <string>
#include <vector>

namespace quorlen {

class MainFormLogic;

// What a command works on: the workspace, the seams to the user, and the main window's
// logic (child windows, menus, loading files).
struct ScriptContext {
    Workspace& ws;
    Messages& msg;
    Progress& progress;
    MainFormLogic& main;
};

// Stops the line when no region is loaded.
void requireRegion(const ScriptContext& ctx, const ScriptLine& line);

// Runs one line. Throws ScriptError (bad arguments) or any std::exception (for example a
// FileError of a writer) to stop the script.
using ScriptHandler = std::function<void(ScriptContext&, const ScriptLine&)>;

struct ScriptCommand {
    std::string name;      // lower case
    std::string arguments; // for the usage text: "FILE NAME1 NAME2"
    std::string summary;   // one line for the usage text
    int minArgs = 0;       // fewer stop the script
    ScriptHandler run;
};

class ScriptCommands {
  public:
    // Adds a command; an entry of the same name is replaced.
    void add(ScriptCommand c);
    const ScriptCommand* find(const std::string& lowerName) const;
    const std::vector<ScriptCommand>& all() const { return commands_; }
    // One line per command: "  name ARGUMENTS" and its summary.
    std::string usage() const;

  private:
    std::vector<ScriptCommand> commands_;
};

// The commands of the application shell: "save", "message", "region", "open", "savemodel".
void addShellScriptCommands(ScriptCommands& table);
// "build": stations requested into a station session's store, then interpolated; "saveodv".
void addStationScriptCommands(ScriptCommands& table);
// "draw" and "render": a child window's drawing saved as an image.
void addDrawScriptCommands(ScriptCommands& table);
// "calc", "supersede" and "newgrid": volumes and amounts, field arithmetic, new region grids.
void addAnalysisScriptCommands(ScriptCommands& table);
// "ices" and "odv": an ICES export or ODV spreadsheet converted and registered as a local
// station file.
void addIcesScriptCommand(ScriptCommands& table);

// "zoom", "unzoom", "section" and "profile".
void addSectionScriptCommands(ScriptCommands& table);

// "savenc" and "palette": fields as netCDF-CF, named palettes.
void addFieldExchangeScriptCommands(ScriptCommands& table);
// The program's data folder (beside its settings file in the build tree), where palettes are
// installed.
std::string programFolder(const Workspace& ws);

// Every command the program knows; later subsystems register theirs here.
ScriptCommands programScriptCommands();

} // namespace quorlen
