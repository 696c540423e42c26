// Conversion of ODV generic spreadsheets into station files: titles matched to the station
// parameters through the SeaDataNet mapping block, P01 codes and the names in use, units
// converted, station metadata carried from the first line of a station to the lines after
// it, per-sample times, one decimal separator per file, and the flags of the quality scheme
// each "QV:" title names turned into station flags.
#include "stations/OdvImport.h"

#include "core/Coordinates.h"
#include "core/FileError.h"
#include "core/Format.h"
#include "core/Teos10.h"
#include "stations/OdvFormat.h"
#include "stations/OdvVocabulary.h"
#include "stations/TextConversion.h"

#include <SQLiteCpp/Statement.h>
#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <unordered_set>

namespace quorlen {

namespace {

constexpr int pTEMP = 0, pSALIN = 1;

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// The spreadsheet knows no quoting: a quote is part of the text, and only tabs part fields.
void splitTabs(std::string_view line, std::vector<std::string_view>& fields) {
    fields.clear();
    while (true) {
        const std::size_t tab = line.find('\t');
        fields.emplace_back(line.substr(0, tab));
        if (tab == std::string_view::npos) return;
        line.remove_prefix(tab + 1);
    }
}

std::vector<std::string> splitTabs(std::string_view line) {
    std::vector<std::string_view> fields;
    splitTabs(line, fields);
    return {fields.begin(), fields.end()};
}

// A title without the type ODV appends to it ("Depth [m]:PRIMARYVAR:DOUBLE",
// "Bot. Depth [m]:METAVAR:FLOAT:4", "Station:METAVAR:INDEXED_TEXT").
std::string_view withoutOdvSuffix(std::string_view title) {
    static constexpr std::string_view Words[] = {"PRIMARYVAR", "METAVAR", "INDEXED_TEXT",
                                                 "TEXT",       "DOUBLE",  "FLOAT",
                                                 "INTEGER",    "SHORT",   "BYTE"};
    for (std::size_t at = title.find(':'); at != std::string_view::npos;
         at = title.find(':', at + 1)) {
        const std::string_view rest = title.substr(at + 1);
        const std::string_view word = rest.substr(0, rest.find(':'));
        if (std::find(std::begin(Words), std::end(Words), word) != std::end(Words))
            return trim(title.substr(0, at));
    }
    return title;
}

// A title "Name [unit]" split into its name (as written and in lower case) and its unit
// (as written and in one spelling).
struct Title {
    std::string name, lowerName, bracket, unit;
    explicit Title(std::string_view title) {
        title = trim(title);
        std::size_t open = title.rfind('[');
        if (open != std::string_view::npos && title.ends_with(']')) {
            bracket = trim(title.substr(open + 1, title.size() - open - 2));
            title = trim(title.substr(0, open));
        }
        name = title;
        lowerName = lower(title);
        unit = odvUnitSpelling(bracket);
    }
};

// The P01 and P06 codes a "//SDN_parameter_mapping" block gives the local titles (lower case).
struct SdnCodes {
    std::string p01, p06;
};
using SdnMapping = std::map<std::string, SdnCodes>;

// The text of `<tag>PREFIX…</tag>` after the prefix, or empty.
std::string_view tagged(std::string_view line, std::string_view tag, std::string_view prefix) {
    const std::string open = "<" + std::string(tag) + ">", close = "</" + std::string(tag) + ">";
    const std::size_t a = line.find(open);
    if (a == std::string_view::npos) return {};
    line.remove_prefix(a + open.size());
    line = line.substr(0, line.find(close));
    return line.starts_with(prefix) ? trim(line.substr(prefix.size())) : std::string_view{};
}

// "//<subject>SDN:LOCAL:TITLE</subject><object>SDN:P01::CODE</object><units>SDN:P06::CODE</units>"
void readMapping(std::string_view line, SdnMapping& mapping) {
    const std::string_view subject = tagged(line, "subject", "SDN:LOCAL:");
    const std::string_view object = tagged(line, "object", "SDN:P01::");
    if (subject.empty() || object.empty()) return;
    std::string name(subject);
    toUtf8(name);
    mapping[lower(name)] = {std::string(object), std::string(tagged(line, "units", "SDN:P06::"))};
}

// One column from which a parameter's values are taken, and the flags that go with them.
struct Source {
    int column = -1;
    OdvConversion conversion;
    int quality = -1;
    OdvScheme scheme = OdvScheme::Odv;
};

// A quality column of the whole sample (after the depth or pressure, or QV:…:SAMPLE).
struct SampleQuality {
    int column = -1;
    OdvScheme scheme = OdvScheme::Odv;
};

// What a column became, for the quality column that may follow it.
enum class Kind { Nothing, Ignored, Depth, Pressure, Parameter };

// Positions of the columns; -1 where a column is absent.
struct OdvColumns {
    std::vector<std::string> titles;
    int cruise = -1, station = -1, dateUs = -1, iso = -1, time = -1, lon = -1, lat = -1;
    int depth = -1, pressure = -1;
    int rowTime = -1;             // a per-sample time
    bool rowTimeIsJulian = false; // in Chronological Julian Days rather than ISO 8601
    SampleQuality depthQuality, pressureQuality, sampleQuality;
    int database = -1; // the database number this program writes beside the station
    // Each parameter's columns in file order: a sample's value comes from the first one
    // holding a value that is stored (several methods of one parameter fill each other's gaps).
    std::array<std::vector<Source>, nParams> sources;
    std::array<int, nParams> exact;
    // Numbers the file's header declares as standing for "no value" (SeaDataNet and other
    // exporters write -999 or 1e10 rather than leaving the field empty).
    std::vector<double> missingMarks;
    // Every column not read, with why: the log lines.
    std::vector<std::string> notRead;

