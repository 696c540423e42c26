// Conversion of ODV generic spreadsheets into station files: titles matched to the station
// parameters by name and unit, station metadata carried from the first line of a station to
// the lines after it, one decimal separator per file, and the flags of the ODV generic
// scheme turned into station flags.
#include "stations/OdvImport.h"

#include "core/FileError.h"
#include "core/Format.h"
#include "stations/OdvFormat.h"
#include "stations/TextConversion.h"

#include <SQLiteCpp/Statement.h>
#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <unordered_set>

namespace quorlen {

namespace {

constexpr int pTOTOXY = 2;
// One ml of oxygen per litre is 44.661 umol/l; one mg is 22.391 ml / 31.9988 g.
constexpr double UmolPerMl = 44.661, MlPerMg = 22.391 / 31.9988;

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

void replaceAll(std::string& s, std::string_view from, std::string_view to) {
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

// The spreadsheet knows no quoting: a quote is part of the text, and only tabs part fields.
void splitTabs(std::string_view line, std::vector<std::string>& fields) {
    fields.clear();
    while (true) {
        const std::size_t tab = line.find('\t');
        fields.emplace_back(line.substr(0, tab));
        if (tab == std::string_view::npos) return;
        line.remove_prefix(tab + 1);
    }
}

std::vector<std::string> splitTabs(std::string_view line) {
    std::vector<std::string> fields;
    splitTabs(line, fields);
    return fields;
}

// A title "Name [unit]" split into its lower-case name and its unit in one spelling: no
// blanks, "u" for the micro signs, "deg" for the degree signs, "m3" for cubic metres.
struct Title {
    std::string name, unit;
    explicit Title(std::string_view title) {
        title = trim(title);
        std::size_t open = title.rfind('[');
        if (open != std::string_view::npos && title.ends_with(']')) {
            unit = lower(title.substr(open + 1, title.size() - open - 2));
            title = trim(title.substr(0, open));
        }
        name = lower(title);
        std::string u;
        for (char c : unit)
            if (c != ' ') u += c;
        replaceAll(u, "\xC2\xB5", "u"); // micro sign
        replaceAll(u, "\xCE\xBC", "u"); // Greek mu
        replaceAll(u, "\xC2\xB0", "deg");
        replaceAll(u, "\xC2\xB3", "3"); // superscript three
        replaceAll(u, "~^o", "deg");
        for (std::string_view power : {"~^", "**", "^"})
            replaceAll(u, power, "");
        unit = u;
    }
};

struct Alias {
    int param;
    std::string_view name;
};
// Names (lower case) under which the parameters appear in spreadsheets: ours, the ICES
// titles, and the usual short forms.
constexpr Alias Aliases[] = {{0, "temperature"},
                             {0, "temp"},
                             {0, "water temperature"},
                             {0, "sea water temperature"},
                             {1, "salinity"},
                             {1, "practical salinity"},
                             {1, "psal"},
                             {1, "sea water salinity"},
                             {2, "oxygen"},
                             {2, "dissolved oxygen"},
                             {2, "doxy"},
                             {3, "phosphate"},
                             {3, "phosphate phosphorus (po4-p)"},
                             {3, "po4"},
                             {4, "total phosphorus"},
                             {4, "total phosphorus (p)"},
                             {4, "totp"},
                             {5, "silicate"},
                             {5, "silicate silicon (sio4-si)"},
                             {5, "sio4"},
                             {6, "nitrate"},
                             {6, "nitrate nitrogen (no3-n)"},
                             {6, "no3"},
                             {7, "nitrite"},
                             {7, "nitrite nitrogen (no2-n)"},
                             {7, "no2"},
                             {8, "nitrate+nitrite"},
                             {8, "nitrate + nitrite"},
                             {8, "no3+no2"},
                             {8, "no23"},
                             {9, "ammonium"},
                             {9, "ammonium nitrogen (nh4-n)"},
                             {9, "nh4"},
                             {10, "total nitrogen"},
                             {10, "total nitrogen (n)"},
                             {10, "totn"},
                             {11, "chlorophyll"},
                             {11, "chlorophyll a"},
                             {11, "chlorophyll-a"},
                             {11, "chl"},
                             {11, "chla"}};

std::optional<int> parameterOfName(const std::string& name) {
    for (const Alias& a : Aliases)
        if (a.name == name) return a.param;
    return std::nullopt;
}

// What a value in `unit` is multiplied and divided by to give the parameter's own unit (a
// division where the factor's inverse is the known constant, so 1 ml/l stays exact); nullopt
// for a unit that is not converted (per kilogram, for example, needs the water's density).
struct Scale {
    double mul = 1, div = 1;
};
std::optional<Scale> unitScale(int p, const std::string& unit) {
    auto in = [&](std::initializer_list<std::string_view> units) {
        return std::find(units.begin(), units.end(), unit) != units.end();
    };
    const Scale one;
    switch (p) {
    case 0:
        if (in({"degc", "deg_c", "degreesc", "degrees_c", "celsius"})) return one;
        break;
    case 1:
        if (in({"", "psu", "pss-78", "pss78", "dmnless", "1"})) return one;
        break;
    case pTOTOXY:
        if (in({"ml/l"})) return one;
        if (in({"umol/l", "mmol/m3"})) return Scale{1, UmolPerMl};
        if (in({"mg/l"})) return Scale{MlPerMg, 1};
        break;
    case 11:
        if (in({"ug/l", "mg/m3"})) return one;
        break;
    default:
        if (in({"umol/l", "mmol/m3"})) return one;
        break;
    }
    return std::nullopt;
}

// Positions of the columns; -1 where a column is absent.
struct OdvColumns {
    std::vector<std::string> titles;
    int cruise = -1, station = -1, dateUs = -1, iso = -1, time = -1, lon = -1, lat = -1, depth = -1;
    int depthQuality = -1; // the ODV flags of the depth, which ODV writes after it
    int database = -1;     // the database number this program writes beside the station
    std::array<int, nParams> value, quality, exact;
    std::array<Scale, nParams> scale;
    // Numbers the file's header declares as standing for "no value" (SeaDataNet and other
    // exporters write -999 or 1e10 rather than leaving the field empty).
    std::vector<double> missingMarks;

    OdvColumns(const std::string& path, long lineNo, const std::string& titleLine,
               const OdvLog& log)
        : titles(splitTabs(titleLine)) {
        value.fill(-1);
        quality.fill(-1);
        exact.fill(-1);
        auto note = [&](const std::string& s) {
            if (log) log(s);
        };
        int lastParam = -1; // parameter of the column before, for its quality column
        bool lastIgnored = false;
        for (int i = 0; i < int(titles.size()); ++i) {
            const std::string t(trim(titles[std::size_t(i)]));
            titles[std::size_t(i)] = t;
            const int before = lastParam;
            const bool beforeIgnored = lastIgnored;
            const bool afterDepth = i > 0 && i - 1 == depth;
            lastParam = -1;
            lastIgnored = false;
            auto take = [&](int& slot) {
                if (slot < 0) slot = i; // a title given twice counts at its first position
            };
            const Title parsed(t);
            if (t == OdvCruise) {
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
            } else if (parsed.name.starts_with("longitude") || parsed.name.starts_with("lon (")) {
                take(lon);
            } else if (parsed.name.starts_with("latitude") || parsed.name.starts_with("lat (")) {
                take(lat);
            } else if (parsed.name == "depth" && (parsed.unit == "m" || parsed.unit.empty())) {
                take(depth);
            } else if (t == "QV" || t.starts_with("QV:")) {
                const std::string scheme = t.size() > 3 ? t.substr(3, t.find(':', 3) - 3) : "";
                if (afterDepth && (scheme.empty() || lower(scheme) == "odv")) {
                    if (depthQuality < 0) depthQuality = i;
                    continue;
                }
                if (before < 0) {
                    if (!beforeIgnored && i > 0 && t != "QV")
                        note(columnText(i, t) + ": no station parameter before it; ignored");
                    continue;
                }
                if (scheme.empty() || lower(scheme) == "odv") {
                    if (quality[std::size_t(before)] < 0) quality[std::size_t(before)] = i;
                } else {
                    // Values whose flags cannot be judged are not taken as good ones.
                    note(columnText(i, t) + ": flags of the scheme \"" + scheme +
                         "\" are not read (only the ODV generic scheme); the " +
                         std::string(ParamLong[std::size_t(before)]) + " values of column " +
                         std::to_string(value[std::size_t(before)] + 1) + " are ignored");
                    value[std::size_t(before)] = -1;
                }
            } else if (t.size() > 1 && t[0] == 'q' &&
                       std::find(ParamCode.begin(), ParamCode.end(), t.substr(1)) !=
                           ParamCode.end()) {
                const auto p =
                    std::find(ParamCode.begin(), ParamCode.end(), t.substr(1)) - ParamCode.begin();
                if (exact[std::size_t(p)] < 0) exact[std::size_t(p)] = i;
            } else if (auto p = parameterOfName(parsed.name)) {
                const auto f = unitScale(*p, parsed.unit);
                lastIgnored = true;
                if (!f) {
                    note(columnText(i, t) + ": the unit \"" + parsed.unit +
                         "\" is not converted to " + std::string(ParamUnit[std::size_t(*p)]) +
                         "; ignored");
                } else if (value[std::size_t(*p)] >= 0) {
                    note(columnText(i, t) + ": " + std::string(ParamLong[std::size_t(*p)]) +
                         " is already read from column " +
                         std::to_string(value[std::size_t(*p)] + 1) + "; ignored");
                } else {
                    value[std::size_t(*p)] = i;
                    scale[std::size_t(*p)] = *f;
                    lastParam = *p;
                    lastIgnored = false;
                }
            } else if (!t.empty()) {
                note(columnText(i, t) + " is not one of the station parameters; ignored");
                lastIgnored = true;
            }
        }
        auto require = [&](int pos, std::string_view title) {
            if (pos < 0)
                throw FileError(path, int(lineNo),
                                "the column \"" + std::string(title) +
                                    "\" is missing (an ODV spreadsheet needs Cruise, Station, a "
                                    "date, Longitude, Latitude and Depth [m])");
        };
        require(cruise, OdvCruise);
        require(station, OdvStation);
        if (dateUs < 0 && iso < 0)
            throw FileError(path, int(lineNo),
                            "there is no date column (\"" + std::string(OdvDateUs) + "\" or \"" +
                                std::string(OdvIsoDate) + "\")");
        require(lon, OdvLongitude);
        require(lat, OdvLatitude);
        require(depth, OdvDepth);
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

// One sample line turned into the 32 values of a HydroChem row and bound to the insert.
class OdvRowBinder {
  public:
    OdvRowBinder(const std::string& path, const OdvColumns& c, SQLite::Statement& insert,
                 int serverId, OdvStations stations)
        : path_(path), c_(c), insert_(insert), serverId_(serverId),
          asSaved_(stations == OdvStations::AsSaved && c.database >= 0) {}

    void bind(const std::vector<std::string>& f, long lineNo) {
        checkFieldCount(path_, lineNo, f, c_.titles, true);
        f_ = &f;
        lineNo_ = lineNo;
        bool meta = false;
        for (int pos : {c_.cruise, c_.station, c_.dateUs, c_.iso, c_.time, c_.lon, c_.lat})
            if (!field(pos).empty()) meta = true;
        if (meta) {
            startStation();
        } else if (!haveStation_) {
            throw FileError(path_, int(lineNo),
                            "the first sample has no station (Cruise, Station, date and "
                            "position are empty)");
        }
        const auto depth = data(c_.depth);
        if (!depth) fail(c_.depth, "the sample has no depth");
        // Values at a depth flagged bad are not stored; at a questionable one they are
        // questionable.
        const int depthFlag = c_.depthQuality < 0 ? 1 : odvFlagAt(c_.depthQuality);

        insert_.bind(1, stationServerId_);
        insert_.bindNoCopy(2, id_);
        insert_.bind(3, lat_);
        insert_.bind(4, lon_);
        insert_.bindNoCopy(5, obsDate_);
        insert_.bindNoCopy(6, obsTime_);
        insert_.bindNoCopy(7, ship_);
        insert_.bind(8, *depth);
        for (int p = 0; p < nParams; ++p) {
            int flag = 0;
            auto v = data(c_.value[std::size_t(p)]);
            if (v) {
                flag = odvFlag(p);
                const std::string_view own = field(c_.exact[std::size_t(p)]);
                if (!own.empty()) {
                    auto q = parseInt(own);
                    if (!q || *q < 0 || *q > 9)
                        fail(c_.exact[std::size_t(p)],
                             "\"" + std::string(own) + "\" is not a station flag (0 to 9)");
                    flag = int(*q);
                }
                if (flag > 0 && depthFlag != 1) flag = depthFlag;
            }
            if (flag > 0) {
                const Scale& k = c_.scale[std::size_t(p)];
                insert_.bind(valueColumn(p) + 1, *v * k.mul / k.div);
            } else {
                insert_.bind(valueColumn(p) + 1);
            }
            insert_.bind(flagColumn(p) + 1, flag);
        }
    }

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

    // The station flag of parameter p's present value from its ODV quality column; 0 for a
    // value flagged bad, which is not stored.
    int odvFlag(int p) { return odvFlagAt(c_.quality[std::size_t(p)]); }
    int odvFlagAt(int pos) {
        const std::string_view q = field(pos);
        if (q.empty()) return 1;
        const auto odv = parseInt(q);
        if (odv && *odv == OdvBad) return 0;
        const auto flag = odv ? stationFlagOfOdv(*odv) : std::nullopt;
        if (!flag)
            fail(pos,
                 "\"" + std::string(q) + "\" is not an ODV generic quality flag (0, 1, 4 or 8)");
        return *flag;
    }

    void startStation() {
        const std::string_view cruise = field(c_.cruise), station = field(c_.station);
        std::string key;
        // The database number is part of the station but does not start one: ODV keeps it as
        // a variable, filled on every line.
        for (int pos :
             {c_.cruise, c_.station, c_.dateUs, c_.iso, c_.time, c_.lon, c_.lat, c_.database}) {
            key += field(pos);
            key += '\t';
        }
        // Metadata repeated on every line of a station is the same station.
        if (haveStation_ && key == key_) return;
        if (station.empty()) fail(c_.station, "the station has no name");
        Moment m{};
        const bool isoOk = c_.iso >= 0 && parseIso(field(c_.iso), m);
        if (!isoOk) {
            if (c_.dateUs >= 0 && !field(c_.dateUs).empty()) {
                if (!parseUs(field(c_.dateUs), m))
                    fail(c_.dateUs, "\"" + std::string(field(c_.dateUs)) +
                                        "\" is not a date (month/day/year, as 08/31/1995)");
            } else if (c_.iso >= 0 && !field(c_.iso).empty()) {
                fail(c_.iso, "\"" + std::string(field(c_.iso)) +
                                 "\" is not a date (yyyy-mm-dd, optionally Thh:mm:ss)");
            } else {
                fail(c_.iso >= 0 ? c_.iso : c_.dateUs, "the station has no date");
            }
        }
        if (m.h < 0 && !field(c_.time).empty() && !parseTime(field(c_.time), m))
            fail(c_.time, "\"" + std::string(field(c_.time)) + "\" is not a time (hh:mm)");
        if (m.h < 0) m.h = 12; // an unknown time of day is taken as noon, as ICES imports do
        auto lat = number(c_.lat), lon = number(c_.lon);
        if (!lat || *lat < -90 || *lat > 90) fail(c_.lat, "the latitude is not between -90 and 90");
        if (!lon || *lon < -180 || *lon > 360)
            fail(c_.lon, "the longitude is not between -180 and 360");
        lat_ = *lat;
        lon_ = *lon > 180 ? *lon - 360 : *lon; // the store keeps east positive up to 180
        char obs[32];
        std::snprintf(obs, sizeof obs, "%04d-%02d-%02d %02d:%02d:%02d", m.y, m.mo, m.d, m.h, m.mi,
                      m.s);
        obsDate_ = obs;
        obsTime_ = obsDate_.substr(11);
        ship_ = cruise;
        toUtf8(ship_);
        std::string name(station);
        toUtf8(name);
        stationServerId_ = serverId_;
        if (asSaved_) {
            // A table this program saved: its texts come back as they were, blanks included
            // (a first blank of the cruise is the writer's guard), and its station ids are
            // unique within each database.
            ship_ = raw(c_.cruise);
            if (ship_.starts_with(' ')) ship_.erase(0, 1);
            toUtf8(ship_);
            id_ = raw(c_.station);
            toUtf8(id_);
            if (const std::string_view n = field(c_.database); !n.empty()) {
                const auto v = parseInt(n);
                if (!v || *v < 0 || *v > MaxServerId)
                    fail(c_.database, "\"" + std::string(n) + "\" is not a database number (0 to " +
                                          std::to_string(MaxServerId) + ")");
                stationServerId_ = int(*v);
            }
        } else {
            id_ = uniqueId(name);
        }
        key_ = std::move(key);
        haveStation_ = true;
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
    const std::vector<std::string>* f_ = nullptr;
    long lineNo_ = 0;
    char separator_ = 0;
    long separatorLine_ = 0;
    bool haveStation_ = false;
    std::string key_, id_, ship_, obsDate_, obsTime_;
    double lat_ = 0, lon_ = 0;
    std::unordered_set<std::string> ids_;
};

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
            const std::string_view s = trim(t);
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
    while (in.next(line)) {
        ++lineNo;
        if (lineNo == 1 && line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
        if (isComment(line)) readMissingMarks(line, missingMarks);
        if (isComment(line) || trim(line).empty()) continue;
        titleLine = line;
        break;
    }
    if (titleLine.empty()) throw FileError(textPath, lineNo, "the file has no column titles");
    toUtf8(titleLine);
    OdvColumns columns(textPath, lineNo, titleLine, log);
    columns.missingMarks = std::move(missingMarks);

    return convertSampleLines(
        in, lineNo, dbPath, [](std::string_view l) { return trim(l).empty() || isComment(l); },
        splitTabs,
        [&](SQLite::Statement& insert) -> SampleBinder {
            auto b = std::make_shared<OdvRowBinder>(textPath, columns, insert, serverId, stations);
            return [b](const std::vector<std::string>& f, long n) { b->bind(f, n); };
        },
        progress);
}

IcesDataset readOdvDataset(const std::string& path, int serverId, std::vector<std::string>& notes,
                           const IcesProgress& progress) {
    if (isStationFileName(path)) return readIcesDataset(path, serverId, progress);
    IcesDataset d;
    d.server_id = {serverId};
    d.db_filename = icesDatabaseName(path);
    d.rows = convertOdvFile(
        path, d.db_filename, serverId, [&](const std::string& s) { notes.push_back(s); }, progress);
    return d;
}

} // namespace quorlen
