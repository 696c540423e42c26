// The "X/Y ratio" dialog without its widgets: the check box "Use X/Y ratio", the ratio
// text enabled only while the box is checked, and what OK does to the section settings.
#pragma once

#include "core/Format.h"
#include "core/SectionFiles.h"

#include <optional>
#include <string>

namespace quorlen {

class XYRatioLogic {
  public:
    explicit XYRatioLogic(const SectionSettings& s)
        : useRatio(s.CSKeepRatio), ratioText(fmtGeneral(s.CSRatio, 4)) {}

    bool useRatio;
    std::string ratioText;

    bool ratioEnabled() const { return useRatio; }
    // Leaving the ratio field: false (focus stays) when the text is not a number.
    bool ratioExit() const { return parseReal(ratioText).has_value(); }
    // OK: the error text when the dialog must stay open, otherwise none, and the
    // settings take the box and, when checked, the ratio.
    std::optional<std::string> ok(SectionSettings& s) const {
        const std::optional<double> r = parseReal(ratioText);
        if (useRatio && (!r || *r < 1e-6)) return std::string("Ratio must be > 0");
        s.CSKeepRatio = useRatio;
        if (useRatio) s.CSRatio = *r;
        return std::nullopt;
    }
};

// The height the section window takes for a width while the ratio is kept.
inline int heightForRatio(int width, double ratio) {
    return int(roundHalfEven(width / ratio));
}

} // namespace quorlen