    OdvColumns(const std::string& path, long lineNo, const std::string& titleLine,
               const SdnMapping& mapping, const OdvLog& log)
        : titles(splitTabs(titleLine)), log_(log) {
        exact.fill(-1);
        Kind last = Kind::Nothing;
        int lastParam = -1;
        for (int i = 0; i < int(titles.size()); ++i) {
            const std::string t(withoutOdvSuffix(trim(titles[std::size_t(i)])));
            titles[std::size_t(i)] = std::string(trim(titles[std::size_t(i)]));
            const Kind before = last;
            const int beforeParam = lastParam;
            last = Kind::Nothing;
            auto take = [&](int& slot) {
                if (slot < 0) slot = i; // a title given twice counts at its first position
            };
            const Title parsed(t);
            if (t == "QV" || t.starts_with("QV:")) {
                qualityColumn(i, t, before, beforeParam);
            } else if (t == OdvCruise) {
                take(cruise);
            } else if (t == OdvStation) {
                take(station);
            } else if (t == OdvDatabase) {
                take(database);
            } else if (t == OdvType || t == OdvBotDepth) {
            } else if (t == OdvDateUs || t == "mm/dd/yyyy") {
                take(dateUs);
            } else if (lower(t).starts_with("yyyy-mm-dd")) {
                take(iso);
            } else if (t == OdvTime || t == "hh:mm:ss") {
                take(time);
            } else if (parsed.lowerName.starts_with("longitude") ||
                       parsed.lowerName.starts_with("lon (")) {
                take(lon);
            } else if (parsed.lowerName.starts_with("latitude") ||
                       parsed.lowerName.starts_with("lat (")) {
                take(lat);
            } else if (t.size() > 1 && t[0] == 'q' &&
                       std::find(ParamCode.begin(), ParamCode.end(), t.substr(1)) !=
                           ParamCode.end()) {
                const auto p =
                    std::find(ParamCode.begin(), ParamCode.end(), t.substr(1)) - ParamCode.begin();
                if (exact[std::size_t(p)] < 0) exact[std::size_t(p)] = i;
            } else {
                last = meaning(i, parsed, mapping, lastParam);
            }
        }
        auto require = [&](int pos, std::string_view title) {
            if (pos < 0)
                throw FileError(path, int(lineNo),
                                "the column \"" + std::string(title) +
                                    "\" is missing (an ODV spreadsheet needs Cruise, Station, a "
                                    "date, Longitude, Latitude and Depth [m] or a pressure)");
        };
        require(cruise, OdvCruise);
        require(station, OdvStation);
        if (dateUs < 0 && iso < 0 && rowTime < 0)
            throw FileError(path, int(lineNo),
                            "there is no date column (\"" + std::string(OdvDateUs) + "\" or \"" +
                                std::string(OdvIsoDate) + "\")");
        require(lon, OdvLongitude);
        require(lat, OdvLatitude);
        if (pressure < 0) require(depth, OdvDepth);
        // Flags of an unknown scheme on the whole sample: no value of the file can be judged.
        if (unreadable)
            for (auto& s : sources)
                s.clear();
    }

  private:
    const OdvLog& log_;
    bool unreadable = false;

    void note(int i, const std::string& why) {
        notRead.push_back(columnText(i, titles[std::size_t(i)]) + why);
        if (log_) log_(notRead.back());
    }

