// The command table and the program's set of commands.
#include "app/ScriptCommands.h"

#include <algorithm>

namespace quorlen {

// Looks the name up with a linear search; a replacement keeps the entry's first position, so the
// usage text keeps the order in which commands were first registered.
void ScriptCommands::add(ScriptCommand c) {
    auto it = std::find_if(commands_.begin(), commands_.end(),
                           [&](const ScriptCommand& x) { return x.name == c.name; });
    if (it != commands_.end())
        *it = std::move(c);
    else
        commands_.push_back(std::move(c));
}

const ScriptCommand* ScriptCommands::find(const std::string& lowerName) const {
    for (const auto& c : commands_)
        if (c.name == lowerName) return &c;
    return nullptr;
}

// For name "zoom" with arguments "LAT1 LAT2 LON1 LON2" this adds "  zoom LAT1 LAT2 LON1 LON2",
// then the summary on the next line indented by six spaces; empty arguments leave no trailing
// space after the name.
std::string ScriptCommands::usage() const {
    std::string s;
    for (const auto& c : commands_) {
        std::string head = "  " + c.name + (c.arguments.empty() ? "" : " " + c.arguments);
        s += head + "\n      " + c.summary + "\n";
    }
    return s;
}

ScriptCommands programScriptCommands() {
    // Because add replaces entries with the same name, a later registration of a name overrides an
    // earlier one.
    ScriptCommands t;
    addShellScriptCommands(t);
    addStationScriptCommands(t);
    addDrawScriptCommands(t);
    addSectionScriptCommands(t);
    addAnalysisScriptCommands(t);
    addIcesScriptCommand(t);
    addFieldExchangeScriptCommands(t);
    return t;
}

} // namespace quorlen
