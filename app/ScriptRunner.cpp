// Script execution, line by line.
#include "app/ScriptRunner.h"

#include "app/ScriptTokens.h"
#include "core/Format.h"
#include "core/TextScanner.h"

namespace quorlen {

ScriptResult runScript(const std::string& path, const ScriptCommands& commands, ScriptContext& ctx,
                       const std::string& baseDir) {
    ScriptResult result;
    // Reports the text, marks the result failed at that line (0 when the file could not be opened)
    // and returns the result, so each failure path is a single return.
    auto stop = [&](int line, const std::string& text) {
        ctx.msg.error(text);
        result.ok = false;
        result.failedLine = line;
        return result;
    };
    // The scanner is held in an optional because it has to be created inside the try block but
    // used after it.
    std::optional<TextScanner> script;
    try {
        script.emplace(TextScanner::fromFile(path));
    } catch (const std::exception& e) {
        return stop(0, e.what());
    }
    while (!script->atEnd()) {
        // The line number is read before readLine, so it is the number of the line about to be
        // read and is used in error messages.
        int lineNumber = script->line();
        std::string_view text = script->readLine();
        // Editors on some systems start a UTF-8 text with a byte-order mark.
        if (lineNumber == 1 && text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
        ScriptLine line(tokeniseScriptLine(text), path, lineNumber, baseDir);
        const ScriptCommand* cmd = commands.find(line.command());
        // Lines whose command word the table does not hold are skipped without a message.
        if (!cmd) continue;
        try {
            // Checking minArgs here means a handler can read arguments 1 to minArgs without its
            // own count check; fail throws ScriptError, which the handler below catches.
            if (line.argCount() < cmd->minArgs)
                line.fail("\"" + cmd->name + "\" needs " + fmtW(cmd->minArgs, 0) + " arguments (" +
                          cmd->arguments + "), the line has " + fmtW(line.argCount(), 0));
            cmd->run(ctx, line);
        } catch (const ScriptError& e) {
            return stop(lineNumber, e.what());
        } catch (const std::exception& e) {
            return stop(lineNumber, path + ", line " + fmtW(lineNumber, 0) + ": \"" + cmd->name +
                                        "\" failed: " + e.what());
        }
    }
    return result;
}

} // namespace quorlen