    // A "QV" or "QV:SCHEME[:…]" column: the flags of the column before it, or of the whole
    // sample after the depth, the pressure or as "QV:…:SAMPLE".
    void qualityColumn(int i, const std::string& t, Kind before, int beforeParam) {
        const std::string_view rest =
            std::string_view(t).substr(std::min<std::size_t>(3, t.size()));
        const std::size_t colon = rest.find(':');
        const std::string_view word = rest.substr(0, colon);
        const std::string_view tail = colon == std::string_view::npos ? "" : rest.substr(colon + 1);
        const auto scheme = schemeOfName(word);
        if (!scheme) {
            // Values whose flags cannot be judged are not taken as good ones.
            const std::string what = ": flags of the scheme \"" + std::string(word) +
                                     "\" are not read (ODV, SEADATANET, WOD, IODE and ARGO are)";
            if (tail == "SAMPLE" || before == Kind::Depth || before == Kind::Pressure) {
                note(i, what + "; no sample value is read");
                unreadable = true;
            } else if (before == Kind::Parameter) {
                auto& list = sources[std::size_t(beforeParam)];
                note(i, what + "; the " + std::string(ParamLong[std::size_t(beforeParam)]) +
                            " values of column " + std::to_string(list.back().column + 1) +
                            " are ignored");
                list.pop_back();
            } else if (before != Kind::Ignored) {
                note(i, what + "; ignored");
            }
            return;
        }
        const SampleQuality q{i, *scheme};
        auto first = [&](SampleQuality& slot) {
            if (slot.column < 0) slot = q;
        };
        if (tail == "SAMPLE") {
            first(sampleQuality);
        } else if (before == Kind::Depth) {
            first(depthQuality);
        } else if (before == Kind::Pressure) {
            first(pressureQuality);
        } else if (before == Kind::Parameter) {
            Source& s = sources[std::size_t(beforeParam)].back();
            if (s.quality < 0) {
                s.quality = i;
                s.scheme = *scheme;
            }
        } else if (before == Kind::Nothing && i > 0 && t != "QV") {
            note(i, ": no station parameter before it; ignored");
        }
    }

