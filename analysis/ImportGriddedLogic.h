// The behaviour of the "Import gridded field" dialog without its widgets: the variables a
// file offers, the slot a variable goes to, the time step, and what OK does.
#pragma once

#include "analysis/Regrid.h"

#include <array>
#include <string>
#include <vector>

namespace quorlen {

// What the dialog's controls hold.
struct ImportGriddedForm {
    std::vector<std::string> variables; // "so: Salinity (psu), 6 time steps"
    int variable = 0;
    std::array<std::string, 3> slotNames; // "Slot 1 (Salinity)": numbered as `regrid` numbers them
    int slot = 1;
    int step = 1, steps = 1; // counted from 1; the step edit is enabled when steps > 1
};

class ImportGriddedLogic {
  public:
    // Lists the variables of `path` that can be laid onto the region; false with an error
    // when the file cannot be read or offers none.
    bool open(const std::string& path, const Model& m, Messages& msg);
    // A variable chosen: its own steps from the first, and the slot its kind suggests.
    void chooseVariable(int index);
    // OK: lays the chosen variable onto the region. False (the dialog stays open) when the
    // step is outside the variable's or the file was refused.
    bool ok(Workspace& ws, Messages& msg, Progress* progress = nullptr);

    ImportGriddedForm form;

  private:
    std::string path_;
    std::vector<GriddedVariable> vars_;
};

} // namespace quorlen
