// Variables listed with their long names, units and steps; salinity suggested for the first
// slot as the program keeps it there, anything else for the second.
#include "analysis/ImportGriddedLogic.h"

#include "core/FileError.h"

#include <algorithm>
#include <cctype>
#include <fmt/format.h>

namespace quorlen {

namespace {

bool mentionsSalinity(const GriddedVariable& v) {
    std::string s = v.name + " " + v.longName;
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    // The name and long name are matched case-insensitively on the "salin" fragment; the two short
    // names are compared exactly.
    return s.find("salin") != std::string::npos || v.name == "so" || v.name == "vosaline";
}

} // namespace

bool ImportGriddedLogic::open(const std::string& path, const Model& m, Messages& msg) {
    try {
        // When griddedVariables throws, the earlier variable list is kept.
        vars_ = griddedVariables(path);
    } catch (const FileError& e) {
        msg.error(e.what());
        return false;
    }
    if (vars_.empty()) {
        msg.error(path + ": holds no variable over depth, latitude and longitude");
        return false;
    }
    path_ = path;
    // The form is reset so nothing from a previously opened file remains.
    form = {};
    for (const GriddedVariable& v : vars_)
        form.variables.push_back(fmt::format(
            "{}: {}{}{}", v.name, v.longName, v.units.empty() ? "" : " (" + v.units + ")",
            v.steps > 1 ? fmt::format(", {} time steps", v.steps) : ""));
    auto named = [&](const char* what, int field) {
        // A region alone names no slot: its default name says what the slot is for.
        const std::string& n = m.fieldName(field);
        return std::string(what) + " (" + (n.empty() ? defaultFieldName(field) : n) + ")";
    };
    form.slotNames = {named("Slot 1", fSalinity), named("Slot 2", fTemperature),
                      named("Slot 3", fSubstance)};
    // The list is known to be non-empty here, so the first variable is selected with its step
    // count, step 1 and a slot guess.
    chooseVariable(0);
    return true;
}

void ImportGriddedLogic::chooseVariable(int index) {
    if (index < 0 || std::size_t(index) >= vars_.size()) return;
    form.variable = index;
    form.steps = int(vars_[std::size_t(index)].steps);
    form.step = 1;
    form.slot = mentionsSalinity(vars_[std::size_t(index)]) ? 0 : 1;
}

bool ImportGriddedLogic::ok(Workspace& ws, Messages& msg, Progress* progress) {
    // A negative index converts to a huge size_t and is rejected here, as is any index when the
    // list is empty.
    if (std::size_t(form.variable) >= vars_.size()) return false;
    if (form.step < 1 || form.step > form.steps) {
        msg.warning(fmt::format("The time step must lie between 1 and {}", form.steps));
        return false;
    }
    // The slot is added to fSalinity to give the field id, and the one-based step becomes
    // zero-based, so step 1 is passed as 0.
    const RegridRequest r{path_, vars_[std::size_t(form.variable)].name, fSalinity + form.slot,
                          std::size_t(form.step - 1)};
    return layGriddedField(ws, r, msg, progress);
}

} // namespace quorlen