    // The column's role found by the mapping block, a P01 code in the title or its name, in
    // this order; the column is taken when its unit is converted. Returns what it became.
    Kind meaning(int i, const Title& t, const SdnMapping& mapping, int& lastParam) {
        std::optional<OdvMeaning> m;
        std::string unitText = t.bracket;
        OdvUnit unit = unitOfSpelling(t.unit);
        if (auto it = mapping.find(t.lowerName); it != mapping.end()) {
            m = meaningOfP01(it->second.p01);
            if (!m) {
                note(i, ": the P01 code " + it->second.p01 +
                            " is not one of the station parameters; ignored");
                return Kind::Ignored;
            }
            if (const OdvUnit u = unitOfP06(it->second.p06); u != OdvUnit::Unknown) {
                unit = u;
                unitText = "SDN:P06::" + it->second.p06;
            }
        }
        if (!m) {
            // A P01 code among the title's words ("TEMPPR01", "PSAL PSALST01").
            std::string_view words = t.name;
            while (!m && !words.empty()) {
                const std::size_t blank = words.find(' ');
                const std::string_view w = words.substr(0, blank);
                if (looksLikeP01(w)) m = meaningOfP01(w);
                words = blank == std::string_view::npos ? "" : words.substr(blank + 1);
            }
        }
        if (!m) m = meaningOfName(t.lowerName);
        if (!m) {
            if (!t.name.empty()) note(i, " is not one of the station parameters; ignored");
            return t.name.empty() ? Kind::Nothing : Kind::Ignored;
        }
        auto notConverted = [&](std::string_view to) {
            note(i, ": the unit \"" + unitText + "\" is not converted to " + std::string(to) +
                        "; ignored");
            return Kind::Ignored;
        };
        switch (m->role) {
        case OdvRole::Parameter: {
            const auto c = conversionTo(m->param, unit);
            if (!c) return notConverted(ParamUnit[std::size_t(m->param)]);
            sources[std::size_t(m->param)].push_back({i, *c});
            lastParam = m->param;
            return Kind::Parameter;
        }
        case OdvRole::Depth:
        case OdvRole::Pressure: {
            const bool isDepth = m->role == OdvRole::Depth;
            if (!t.bracket.empty() && unit != (isDepth ? OdvUnit::Metre : OdvUnit::Dbar))
                return notConverted(isDepth ? "m" : "dbar");
            int& slot = isDepth ? depth : pressure;
            if (slot >= 0) {
                note(i, std::string(isDepth ? ": the depth" : ": the pressure") +
                            " is already read from column " + std::to_string(slot + 1) +
                            "; ignored");
                return Kind::Ignored;
            }
            slot = i;
            return isDepth ? Kind::Depth : Kind::Pressure;
        }
        case OdvRole::IsoTime:
        case OdvRole::JulianTime:
            if (rowTime >= 0) {
                note(i, ": the sample time is already read from column " +
                            std::to_string(rowTime + 1) + "; ignored");
                return Kind::Ignored;
            }
            rowTime = i;
            rowTimeIsJulian = m->role == OdvRole::JulianTime;
            return Kind::Ignored; // the flags of a time are not used
        case OdvRole::None:
            break;
        }
        return Kind::Ignored;
    }
};

struct Moment {
    int y, mo, d, h = -1, mi = 0, s = 0;
};

std::optional<int> digits(std::string_view s, std::size_t minLen, std::size_t maxLen) {
    if (s.size() < minLen || s.size() > maxLen) return std::nullopt;
    for (char c : s)
        if (c < '0' || c > '9') return std::nullopt;
    return int(*parseInt(s));
}

// "hh:mm" or "hh:mm:ss", seconds with an optional fraction (dropped).
bool parseTime(std::string_view s, Moment& m) {
    if (s.ends_with('Z')) s.remove_suffix(1);
    if (auto dot = s.find('.'); dot != std::string_view::npos && dot >= 5) s = s.substr(0, dot);
    auto h = digits(s.substr(0, s.find(':')), 1, 2);
    if (!h || s.find(':') == std::string_view::npos) return false;
    s = s.substr(s.find(':') + 1);
    const std::size_t colon = s.find(':');
    auto mi = digits(s.substr(0, colon), 2, 2);
    if (!mi) return false;
    int sec = 0;
    if (colon != std::string_view::npos) {
        auto v = digits(s.substr(colon + 1), 2, 2);
        if (!v) return false;
        sec = *v;
    }
    if (*h > 23 || *mi > 59 || sec > 59) return false;
    m.h = *h;
    m.mi = *mi;
    m.s = sec;
    return true;
}

bool validDate(const Moment& m) {
    if (m.y < 1 || m.y > 9999 || m.mo < 1 || m.mo > 12 || m.d < 1 || m.d > 31) return false;
    return std::chrono::year_month_day{std::chrono::year(m.y), std::chrono::month(unsigned(m.mo)),
                                       std::chrono::day(unsigned(m.d))}
        .ok();
}

// "yyyy-mm-dd", optionally followed by "T" or a blank and a time.
bool parseIso(std::string_view s, Moment& m) {
    if (s.size() < 10 || s[4] != '-' || s[7] != '-') return false;
    auto y = digits(s.substr(0, 4), 4, 4), mo = digits(s.substr(5, 2), 2, 2),
         d = digits(s.substr(8, 2), 2, 2);
    if (!y || !mo || !d) return false;
    m.y = *y;
    m.mo = *mo;
    m.d = *d;
    if (s.size() > 10) {
        if (s[10] != 'T' && s[10] != ' ') return false;
        if (!parseTime(s.substr(11), m)) return false;
    }
    return validDate(m);
}

// "mm/dd/yyyy" with one or two digits for month and day and four for the year.
bool parseUs(std::string_view s, Moment& m) {
    const std::size_t a = s.find('/'), b = a == std::string_view::npos ? a : s.find('/', a + 1);
    if (b == std::string_view::npos) return false;
    auto mo = digits(s.substr(0, a), 1, 2), d = digits(s.substr(a + 1, b - a - 1), 1, 2),
         y = digits(s.substr(b + 1), 4, 4);
    if (!mo || !d || !y) return false;
    m.y = *y;
    m.mo = *mo;
    m.d = *d;
    return validDate(m);
}

std::string whenText(const Moment& m) {
    char obs[32];
    std::snprintf(obs, sizeof obs, "%04d-%02d-%02d %02d:%02d:%02d", m.y, m.mo, m.d, m.h, m.mi, m.s);
    return obs;
}

// Chronological Julian Days count from midnight, so that day 2440588 begins on 1970-01-01.
constexpr long long CjdOfUnixEpoch = 2440588;

// Pressure (dbar) at depth z (m): the inverse of the depth from pressure, by a few steps of
// the nearly unit slope between them.
double pressureOfDepth(double z, double lat) {
    double p = z;
    for (int i = 0; i < 4; ++i)
        p += z - teos10::depthFromPressure(p, lat);
    return p;
}

// One sample line turned into the 32 values of a HydroChem row and bound to the insert.
class OdvRowBinder {
  public:
    OdvRowBinder(const std::string& path, const OdvColumns& c, SQLite::Statement& insert,
                 int serverId, OdvStations stations)
        : path_(path), c_(c), insert_(insert), serverId_(serverId),
          asSaved_(stations == OdvStations::AsSaved && c.database >= 0) {}

