/*
 * Backs the Derive dialog with the main form's workspace. It lists the derived quantities and the
 * three 3D slots, and shows the stored mixed-layer threshold. On OK it checks the typed threshold
 * and saves it to the settings if it changed. It then derives the chosen quantity into the chosen
 * slot while the progress shows busy, and announces changed field names.
 */
#include "app/DeriveDialogLogic.h"

#include "app/MainFormLogic.h"
#include "core/Format.h"

#include <exception>

namespace quorlen {

DeriveDialogLogic::DeriveDialogLogic(MainFormLogic& main) : main_(main) {}

std::vector<std::string> DeriveDialogLogic::quantityCaptions() const {
    std::vector<std::string> r;
    for (const DerivedQuantityInfo& d : derivedQuantities())
        r.emplace_back(d.fieldName);
    return r;
}

std::vector<std::string> DeriveDialogLogic::slotCaptions() const {
    const Model& m = main_.workspace().model;
    std::vector<std::string> r;
    for (int f : {fSalinity, fTemperature, fSubstance}) {
        const std::string& name = m.fieldName(f);
        // Numbering counts from fSalinity, so the first slot reads "1: ", and a slot with an empty
        // name shows its default name.
        r.push_back(fmtW(f - fSalinity + 1, 0) + ": " +
                    (name.empty() ? std::string(defaultFieldName(f)) : name));
    }
    return r;
}

std::string DeriveDialogLogic::thresholdText() const {
    return fmtGeneral(mixedLayerThreshold(main_.workspace().settings), 6);
}

bool DeriveDialogLogic::ok(int quantity, int slot, const std::string& threshold) {
    Workspace& ws = main_.workspace();
    Messages& msg = main_.messages();
    const auto t = parseReal(threshold);
    // The negated comparison refuses NaN as well as zero and negative values.
    if (!t || !(*t > 0)) {
        msg.warning(BadThresholdMessage);
        return false;
    }
    if (*t != mixedLayerThreshold(ws.settings)) {
        // The text as typed is stored, not the parsed number; if saving fails, the error is shown
        // and deriving goes on.
        ws.settings.setValue(MixedLayerThresholdSetting, threshold);
        try {
            ws.settings.save();
        } catch (const std::exception& e) {
            msg.error(e.what()); // the threshold still holds for this run
        }
    }
    // at() throws for a quantity index outside the list.
    const auto q = derivedQuantities().at(std::size_t(quantity)).quantity;
    bool done = false;
    {
        BusyScope busy(main_.progress());
        done = deriveField(ws, q, fSalinity + slot, msg, &main_.progress());
    }
    if (done) main_.fieldNamesChanged();
    return done;
}

} // namespace quorlen
