// What the "Derive" dialog does, without widgets: the quantities and target slots it offers,
// the mixed-layer threshold it shows and keeps in the settings, and what OK runs.
#pragma once

#include "analysis/DerivedFields.h"

#include <string>
#include <vector>

namespace quorlen {

class MainFormLogic;

inline constexpr const char* BadThresholdMessage =
    "The mixed-layer threshold must be a number above 0 (kg/m\u00b3)";

class DeriveDialogLogic {
  public:
    explicit DeriveDialogLogic(MainFormLogic& main);

    // One caption per quantity, in the order of derivedQuantities().
    std::vector<std::string> quantityCaptions() const;
    // "1: name", "2: name", "3: name" of the three 3D slots (201, 202, 203).
    std::vector<std::string> slotCaptions() const;
    std::string thresholdText() const;
    // The choices the dialog opens with: σ0 into the substance slot.
    static constexpr int DefaultQuantity = 1;
    static constexpr int DefaultSlot = 2;

    // OK: keeps a changed threshold in the settings and derives; true when the dialog may
    // close (false after a refusal, which has been shown).
    bool ok(int quantity, int slot, const std::string& threshold);

  private:
    MainFormLogic& main_;
};

} // namespace quorlen
