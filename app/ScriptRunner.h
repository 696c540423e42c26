// Running a command script: each line is tokenised, its command looked up in the table
// and run; blank lines and unknown commands are skipped. The first failing line stops
// the script with a message that names the script and the line.
#pragma once

#include "app/ScriptCommands.h"

#include <string>

namespace quorlen {

struct ScriptResult {
    bool ok = true;
    int failedLine = 0; // the line that stopped the script
};

// Relative paths in the script resolve against `baseDir`. Errors are reported through
// ctx.msg before returning.
ScriptResult runScript(const std::string& path, const ScriptCommands& commands, ScriptContext& ctx,
                       const std::string& baseDir);

} // namespace quorlen
