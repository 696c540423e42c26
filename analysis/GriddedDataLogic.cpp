// "Gridded data" dialog logic.
#include "analysis/GriddedDataLogic.h"

#include "core/FileError.h"
#include "core/Format.h"
#include "core/Model.h"
#include "core/Settings.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>

namespace quorlen {

namespace {

// The five settings keys in the order FormCreate reads them into its fields and btOKClick writes
// them back; the defaults array in FormCreate follows the same order.
constexpr const char* Keys[5] = {"InterpolationDistance", "ExtrapolationDistance",
                                 "VertInterpolationDistance", "VertExtrapolationDistance",
                                 "AveragingCellSize"};

// A distance as the dialog shows it: two significant digits; past two integer digits the
// notation's exponent form ("5E02") would hide a plain distance, so it is written whole.
std::string shownDistance(double v, int d) {
    std::string s = fmtFixedSig(v, 2, d);
    // Without an exponent the fixed form is returned as it is; with one, the string is parsed back
    // to its rounded value and rewritten with no decimals, and it stays unchanged if parsing
    // fails.
    if (s.find('E') == std::string::npos) return s;
    std::optional<double> rounded = parseReal(s);
    return rounded ? fmtWD(*rounded, 0, 0) : s;
}

// An empty slot has no name; its radio item still needs a caption to be chosen by.
std::string slotCaption(const Model& m, int field, const char* ifEmpty) {
    std::string name = m.fieldName(field);
    return name.empty() ? std::string(ifEmpty) : name;
}

std::string upper(std::string s) {
    // The cast to unsigned char keeps std::toupper defined for negative char values.
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

void GriddedDataLogic::FormCreate(const Settings& s) {
    double* fields[5] = {&InterpolDistance, &ExtrapolDistance, &VertInterpolDistance,
                         &VertExtrapolDistance, &AveragingCellSize};
    double read[5];
    // Values go into a local array first and reach the members only after the loop, so the result
    // is all or nothing: the first missing or non-finite key replaces all five with the defaults,
    // which match the member initializers.
    for (int n = 0; n < 5; ++n) {
        std::optional<double> v = parseReal(s.value(Keys[n]));
        if (!v || !std::isfinite(*v)) {
            const double defaults[5] = {999999, 9999, 50, 10, 999};
            std::copy_n(defaults, 5, read);
            break;
        }
        read[n] = *v;
    }
    for (int n = 0; n < 5; ++n)
        *fields[n] = read[n];
}

void GriddedDataLogic::FormShow(const Model& m) {
    // The first slot is preselected while it holds no salinity data, so an empty first slot gets
    // filled before the second is overwritten.
    ReplaceFirstField = !m.holdsData(fSalinity);
    form.rgSelectPlace = ReplaceFirstField ? 0 : 1;
    form.placeCaptions = {slotCaption(m, fSalinity, "First field (empty)"),
                          slotCaption(m, fTemperature, "Second field (empty)")};
    // The radio group is enabled only when both slots hold data; otherwise the slot chosen above
    // cannot be changed.
    form.rgSelectPlaceEnabled = m.holdsData(fSalinity) && m.holdsData(fTemperature);
    // Horizontal distances are kept in metres but shown in km; the vertical ones are shown in
    // metres as stored.
    form.tfInterpolDistance = shownDistance(InterpolDistance / 1000, 2);
    form.tfExtrapolDistance = shownDistance(ExtrapolDistance / 1000, 2);
    form.tfSizeOfAveragingCell = shownDistance(AveragingCellSize / 1000, 2);
    form.tfVertInterpolDistance = shownDistance(VertInterpolDistance, 1);
    form.tfVertExtrapolDistance = shownDistance(VertExtrapolDistance, 1);
}

bool GriddedDataLogic::EditExit(const std::string& text) {
    std::optional<double> v = parseReal(text);
    return v && std::isfinite(*v);
}

bool GriddedDataLogic::btOKClick(double CellSize, Settings& s, Messages& msg) {
    const std::string* edits[5] = {&form.tfInterpolDistance, &form.tfExtrapolDistance,
                                   &form.tfVertInterpolDistance, &form.tfVertExtrapolDistance,
                                   &form.tfSizeOfAveragingCell};
    double v[5];
    // Validation runs over every edit before any member changes, so a rejected edit leaves all
    // five distances as they were. The edits array order matches the v indices used below.
    for (int n = 0; n < 5; ++n) {
        if (!EditExit(*edits[n])) return false; // the edit keeps the focus
        v[n] = *parseReal(*edits[n]);
    }
    ReplaceFirstField = form.rgSelectPlace == 0;
    // Each value is raised to a grid minimum. Example with CellSize 1000: an interpolation of 1 km
    // gives max(1000, 2000) = 2000 m, and averaging 0.5 km becomes 1000 m.
    InterpolDistance = std::max(v[0] * 1000, 2 * CellSize);
    ExtrapolDistance = std::max(v[1] * 1000, CellSize);
    VertInterpolDistance = std::max(v[2], 0.0);
    VertExtrapolDistance = std::max(v[3], 0.0);
    AveragingCellSize = std::max(v[4] * 1000, CellSize);

    // Defaults are stored in metres, the unit FormCreate reads back, and the plausibility check is
    // skipped. If saving fails, the members already hold the new values but the dialog stays open.
    if (form.chkDefault) {
        s.setValue(Keys[0], fmtFixedSig(InterpolDistance, 2, 2));
        s.setValue(Keys[1], fmtFixedSig(ExtrapolDistance, 2, 2));
        s.setValue(Keys[2], fmtFixedSig(VertInterpolDistance, 2, 1));
        s.setValue(Keys[3], fmtFixedSig(VertExtrapolDistance, 2, 1));
        s.setValue(Keys[4], fmtFixedSig(AveragingCellSize, 2, 2));
        try {
            s.save();
        } catch (const FileError& e) {
            msg.error(e.what());
            return false;
        }
        return true;
    }
    // Example with CellSize 1000: the warning appears when interpolation is under 5000 m,
    // extrapolation or averaging is over 10000 m, or the vertical distances fall outside 20..100 m
    // and 10..50 m.
    bool strange = InterpolDistance < 5 * CellSize || ExtrapolDistance > 10 * CellSize ||
                   VertInterpolDistance < 20 || VertInterpolDistance > 100 ||
                   VertExtrapolDistance < 10 || VertExtrapolDistance > 50 ||
                   AveragingCellSize > 10 * CellSize;
    if (!strange) return true;
    return msg.confirm("Parameters of interpolation/extrapolation look strange. Are you sure they "
                       "are correct? (Check \"Set as default\" to avoid this warning in future)",
                       Answer::Yes) == Answer::Yes;
}

void GriddedDataLogic::askPlace(const std::string& FieldName, Messages& msg) {
    // The match is exact after upper-casing, so only the codes SALIN and TEMP trigger a question,
    // and a name can trigger at most one.
    const std::string code = upper(FieldName);
    if (code == "SALIN" && !ReplaceFirstField)
        ReplaceFirstField = msg.confirm("Salinity field must be first for hydrodynamic task. Would "
                                        "you like to put it on the first place?",
                                        Answer::Yes) == Answer::Yes;
    if (code == "TEMP" && ReplaceFirstField)
        ReplaceFirstField = msg.confirm("Temperature field must be second for hydrodynamic task. "
                                        "Would you like to put it on the second place?",
                                        Answer::Yes) != Answer::Yes;
}

int averagingBlockSide(double AveragingCellSize, double CellSize) {
    // Example: 2500 / 1000 gives ceil(2.5) = 3. A NaN from 0/0 or a result under 1 gives 1, and
    // the cap keeps a huge or infinite ratio (CellSize 0) within int range.
    double n = std::ceil(AveragingCellSize / CellSize);
    if (!(n >= 1)) return 1;
    return int(std::min(n, 1e6));
}

} // namespace quorlen
