// How the columns of ODV spreadsheets written by other tools are understood: the SeaDataNet
// vocabularies (P01 parameter codes, P06 unit codes, the L20 quality scale), the names in
// use for our twelve parameters, the unit spellings converted to ours, and the quality
// schemes named by "QV:" titles, each mapped onto the station flags.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorlen {

// What a column holds besides the station metadata.
enum class OdvRole {
    None,
    Parameter, // one of the twelve, see `param`
    Depth,
    Pressure,
    IsoTime,    // a per-sample date and time, yyyy-mm-ddThh:mm:ss
    JulianTime, // a per-sample Chronological Julian Date in days
};

struct OdvMeaning {
    OdvRole role = OdvRole::None;
    int param = -1;
};

// The meaning of a SeaDataNet P01 code (upper case, as "TEMPPR01"), taken from its first
// four letters, which name the measured property; nullopt for a code of another property.
std::optional<OdvMeaning> meaningOfP01(std::string_view code);

// Whether a word has the form of a P01 code: eight letters and digits, starting with four
// capital letters.
bool looksLikeP01(std::string_view word);

// The meaning of a column name (lower case, without unit) by the table of names in use.
std::optional<OdvMeaning> meaningOfName(std::string_view lowerName);

// Units as they are compared: the bracket of a title in one spelling (see odvUnitSpelling),
// or a P06 code.
enum class OdvUnit {
    Unknown,
    DegC,
    Kelvin,
    Psu,
    MlPerL,
    UmolPerL,
    UmolPerKg,
    MgPerL,
    UgPerL,
    Dbar,
    Metre,
    Iso8601,
    Days,
};

// The bracket's text in one spelling: lower case, no blanks or dots, "u" for the micro signs,
// "deg" for the degree signs, "m3" for cubic metres, SeaDataNet's long words abbreviated.
std::string odvUnitSpelling(std::string_view bracket);
// The unit of a bracket in that spelling; an empty bracket is Unknown.
OdvUnit unitOfSpelling(std::string_view spelling);
// The unit of a P06 code (as "UPAA").
OdvUnit unitOfP06(std::string_view code);

// How a value of parameter p in `unit` becomes ours: value × mul ÷ div + add, and, for a
// unit per kilogram, × the sample's in-situ density in kg/l. nullopt: not converted.
struct OdvConversion {
    double mul = 1, div = 1, add = 0;
    bool perKg = false;
    double apply(double v) const { return v * mul / div + add; }
};
std::optional<OdvConversion> conversionTo(int p, OdvUnit unit);

// The quality schemes a "QV:" title names.
enum class OdvScheme { Odv, SeaDataNet, Wod, Argo };

// The scheme of the word after "QV:" (any case; empty is ODV's own); nullopt when unknown.
std::optional<OdvScheme> schemeOfName(std::string_view name);
std::string_view schemeName(OdvScheme s);
// The flags of a scheme as listed in messages.
std::string_view schemeFlags(OdvScheme s);

// The station flag of a value carrying `code` in scheme s: 0 when the value is not stored
// (bad, rejected or missing), else the flag it is stored with; nullopt for a code that is
// not a flag of the scheme.
std::optional<int> stationFlagOf(OdvScheme s, std::string_view code);

} // namespace quorlen
