// The tables behind OdvVocabulary.h. Each is documented in the README's section on ODV
// spreadsheets; a change here is a change of what users' files give.
#include "stations/OdvVocabulary.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace quorlen {

namespace {

// One ml of oxygen per litre is 44.661 umol/l; one mg is 22.391 ml / 31.9988 g.
constexpr double UmolPerMl = 44.661, MlPerMg = 22.391 / 31.9988;
// Indices into ParamCode: TEMP, SALIN, TOTOXY and CHL are the parameters whose units conversionTo
// handles one by one; every other parameter number takes its default branch.
constexpr int pTEMP = 0, pSALIN = 1, pTOTOXY = 2, pCHL = 11;

// Builds the meaning of a column holding parameter p; the depth, pressure and time rows below
// brace-initialise only the role, so their param stays -1.
OdvMeaning param(int p) {
    return {OdvRole::Parameter, p};
}

struct Prefix {
    std::string_view letters;
    OdvMeaning meaning;
};
// P01 codes name the property in their first four letters and the method in the rest
// (TEMPPR01, TEMPTC01; PHOSAADZ, PHOSMADZ, PHOSZZXX), so the property decides.
const Prefix P01Prefixes[] = {{"TEMP", param(0)},           {"PSAL", param(1)},
                              {"PSLT", param(1)},           {"SSAL", param(1)},
                              {"DOXY", param(2)},           {"DOXM", param(2)},
                              {"PHOS", param(3)},           {"TPHS", param(4)},
                              {"SLCA", param(5)},           {"NTRA", param(6)},
                              {"NTRI", param(7)},           {"NTRZ", param(8)},
                              {"AMON", param(9)},           {"NTOT", param(10)},
                              {"CPHL", param(11)},          {"ADEP", {OdvRole::Depth}},
                              {"DEPH", {OdvRole::Depth}},   {"PRES", {OdvRole::Pressure}},
                              {"DTUT", {OdvRole::IsoTime}}, {"CJDY", {OdvRole::JulianTime}}};

struct Name {
    std::string_view name;
    OdvMeaning meaning;
};
// Names (lower case) under which the parameters appear: ours, the ICES titles, the
// SeaDataNet and EMODnet aggregated products, World Ocean Database exports and short forms.
const Name Names[] = {{"temperature", param(0)},
                      {"temp", param(0)},
                      {"water temperature", param(0)},
                      {"sea water temperature", param(0)},
                      {"its-90 water temperature", param(0)},
                      {"salinity", param(1)},
                      {"practical salinity", param(1)},
                      {"psal", param(1)},
                      {"sea water salinity", param(1)},
                      {"water body salinity", param(1)},
                      {"oxygen", param(2)},
                      {"dissolved oxygen", param(2)},
                      {"doxy", param(2)},
                      {"dox2", param(2)},
                      {"water body dissolved oxygen concentration", param(2)},
                      {"phosphate", param(3)},
                      {"phosphate phosphorus (po4-p)", param(3)},
                      {"po4", param(3)},
                      {"water body phosphate", param(3)},
                      {"total phosphorus", param(4)},
                      {"total phosphorus (p)", param(4)},
                      {"totp", param(4)},
                      {"water body total phosphorus", param(4)},
                      {"silicate", param(5)},
                      {"silicate silicon (sio4-si)", param(5)},
                      {"sio4", param(5)},
                      {"water body silicate", param(5)},
                      {"nitrate", param(6)},
                      {"nitrate nitrogen (no3-n)", param(6)},
                      {"no3", param(6)},
                      {"water body nitrate", param(6)},
                      {"nitrite", param(7)},
                      {"nitrite nitrogen (no2-n)", param(7)},
                      {"no2", param(7)},
                      {"water body nitrite", param(7)},
                      {"nitrate+nitrite", param(8)},
                      {"nitrate + nitrite", param(8)},
                      {"no3+no2", param(8)},
                      {"no23", param(8)},
                      {"water body nitrate plus nitrite", param(8)},
                      {"ammonium", param(9)},
                      {"ammonium nitrogen (nh4-n)", param(9)},
                      {"nh4", param(9)},
                      {"water body ammonium", param(9)},
                      {"total nitrogen", param(10)},
                      {"total nitrogen (n)", param(10)},
                      {"totn", param(10)},
                      {"water body total nitrogen", param(10)},
                      {"chlorophyll", param(11)},
                      {"chlorophyll a", param(11)},
                      {"chlorophyll-a", param(11)},
                      {"chl", param(11)},
                      {"chla", param(11)},
                      {"water body chlorophyll-a", param(11)},
                      {"depth", {OdvRole::Depth}},
                      {"deph", {OdvRole::Depth}},
                      {"sampling depth", {OdvRole::Depth}},
                      {"depth below sea surface", {OdvRole::Depth}},
                      {"pres", {OdvRole::Pressure}},
                      {"pressure", {OdvRole::Pressure}},
                      {"time_iso8601", {OdvRole::IsoTime}},
                      {"chronological julian date", {OdvRole::JulianTime}}};

// Searching again from at + to.size() skips the text just inserted, so a replacement that contains
// `from` is not replaced again; with an empty `to` the search resumes at the same place, so "****"
// loses both "**" pairs.
void replaceAll(std::string& s, std::string_view from, std::string_view to) {
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

// The steps from a bracket's text (lower case, no blanks or dots) to one spelling, in order.
constexpr std::pair<std::string_view, std::string_view> SpellingSteps[] = {
    {"\xC2\xB5", "u"},   // micro sign
    {"\xCE\xBC", "u"},   // Greek mu
    {"\xC2\xB0", "deg"}, // degree sign
    {"\xCB\x9A", "deg"}, // ring above, as our own unit texts write it
    {"\xC2\xB3", "3"},   // superscript three
    {"~^o", "deg"},
    {"~^", ""},
    {"**", ""},
    {"^", ""},
    {"micromole", "umol"},
    {"micromol", "umol"},
    {"millimole", "mmol"},
    {"microgram", "ug"},
    {"milligram", "mg"},
    {"litre", "l"},
    {"liter", "l"}};

struct Spelling {
    std::string_view text;
    OdvUnit unit;
};
// Compared exactly against the output of odvUnitSpelling. "mmol/m3" and "umol/l" are the same
// quantity, as are "mg/m3" and "ug/l", so each pair shares a unit and needs no factor.
const Spelling Spellings[] = {
    {"degc", OdvUnit::DegC},
    {"deg_c", OdvUnit::DegC},
    {"degreesc", OdvUnit::DegC},
    {"degrees_c", OdvUnit::DegC},
    {"celsius", OdvUnit::DegC},
    {"c", OdvUnit::DegC},
    {"celsiusdegree", OdvUnit::DegC},
    {"degreecelsius", OdvUnit::DegC},
    {"degreescelsius", OdvUnit::DegC},
    {"k", OdvUnit::Kelvin},
    {"kelvin", OdvUnit::Kelvin},
    {"psu", OdvUnit::Psu},
    {"pss-78", OdvUnit::Psu},
    {"pss78", OdvUnit::Psu},
    {"dmnless", OdvUnit::Psu},
    {"dimensionless", OdvUnit::Psu},
    {"1", OdvUnit::Psu},
    {"ml/l", OdvUnit::MlPerL},
    {"umol/l", OdvUnit::UmolPerL},
    {"mmol/m3", OdvUnit::UmolPerL},
    {"umol/kg", OdvUnit::UmolPerKg},
    {"mg/l", OdvUnit::MgPerL},
    {"ug/l", OdvUnit::UgPerL},
    {"mg/m3", OdvUnit::UgPerL},
    {"dbar", OdvUnit::Dbar},
    {"db", OdvUnit::Dbar},
    {"decibar", OdvUnit::Dbar},
    {"decibar=10000pascals", OdvUnit::Dbar},
    {"m", OdvUnit::Metre},
    {"metre", OdvUnit::Metre},
    {"meter", OdvUnit::Metre},
    {"metres", OdvUnit::Metre},
    {"meters", OdvUnit::Metre},
    {"days", OdvUnit::Days},
    {"day", OdvUnit::Days},
};

// Reuses Spelling with a four-letter P06 code as its text, compared exactly and so
// case-sensitively: "upaa" gives Unknown.
const Spelling P06Codes[] = {
    {"UPAA", OdvUnit::DegC},   {"UPKA", OdvUnit::Kelvin},   {"UUUU", OdvUnit::Psu},
    {"UMLL", OdvUnit::MlPerL}, {"UPOX", OdvUnit::UmolPerL}, {"KGUM", OdvUnit::UmolPerKg},
    {"UMGL", OdvUnit::MgPerL}, {"UGPL", OdvUnit::UgPerL},   {"UMMC", OdvUnit::UgPerL},
    {"UPDB", OdvUnit::Dbar},   {"ULAA", OdvUnit::Metre},    {"TISO", OdvUnit::Iso8601},
    {"UTAA", OdvUnit::Days}};

// Linear search of either unit table; the first row whose text equals `text` decides, and no match
// (including an empty text, which no row has) gives Unknown.
OdvUnit find(const auto& table, std::string_view text) {
    for (const Spelling& s : table)
        if (s.text == text) return s.unit;
    return OdvUnit::Unknown;
}

// Every code is a single character; flagsByCode keys on its first byte only.
struct FlagRow {
    OdvScheme scheme;
    std::string_view code;
    int flag; // station flag; 0: not stored
};
// Unassessed values count as good, as in every import without quality information;
// doubtful ones are questionable (9); bad, rejected and missing ones are not stored. Where a
// scheme says more (changed, interpolated, beyond a detection limit) the station flag of the
// same meaning keeps it.
const FlagRow Flags[] = {{OdvScheme::Odv, "0", 1},        {OdvScheme::Odv, "1", 1},
                         {OdvScheme::Odv, "4", 9},        {OdvScheme::Odv, "8", 0},
                         {OdvScheme::SeaDataNet, "0", 1}, {OdvScheme::SeaDataNet, "1", 1},
                         {OdvScheme::SeaDataNet, "2", 1}, {OdvScheme::SeaDataNet, "3", 9},
                         {OdvScheme::SeaDataNet, "4", 0}, {OdvScheme::SeaDataNet, "5", 3},
                         {OdvScheme::SeaDataNet, "6", 7}, {OdvScheme::SeaDataNet, "7", 6},
                         {OdvScheme::SeaDataNet, "8", 4}, {OdvScheme::SeaDataNet, "9", 0},
                         {OdvScheme::SeaDataNet, "A", 9}, {OdvScheme::SeaDataNet, "B", 1},
                         {OdvScheme::SeaDataNet, "Q", 5}, {OdvScheme::Wod, "0", 1},
                         {OdvScheme::Wod, "1", 0},        {OdvScheme::Wod, "2", 0},
                         {OdvScheme::Wod, "3", 0},        {OdvScheme::Wod, "4", 0},
                         {OdvScheme::Wod, "5", 0},        {OdvScheme::Wod, "6", 0},
                         {OdvScheme::Wod, "7", 0},        {OdvScheme::Wod, "8", 0},
                         {OdvScheme::Wod, "9", 0},        {OdvScheme::Argo, "0", 1},
                         {OdvScheme::Argo, "1", 1},       {OdvScheme::Argo, "2", 1},
                         {OdvScheme::Argo, "3", 9},       {OdvScheme::Argo, "4", 0},
                         {OdvScheme::Argo, "5", 3},       {OdvScheme::Argo, "8", 4},
                         {OdvScheme::Argo, "9", 0}};

} // namespace

// "TEMPPR01" and "TEMP1234" pass; "temppr01", "TEMPpr01" and seven- or nine-character words fail.
bool looksLikeP01(std::string_view w) {
    if (w.size() != 8) return false;
    for (std::size_t i = 0; i < w.size(); ++i) {
        const auto c = static_cast<unsigned char>(w[i]);
        // The first four characters must be capital letters; the last four may be capitals or
        // digits.
        if (i < 4 ? !std::isupper(c) : !(std::isupper(c) || std::isdigit(c))) return false;
    }
    return true;
}

// Each prefix is four letters and all differ, so at most one row can match and the table order
// does not matter. The form is not checked here, so "TEMPERATURE" also gives temperature;
// looksLikeP01 is the check for the form.
std::optional<OdvMeaning> meaningOfP01(std::string_view code) {
    for (const Prefix& p : P01Prefixes)
        if (code.starts_with(p.letters)) return p.meaning;
    return std::nullopt;
}

// Exact comparison only: the caller passes the name already lower-cased and without its unit, or
// nothing matches.
std::optional<OdvMeaning> meaningOfName(std::string_view lowerName) {
    for (const Name& n : Names)
        if (n.name == lowerName) return n.meaning;
    return std::nullopt;
}

// Blanks and dots are dropped and ASCII letters lowered before the replacement steps, so "Deg. C"
// becomes "degc" and "mmol/m^3" becomes "mmol/m3", both then found in Spellings.
std::string odvUnitSpelling(std::string_view bracket) {
    std::string u;
    for (char c : bracket)
        if (c != ' ' && c != '.') u += char(std::tolower(static_cast<unsigned char>(c)));
    // The order of SpellingSteps matters: "~^o" must go before "~^" and "^", or only "~^" would be
    // removed and a stray "o" left; "micromole" must go before "micromol", or "micromole" would
    // become "umole".
    for (const auto& [from, to] : SpellingSteps)
        replaceAll(u, from, to);
    return u;
}

OdvUnit unitOfSpelling(std::string_view spelling) {
    return find(Spellings, spelling);
}

OdvUnit unitOfP06(std::string_view code) {
    return find(P06Codes, code);
}

// Gives the factors that turn a value in `unit` into parameter p's own unit from ParamUnit; a pair
// not listed below is nullopt.
std::optional<OdvConversion> conversionTo(int p, OdvUnit unit) {
    const OdvConversion same;
    switch (p) {
    case pTEMP:
        if (unit == OdvUnit::DegC) return same;
        // 288.15 K × 1 ÷ 1 − 273.15 = 15.0 °C.
        if (unit == OdvUnit::Kelvin) return OdvConversion{1, 1, -273.15};
        break;
    case pSALIN:
        if (unit == OdvUnit::Psu) return same;
        break;
    case pTOTOXY:
        if (unit == OdvUnit::MlPerL) return same;
        // Dividing by UmolPerMl: 223.3 umol/l ÷ 44.661 = 5.0 ml/l.
        if (unit == OdvUnit::UmolPerL) return OdvConversion{1, UmolPerMl};
        // The same factor as umol/l, with perKg set so the value is also multiplied by the
        // sample's density to become per litre before dividing.
        if (unit == OdvUnit::UmolPerKg) return OdvConversion{1, UmolPerMl, 0, true};
        // 7.0 mg/l × (22.391 ÷ 31.9988 ≈ 0.6997) ≈ 4.90 ml/l.
        if (unit == OdvUnit::MgPerL) return OdvConversion{MlPerMg, 1};
        break;
    case pCHL:
        if (unit == OdvUnit::UgPerL) return same;
        break;
    default:
        // Parameters 3 to 10 are stored in umol/l, so umol/l passes unchanged and umol/kg needs
        // only the density factor.
        if (unit == OdvUnit::UmolPerL) return same;
        if (unit == OdvUnit::UmolPerKg) return OdvConversion{1, 1, 0, true};
        break;
    }
    return std::nullopt;
}

// Case is folded by upper-casing each byte, so "sdn", "Sdn" and "SDN" all give SeaDataNet; an
// empty word means ODV's own scheme, and "IODE" is treated as Argo.
std::optional<OdvScheme> schemeOfName(std::string_view name) {
    std::string n;
    for (char c : name)
        n += char(std::toupper(static_cast<unsigned char>(c)));
    if (n.empty() || n == "ODV") return OdvScheme::Odv;
    if (n == "SEADATANET" || n == "SDN") return OdvScheme::SeaDataNet;
    if (n == "WOD") return OdvScheme::Wod;
    if (n == "ARGO" || n == "IODE") return OdvScheme::Argo;
    return std::nullopt;
}

// Each scheme's name in messages and the flags it has, in the order of OdvScheme.
struct SchemeText {
    std::string_view name, flags;
};
// Indexed by the OdvScheme value cast to size_t, so the rows must stay in the enum's order: Odv,
// SeaDataNet, Wod, Argo.
constexpr SchemeText SchemeTexts[] = {{"ODV generic", "0, 1, 4 or 8"},
                                      {"SeaDataNet", "0 to 9, A, B or Q"},
                                      {"WOD", "0 to 9"},
                                      {"IODE/Argo", "0 to 5, 8 or 9"}};

// No bounds check: s must be one of the four enumerators.
std::string_view schemeName(OdvScheme s) {
    return SchemeTexts[std::size_t(s)].name;
}

std::string_view schemeFlags(OdvScheme s) {
    return SchemeTexts[std::size_t(s)].flags;
}

namespace {

// Every code of the flag table is one character: a row per scheme indexed by it answers the
// lookup of each value of a million-row import without a search (-1: not a flag).
using FlagsByCode = std::array<std::array<signed char, 256>, 4>;

// Every cell starts at -1, so a code absent from Flags reads as "not a flag". A row's flag of 0
// (not stored) stays distinct from that.
FlagsByCode flagsByCode() {
    FlagsByCode t;
    for (auto& row : t)
        row.fill(-1);
    for (const FlagRow& r : Flags)
        t[std::size_t(r.scheme)][static_cast<unsigned char>(r.code.front())] =
            static_cast<signed char>(r.flag);
    return t;
}

} // namespace

// Examples: SeaDataNet "6" gives 7, WOD "3" gives 0 (not stored), ODV "2" gives nullopt because it
// has no row, and "10" gives nullopt because it has more than one character.
std::optional<int> stationFlagOf(OdvScheme s, std::string_view code) {
    // A function-local static, built on the first call and shared by all later ones.
    static const FlagsByCode table = flagsByCode();
    if (code.size() != 1) return std::nullopt;
    const int flag = table[std::size_t(s)][static_cast<unsigned char>(code.front())];
    // -1 marks a code that has no row for this scheme.
    if (flag < 0) return std::nullopt;
    return flag;
}

} // namespace quorlen