    void bind(const std::vector<std::string_view>& f, long lineNo) {
        checkFieldCount(path_, lineNo, f, c_.titles, true);
        f_ = &f;
        lineNo_ = lineNo;
        bool meta = false;
        for (int pos : {c_.cruise, c_.station, c_.dateUs, c_.iso, c_.time, c_.lon, c_.lat})
            if (!field(pos).empty()) meta = true;
        if (meta) {
            readMetadata();
        } else if (!haveMeta_) {
            throw FileError(path_, int(lineNo),
                            "the first sample has no station (Cruise, Station, date and "
                            "position are empty)");
        }
        placeSample();
        const std::optional<double> pressure = pressureValue();
        bool fromPressure = false;
        std::optional<double> depth = data(c_.depth);
        if (!depth && pressure) {
            depth = teos10::depthFromPressure(*pressure, lat_);
            fromPressure = true;
        }
        if (!depth) fail(c_.depth >= 0 ? c_.depth : c_.pressure, "the sample has no depth");
        // Values at a depth flagged bad are not stored; at a questionable one they are
        // questionable. So for flags of the whole sample.
        const int sampleFlag = worst(flagAt(fromPressure ? c_.pressureQuality : c_.depthQuality),
                                     flagAt(c_.sampleQuality));
        // The pressure of a per-kilogram value's density, found only where one needs it.
        const auto pres = [&] { return pressure ? *pressure : pressureOfDepth(*depth, lat_); };

        // The insert keeps its bindings from one sample to the next, so what the previous
        // sample bound already (its station, an absent value, a flag) is not bound again.
        if (stationChanged_) {
            bindStation(insert_, stationServerId_, id_, lat_, lon_, obsDate_, obsTime_, ship_);
            stationChanged_ = false;
        }
        insert_.bind(8, *depth);
        std::array<std::optional<double>, nParams> stored;
        for (int p = 0; p < nParams; ++p) {
            const auto [flag, v] = value(p, stored, pres);
            const int f = flag > 0 ? worst(flag, sampleFlag) : 0;
            bool& absent = boundAbsent_[std::size_t(p)];
            if (f > 0) {
                stored[std::size_t(p)] = v;
                ++values_[std::size_t(p)];
                insert_.bind(valueColumn(p) + 1, v);
                absent = false;
            } else if (!absent) {
                insert_.bind(valueColumn(p) + 1);
                absent = true;
            }
            if (int& bound = boundFlag_[std::size_t(p)]; bound != f) {
                insert_.bind(flagColumn(p) + 1, f);
                bound = f;
            }
        }
    }

    const std::array<long, nParams>& values() const { return values_; }

  private:
    std::string_view raw(int pos) const {
        if (pos < 0 || pos >= int(f_->size())) return {};
        return (*f_)[std::size_t(pos)];
    }
    std::string_view field(int pos) const { return trim(raw(pos)); }
    [[noreturn]] void fail(int pos, const std::string& what) const {
        throw FileError(path_, int(lineNo_),
                        columnText(pos, c_.titles[std::size_t(pos)]) + ": " + what);
    }

    // The worse of two station flags of a value, where only "not stored" (0) and
    // "questionable" (9) act on a value's own flag.
    static int worst(int flag, int sample) {
        if (sample == 0) return 0;
        return sample == 9 ? 9 : flag;
    }

    // Parameter p's station flag (0: nothing stored) and value in our unit: from the first of
    // its columns holding a value that is stored. Values per kilogram need the sample's
    // temperature and salinity, without which they are not stored.
    template <typename Pressure>
    std::pair<int, double> value(int p, const std::array<std::optional<double>, nParams>& stored,
                                 const Pressure& pressure) {
        for (const Source& s : c_.sources[std::size_t(p)]) {
            const auto v = data(s.column);
            if (!v) continue;
            int flag = flagAt({s.quality, s.scheme});
            const int own = c_.exact[std::size_t(p)];
            if (!field(own).empty()) {
                auto q = parseInt(field(own));
                if (!q || *q < 0 || *q > 9)
                    fail(own, "\"" + std::string(field(own)) + "\" is not a station flag (0 to 9)");
                flag = int(*q);
            }
            if (flag == 0) continue;
            double x = s.conversion.apply(*v);
            if (s.conversion.perKg) {
                const auto& t = stored[std::size_t(pTEMP)];
                const auto& sp = stored[std::size_t(pSALIN)];
                if (!t || !sp) continue;
                x *= teos10::insituDensity(*sp, *t, pressure()) / 1000;
            }
            return {flag, x};
        }
        return {0, 0.0};
    }

    // A number in the file's one decimal separator, which the first number that has one
    // fixes; empty fields are absent.
    std::optional<double> number(int pos) {
        const std::string_view s = field(pos);
        if (s.empty()) return std::nullopt;
        const bool point = s.find('.') != std::string_view::npos,
                   comma = s.find(',') != std::string_view::npos;
        if (point || comma) {
            const char sep = point ? '.' : ',';
            if (point && comma) fail(pos, "\"" + std::string(s) + "\" is not a number");
            if (separator_ == 0) {
                separator_ = sep;
                separatorLine_ = lineNo_;
            } else if (separator_ != sep) {
                fail(pos, "\"" + std::string(s) + "\" has a decimal " +
                              (sep == ',' ? "comma" : "point") + " but line " +
                              std::to_string(separatorLine_) + " has a decimal " +
                              (sep == ',' ? "point" : "comma") +
                              "; the file must use one decimal separator throughout");
            }
        }
        std::optional<double> v;
        if (comma) {
            std::string t(s);
            std::replace(t.begin(), t.end(), ',', '.');
            v = parseReal(t);
        } else {
            v = parseReal(s);
        }
        if (!v) fail(pos, "\"" + std::string(s) + "\" is not a number");
        return v;
    }

    // A number of a data column; the file's missing-value marks are no value.
    std::optional<double> data(int pos) {
        auto v = number(pos);
        if (v &&
            std::find(c_.missingMarks.begin(), c_.missingMarks.end(), *v) != c_.missingMarks.end())
            return std::nullopt;
        return v;
    }

    std::optional<double> pressureValue() {
        const auto p = data(c_.pressure);
        if (p && *p < 0)
            fail(c_.pressure, "\"" + std::string(field(c_.pressure)) +
                                  "\" is a negative pressure (the sea surface is 0 dbar)");
        return p;
    }

    // The station flag of a quality column's field: 1 when there is none or it is empty, 0
    // for a value that is not stored.
    int flagAt(const SampleQuality& q) {
        const std::string_view code = field(q.column);
        if (code.empty()) return 1;
        if (const auto flag = stationFlagOf(q.scheme, code)) return *flag;
        const std::string_view scheme = schemeName(q.scheme);
        fail(q.column,
             "\"" + std::string(code) + "\" is not " +
                 (std::string_view("AEIOU").find(scheme.front()) != std::string_view::npos ? "an "
                                                                                           : "a ") +
                 std::string(scheme) + " quality flag (" + std::string(schemeFlags(q.scheme)) +
                 ")");
    }

    // The station metadata of a line that has them; a run of lines with the same metadata is
    // one place, and the times of its samples make its stations.
    void readMetadata() {
        // Reused from line to line: a file with the metadata on every line builds this key
        // for each sample.
        std::string& key = keyBuffer_;
        key.clear();
        // The database number is part of the station but does not start one: ODV keeps it as
        // a variable, filled on every line.
        for (int pos :
             {c_.cruise, c_.station, c_.dateUs, c_.iso, c_.time, c_.lon, c_.lat, c_.database}) {
            key += field(pos);
            key += '\t';
        }
        // Metadata repeated on every line of a station is the same station.
        if (haveMeta_ && key == metaKey_) return;
        const std::string_view cruise = field(c_.cruise), station = field(c_.station);
        if (station.empty()) fail(c_.station, "the station has no name");
        Moment m{};
        const bool isoOk = c_.iso >= 0 && parseIso(field(c_.iso), m);
        hasDate_ = true;
        if (!isoOk) {
            if (c_.dateUs >= 0 && !field(c_.dateUs).empty()) {
                if (!parseUs(field(c_.dateUs), m))
                    fail(c_.dateUs, "\"" + std::string(field(c_.dateUs)) +
                                        "\" is not a date (month/day/year, as 08/31/1995)");
            } else if (c_.iso >= 0 && !field(c_.iso).empty()) {
                fail(c_.iso, "\"" + std::string(field(c_.iso)) +
                                 "\" is not a date (yyyy-mm-dd, optionally Thh:mm:ss)");
            } else if (c_.rowTime >= 0) {
                hasDate_ = false; // each sample gives its own
            } else {
                fail(c_.iso >= 0 ? c_.iso : c_.dateUs, "the station has no date");
            }
        }
        if (hasDate_) {
            if (m.h < 0 && !field(c_.time).empty() && !parseTime(field(c_.time), m))
                fail(c_.time, "\"" + std::string(field(c_.time)) + "\" is not a time (hh:mm)");
            if (m.h < 0) m.h = 12; // an unknown time of day is taken as noon, as ICES imports do
            date_ = whenText(m);
        }
        auto lat = number(c_.lat), lon = number(c_.lon);
        if (!lat || *lat < -90 || *lat > 90) fail(c_.lat, "the latitude is not between -90 and 90");
        if (!lon || *lon < -180 || *lon > 360)
            fail(c_.lon, "the longitude is not between -180 and 360");
        lat_ = *lat;
        lon_ = stationLongitude(*lon);
        ship_ = cruise;
        toUtf8(ship_);
        name_ = station;
        toUtf8(name_);
        stationServerId_ = serverId_;
        if (asSaved_) {
            // A table this program saved: its texts come back as they were, blanks included
            // (a first blank of the cruise is the writer's guard), and its station ids are
            // unique within each database.
            ship_ = raw(c_.cruise);
            if (ship_.starts_with(' ')) ship_.erase(0, 1);
            toUtf8(ship_);
            name_ = raw(c_.station);
            toUtf8(name_);
            if (const std::string_view n = field(c_.database); !n.empty()) {
                const auto v = parseInt(n);
                if (!v || *v < 0 || *v > MaxServerId)
                    fail(c_.database, "\"" + std::string(n) + "\" is not a database number (0 to " +
                                          std::to_string(MaxServerId) + ")");
                stationServerId_ = int(*v);
            }
        }
        // The same place again with another date is the next station of a series.
        std::string place;
        for (int pos : {c_.cruise, c_.station, c_.lon, c_.lat, c_.database}) {
            place += field(pos);
            place += '\t';
        }
        samePlace_ = haveMeta_ && place == placeKey_;
        placeKey_ = std::move(place);
        std::swap(metaKey_, key);
        haveMeta_ = true;
        newRun_ = true;
    }

    // The sample's time: its own where the file has a time per sample, else its station's.
    // A time other than the station's begins a new station at the same place.
    void placeSample() {
        // The station's date is not copied for each of its samples: most lines only confirm it.
        std::string own;
        const std::string* when = &date_;
        if (c_.rowTime >= 0 && !field(c_.rowTime).empty()) {
            own = rowTime();
            when = &own;
        } else if (!hasDate_) {
            fail(c_.rowTime, "the sample has no time");
        }
        if (!newRun_ && *when == obsDate_) return;
        obsDate_ = *when;
        obsTime_ = obsDate_.substr(11);
        if (asSaved_)
            id_ = name_;
        else
            id_ = uniqueId(newRun_ && !samePlace_ ? name_ : name_ + " " + obsDate_);
        samePlace_ = true;
        newRun_ = false;
        stationChanged_ = true;
    }

    std::string rowTime() {
        Moment m{};
        if (c_.rowTimeIsJulian) {
            const double cjd = *number(c_.rowTime);
            // Days 1721426 to 5373484 span the years 1 to 9999.
            if (!(cjd >= 1721426 && cjd < 5373485))
                fail(c_.rowTime,
                     "\"" + std::string(field(c_.rowTime)) +
                         "\" is not a Chronological Julian Date of the years 1 to 9999");
            long long day = (long long)std::floor(cjd);
            long long sec = std::llround((cjd - double(day)) * 86400);
            if (sec >= 86400) {
                ++day;
                sec -= 86400;
            }
            const std::chrono::year_month_day ymd{
                std::chrono::sys_days{std::chrono::days{day - CjdOfUnixEpoch}}};
            m.y = int(ymd.year());
            m.mo = int(unsigned(ymd.month()));
            m.d = int(unsigned(ymd.day()));
            m.h = int(sec / 3600);
            m.mi = int(sec / 60 % 60);
            m.s = int(sec % 60);
        } else if (!parseIso(field(c_.rowTime), m)) {
            fail(c_.rowTime, "\"" + std::string(field(c_.rowTime)) +
                                 "\" is not a date (yyyy-mm-dd, optionally Thh:mm:ss)");
        }
        if (m.h < 0) m.h = 12;
        return whenText(m);
    }

    // Each run of lines with one station's metadata is a station; a name another station
    // of the file already has is made unique with the cruise, else with a number.
    std::string uniqueId(const std::string& station) {
        if (ids_.insert(station).second) return station;
        if (!ship_.empty())
            if (std::string s = ship_ + " " + station; ids_.insert(s).second) return s;
        for (int n = 2;; ++n)
            if (std::string s = station + "#" + std::to_string(n); ids_.insert(s).second) return s;
    }

    const std::string& path_;
    const OdvColumns& c_;
    SQLite::Statement& insert_;
    int serverId_;
    bool asSaved_;
    int stationServerId_ = 0;
    const std::vector<std::string_view>* f_ = nullptr;
    long lineNo_ = 0;
    char separator_ = 0;
    long separatorLine_ = 0;
    bool haveMeta_ = false, hasDate_ = false, newRun_ = false, samePlace_ = false;
    // What the insert holds bound from the previous sample: whether its station is out of
    // date, which values are absent (none known at first), which flags (-1: none yet).
    bool stationChanged_ = false;
    std::array<bool, nParams> boundAbsent_{};
    std::array<int, nParams> boundFlag_ = [] {
        std::array<int, nParams> a;
        a.fill(-1);
        return a;
    }();
    std::string keyBuffer_, metaKey_, placeKey_, name_, date_, id_, ship_, obsDate_, obsTime_;
    double lat_ = 0, lon_ = 0;
    std::unordered_set<std::string> ids_;
    std::array<long, nParams> values_{};
};

// Why nothing came in: each column not read, and each parameter column read without a value
// that could be stored.
std::string nothingStored(const OdvColumns& c) {
    std::string s = "no parameter value would be stored, so nothing is imported";
    std::vector<std::string> why = c.notRead;
    for (int p = 0; p < nParams; ++p)
        for (const Source& src : c.sources[std::size_t(p)])
            why.push_back(columnText(src.column, c.titles[std::size_t(src.column)]) + ": " +
                          std::string(ParamLong[std::size_t(p)]) +
                          ", but no value is stored (empty, missing, bad or rejected)");
    if (why.empty()) return s + "; the file has no column of a station parameter";
    s += "; the columns:";
    for (const std::string& w : why)
        s += "\n" + w;
    return s;
}

// The information line that ends an import, counted in the station file written: stations,
// samples and values per parameter.
std::string importSummary(const std::string& dbPath) {
    SQLite::Database db(dbPath, SQLite::OPEN_READONLY);
    std::string sql = "select (select count(*) from (select distinct server_id, id, ObsDate from "
                      "HydroChem)), count(*)";
    for (int p = 0; p < nParams; ++p)
        sql += ", sum(" + std::string(HydroChemColumn[std::size_t(flagColumn(p))]) + " > 0)";
    SQLite::Statement q(db, sql + " from HydroChem");
    q.executeStep();
    auto counted = [](long long n, std::string_view what) {
        return std::to_string(n) + " " + std::string(what) + (n == 1 ? "" : "s");
    };
    std::string s = counted(q.getColumn(0).getInt64(), "station") + ", " +
                    counted(q.getColumn(1).getInt64(), "sample") + "; values:";
    const char* sep = " ";
    for (int p = 0; p < nParams; ++p)
        if (const long long n = q.getColumn(2 + p).getInt64(); n > 0) {
            s += sep + std::string(ParamLong[std::size_t(p)]) + " " + std::to_string(n);
            sep = ", ";
        }
    return s;
}

bool isComment(std::string_view line) {
    return line.starts_with("//");
}

// The numbers of a "//<MissingValueIndicators>-999 1e10</MissingValueIndicators>" comment.
void readMissingMarks(std::string_view line, std::vector<double>& marks) {
    constexpr std::string_view open = "<MissingValueIndicators>";
    const std::size_t at = line.find(open);
    if (at == std::string_view::npos) return;
    line.remove_prefix(at + open.size());
    line = line.substr(0, line.find('<'));
    while (!line.empty()) {
        const std::size_t start = line.find_first_not_of(" \t,;");
        if (start == std::string_view::npos) break;
        line.remove_prefix(start);
        const std::size_t end = std::min(line.find_first_of(" \t,;"), line.size());
        if (auto v = parseReal(line.substr(0, end))) marks.push_back(*v);
        line.remove_prefix(end);
    }
}

} // namespace

bool isOdvSpreadsheet(const std::string& path) {
    try {
        LineReader in(path);
        std::string_view line;
        if (!in.next(line)) return false;
        if (line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
        if (isComment(line)) return true;
        bool cruise = false, station = false, date = false;
        for (const std::string& t : splitTabs(line)) {
            const std::string_view s = withoutOdvSuffix(trim(t));
            cruise |= s == OdvCruise;
            station |= s == OdvStation;
            date |= s == OdvDateUs || lower(s).starts_with("yyyy-mm-dd");
        }
        return cruise && station && date;
    } catch (const FileError&) {
        return false;
    }
}

long convertOdvFile(const std::string& textPath, const std::string& dbPath, int serverId,
                    const OdvLog& log, const IcesProgress& progress, OdvStations stations) {
    LineReader in(textPath);
    std::string_view line;
    long lineNo = 0;
    std::string titleLine;
    std::vector<double> missingMarks;
    SdnMapping mapping;
    while (in.next(line)) {
        ++lineNo;
        if (lineNo == 1 && line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
        if (isComment(line)) {
            readMissingMarks(line, missingMarks);
            readMapping(line, mapping);
        }
        if (isComment(line) || trim(line).empty()) continue;
        titleLine = line;
        break;
    }
    if (titleLine.empty()) throw FileError(textPath, lineNo, "the file has no column titles");
    toUtf8(titleLine);
    const long titleLineNo = lineNo;
    OdvColumns columns(textPath, lineNo, titleLine, mapping, log);
    columns.missingMarks = std::move(missingMarks);

    std::shared_ptr<OdvRowBinder> binder;
    const long rows = convertSampleLines(
        in, lineNo, dbPath, [](std::string_view l) { return trim(l).empty() || isComment(l); },
        [&](SQLite::Statement& insert) -> SampleBinder {
            binder = std::make_shared<OdvRowBinder>(textPath, columns, insert, serverId, stations);
            return [b = binder, f = std::vector<std::string_view>()](std::string_view l,
                                                                     long n) mutable {
                splitTabs(l, f);
                b->bind(f, n);
            };
        },
        progress,
        [&](long) {
            const auto& v = binder->values();
            if (std::all_of(v.begin(), v.end(), [](long n) { return n == 0; }))
                throw FileError(textPath, int(titleLineNo), nothingStored(columns));
        });
    return rows;
}

IcesDataset readOdvDataset(const std::string& path, int serverId, std::vector<std::string>& notes,
                           const IcesProgress& progress) {
    if (isStationFileName(path)) return readIcesDataset(path, serverId, progress);
    IcesDataset d;
    d.server_id = {serverId};
    d.db_filename = icesDatabaseName(path);
    d.rows = convertOdvFile(
        path, d.db_filename, serverId, [&](const std::string& s) { notes.push_back(s); }, progress);
    notes.push_back(importSummary(d.db_filename));
    return d;
}

} // namespace quorlen
