// Sea-Bird ".cnv" casts: the header's NMEA position and time, user lines, column names and
// bad-value mark, the data lines by column code, and the reduction of raw scans to bins.
#include "stations/CnvImport.h"

#include "core/FileError.h"
#include "core/Format.h"
#include "core/Teos10.h"
#include "stations/TextConversion.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>

namespace quorlen {

namespace {

// These are indices into a sample's value array, oxygen included.
constexpr int pTEMP = 0, pSALIN = 1, pTOTOXY = 2;

std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Splits only on spaces and tabs, and runs of them count as one. The views point into `line`,
// which must outlive them, and `out` is cleared first.
void splitBlanks(std::string_view line, std::vector<std::string_view>& out) {
    out.clear();
    std::size_t at = 0;
    while (true) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
            ++at;
        if (at >= line.size()) return;
        const std::size_t end = line.find_first_of(" \t", at);
        out.push_back(line.substr(at, end == std::string_view::npos ? end : end - at));
        if (end == std::string_view::npos) return;
        at = end;
    }
}

// "39 16.23 N" (degrees, minutes, hemisphere), "39.2705 N", "-39.2705" or "39 16.23" as
// decimal degrees, south and west negative.
std::optional<double> parseCoordinate(std::string_view text, bool latitude) {
    // "39 16.23 N" has the hemisphere N removed, leaving degrees 39 and minutes 16.23: 39 +
    // 16.23/60 = 39.2705. A hemisphere of the wrong axis, such as "39 N" for a longitude, is
    // refused.
    std::vector<std::string_view> parts;
    splitBlanks(text, parts);
    double sign = 1;
    if (!parts.empty() && parts.back().size() == 1 &&
        std::string_view("NSEWnsew").find(parts.back()[0]) != std::string_view::npos) {
        const char h = char(std::toupper(static_cast<unsigned char>(parts.back()[0])));
        if ((h == 'N' || h == 'S') != latitude) return std::nullopt;
        sign = h == 'S' || h == 'W' ? -1 : 1;
        parts.pop_back();
    }
    if (parts.empty() || parts.size() > 2) return std::nullopt;
    auto deg = parseReal(parts[0]);
    if (!deg) return std::nullopt;
    double v = *deg;
    if (parts.size() == 2) {
        auto min = parseReal(parts[1]);
        // Minutes need whole degrees and must lie in 0 up to 60.
        if (!min || *min < 0 || *min >= 60 || *deg != std::trunc(*deg)) return std::nullopt;
        v = std::fabs(*deg) + *min / 60;
        // The '-' test catches "-0 30", where the degrees equal 0 and are not below it; it gives
        // -0.5.
        if (*deg < 0 || parts[0].starts_with('-')) v = -v;
    }
    v *= sign;
    // The range is checked after the hemisphere's sign is applied.
    if (std::fabs(v) > (latitude ? 90 : 180)) return std::nullopt;
    return v;
}

// "Jul 12 2013  12:59:28", possibly followed by a bracketed remark, as "2013-07-12 12:59:28".
std::optional<std::string> parseSeabirdTime(std::string_view text) {
    text = trim(text.substr(0, text.find('[')));
    std::vector<std::string_view> parts;
    splitBlanks(text, parts);
    if (parts.size() != 4 || parts[0].size() != 3) return std::nullopt;
    static constexpr std::string_view Months = "janfebmaraprmayjunjulaugsepoctnovdec";
    // The month must start at a multiple of 3 in the packed names, so "anf" (found at 1) is
    // refused. "Jul" is found at 18 and becomes month 7; lowering first also accepts "JUL".
    const std::size_t m = Months.find(lower(parts[0]));
    auto d = parseInt(parts[1]), y = parseInt(parts[2]);
    int h = 0, mi = 0, s = 0;
    char tail = 0;
    const std::string hms(parts[3]);
    // A character after the seconds makes sscanf return 4, so "12:59:28x" is refused. The day is
    // only checked to lie in 1..31, not against the month.
    if (m == std::string_view::npos || m % 3 != 0 || !d || !y || *d < 1 || *d > 31 || *y < 1 ||
        *y > 9999 || std::sscanf(hms.c_str(), "%2d:%2d:%2d%c", &h, &mi, &s, &tail) != 3 || h > 23 ||
        mi > 59 || s > 59 || h < 0 || mi < 0 || s < 0)
        return std::nullopt;
    char out[64];
    std::snprintf(out, sizeof out, "%04d-%02d-%02d %02d:%02d:%02d", int(*y), int(m / 3 + 1),
                  int(*d), h, mi, s);
    return std::string(out);
}

// codes hold the column codes in column order. The four times are tried in the order they are
// declared when the cast's date is chosen.
struct CnvHeader {
    std::vector<std::string> codes; // by column
    std::optional<double> badFlag;
    std::optional<double> lat, lon;
    std::string station, ship;
    std::optional<std::string> nmeaTime, startTime, systemTime, uploadTime;
    bool binned = false;
};

// The text after "key =" or "key:" of a header line, when the line starts with `prefix`
// followed by `key` (compared without case).
std::optional<std::string_view> headerValue(std::string_view line, std::string_view prefix,
                                            std::string_view key) {
    // The key must be given in lower case, since it is compared with the lowered text. "* NMEA
    // Latitude = 54 30.00 N" with prefix "* " and key "nmea latitude" gives "54 30.00 N".
    if (!line.starts_with(prefix)) return std::nullopt;
    line = trim(line.substr(prefix.size()));
    if (line.size() < key.size() || lower(line.substr(0, key.size())) != key) return std::nullopt;
    line = trim(line.substr(key.size()));
    if (line.empty() || (line[0] != '=' && line[0] != ':')) return std::nullopt;
    return trim(line.substr(1));
}

void readHeaderLine(const std::string& path, int lineNo, std::string_view line, CnvHeader& h) {
    auto coordinate = [&](std::string_view v, bool latitude) {
        auto c = parseCoordinate(v, latitude);
        if (!c)
            throw FileError(path, lineNo,
                            std::string("\"") + std::string(v) + "\" is not a " +
                                (latitude ? "latitude" : "longitude"));
        return c;
    };
    // An NMEA coordinate that cannot be read throws, while a time that cannot be read just leaves
    // that time unset.
    if (auto v = headerValue(line, "* ", "nmea latitude")) {
        h.lat = coordinate(*v, true);
    } else if (auto v2 = headerValue(line, "* ", "nmea longitude")) {
        h.lon = coordinate(*v2, false);
    } else if (auto t = headerValue(line, "* ", "nmea utc (time)")) {
        h.nmeaTime = parseSeabirdTime(*t);
    } else if (auto st = headerValue(line, "* ", "system utc")) {
        h.systemTime = parseSeabirdTime(*st);
    } else if (auto ut = headerValue(line, "* ", "system upload time")) {
        h.uploadTime = parseSeabirdTime(*ut);
    } else if (line.starts_with("**")) {
        // User lines: "** Station: 0860", "** Ship: KM", "** Latitude: 54 30.0 N".
        const std::string_view body = trim(line.substr(2));
        const std::size_t colon = body.find_first_of(":=");
        if (colon == std::string_view::npos) return;
        const std::string key = lower(trim(body.substr(0, colon)));
        std::string value(trim(body.substr(colon + 1)));
        toUtf8(value);
        // The last station line wins, but the first ship, vessel or cruise line wins.
        if (key == "station" || key == "station name") {
            h.station = value;
        } else if ((key == "ship" || key == "vessel" || key == "cruise") && h.ship.empty()) {
            h.ship = value;
        } else if ((key == "latitude" || key == "lat") && !value.empty()) {
            // A user position fills in only a coordinate that is still unset, while an NMEA line
            // later in the header overrides it.
            if (!h.lat) h.lat = coordinate(value, true);
        } else if ((key == "longitude" || key == "lon") && !value.empty()) {
            if (!h.lon) h.lon = coordinate(value, false);
        }
    } else if (line.starts_with("# name ")) {
        // "# name 3 = c0S/m: Conductivity [S/m]"
        const std::size_t eq = line.find('=');
        // The number before '=' must equal the count of codes so far, so the names must run 0, 1,
        // 2 without gaps or repeats.
        auto n = parseInt(trim(line.substr(7, eq == std::string_view::npos ? 0 : eq - 7)));
        if (eq == std::string_view::npos || !n || *n != long(h.codes.size()))
            throw FileError(path, lineNo, "the column names are not numbered 0, 1, 2, ...");
        std::string_view rest = trim(line.substr(eq + 1));
        // The code is the text before ':', e.g. "c0S/m".
        std::string code(trim(rest.substr(0, rest.find(':'))));
        toUtf8(code); // for messages; the codes read are ASCII
        h.codes.push_back(std::move(code));
    } else if (auto bf = headerValue(line, "# ", "bad_flag")) {
        // A bad_flag value that cannot be read leaves no bad-value mark.
        h.badFlag = parseReal(*bf);
    } else if (auto s = headerValue(line, "# ", "start_time")) {
        h.startTime = parseSeabirdTime(*s);
    } else if (auto iv = headerValue(line, "# ", "interval")) {
        // Only an interval in decibars or meters marks bin-averaged data; other intervals leave
        // the flag as it is.
        h.binned = h.binned || iv->starts_with("decibars") || iv->starts_with("meters");
    } else if (line.starts_with("# binavg_")) {
        h.binned = true;
    }
}

// Position of the first column with one of `codes` (in order of preference), -1 if none.
int column(const CnvHeader& h, std::initializer_list<std::string_view> codes) {
    for (std::string_view c : codes)
        for (std::size_t i = 0; i < h.codes.size(); ++i)
            if (h.codes[i] == c) return int(i);
    return -1;
}

struct CnvColumns {
    int pressure, depth, flag, temp, salt, oxygen;
    bool t68 = false;
    enum { MlPerL, UmolPerL, UmolPerKg } oxygenUnit = MlPerL;

    explicit CnvColumns(const CnvHeader& h)
        : pressure(column(h, {"prDM", "prdM", "prSM", "prM"})), depth(column(h, {"depSM"})),
          flag(column(h, {"flag"})),
          temp(column(h, {"t090C", "t068C", "tv290C", "t190C", "t168C"})),
          salt(column(h, {"sal00", "sal11"})),
          oxygen(column(h, {"sbeox0ML/L", "sbeox0Mm/L", "sbeox0Mm/Kg", "sbeox1ML/L", "sbeox1Mm/L",
                            "sbeox1Mm/Kg"})) {
        // A code containing "68" (t068C, t168C) marks IPTS-68 temperatures, which scan converts to
        // ITS-90.
        if (temp >= 0) t68 = h.codes[std::size_t(temp)].find("68") != std::string::npos;
        if (oxygen >= 0) {
            const std::string& c = h.codes[std::size_t(oxygen)];
            // The oxygen unit comes from the code's suffix, and ml/l is taken when neither suffix
            // matches.
            oxygenUnit = c.ends_with("Mm/L") ? UmolPerL : c.ends_with("Mm/Kg") ? UmolPerKg : MlPerL;
        }
    }
};

// One scan with the values the station file keeps; NaN where there is none.
struct Scan {
    double depth = NAN, pressure = NAN;
    CastSample sample;
};

class CnvReader {
  public:
    CnvReader(const std::string& path, const std::optional<CastPosition>& fallback)
        : path_(path), fallback_(fallback) {}

    StationCast read() {
        LineReader in(path_);
        std::string_view line;
        int lineNo = 0;
        bool ended = false;
        while (in.next(line)) {
            ++lineNo;
            // A UTF-8 byte-order mark before the first line is dropped.
            if (lineNo == 1 && line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
            if (trim(line) == "*END*") {
                ended = true;
                break;
            }
            // Every line before *END* is offered as a header line, and lines that match no form
            // are ignored.
            readHeaderLine(path_, lineNo, line, h_);
        }
        if (!ended)
            throw FileError(path_, lineNo,
                            "the header has no \"*END*\" line (is this a Sea-Bird .cnv file?)");
        if (h_.codes.empty()) throw FileError(path_, lineNo, "the header names no columns");
        // The header is turned into a cast before the data is read, so a missing position or date
        // is reported at the *END* line.
        StationCast cast = castOfHeader(lineNo);
        const CnvColumns c(h_);
        if (c.pressure < 0 && c.depth < 0)
            throw FileError(path_, lineNo,
                            "there is no pressure (prDM, prdM, prSM) or depth (depSM) column");
        std::vector<std::string_view> fields;
        std::vector<Scan> scans;
        while (in.next(line)) {
            ++lineNo;
            if (trim(line).empty()) continue;
            splitBlanks(line, fields);
            // Every non-blank data line must have exactly one field per named column.
            if (fields.size() != h_.codes.size())
                throw FileError(path_, lineNo,
                                "the line has " + std::to_string(fields.size()) +
                                    " values but the header names " +
                                    std::to_string(h_.codes.size()) + " columns");
            if (auto s = scan(c, fields, lineNo, cast.lat)) scans.push_back(*s);
        }
        // Bin-averaged files keep one sample per kept line, while raw scans are reduced to 1 m
        // bins.
        cast.samples = h_.binned ? asTheyAre(scans) : downcastBins(scans);
        return cast;
    }

  private:
    StationCast castOfHeader(int endLine) {
        StationCast cast;
        cast.source = path_;
        const std::string stem = std::filesystem::path(path_).stem().string();
        // The id is the station line's name, else the file name without its extension:
        // "cast07.cnv" gives "cast07".
        cast.id = h_.station.empty() ? stem : h_.station;
        toUtf8(cast.id);
        cast.ship = h_.ship;
        if (h_.lat && h_.lon) {
            cast.lat = *h_.lat;
            cast.lon = *h_.lon;
        } else if (fallback_) {
            cast.lat = fallback_->lat;
            cast.lon = fallback_->lon;
        } else {
            throw FileError(path_, endLine,
                            "the cast has no position (no NMEA Latitude and Longitude or "
                            "\"** Latitude:\" and \"** Longitude:\" lines); give one with "
                            "the import");
        }
        // The first time present wins, in the order NMEA, start_time, System UTC, upload time.
        for (const auto* t : {&h_.nmeaTime, &h_.startTime, &h_.systemTime, &h_.uploadTime})
            if (*t) {
                cast.obsDate = **t;
                break;
            }
        if (cast.obsDate.empty())
            throw FileError(path_, endLine,
                            "the cast has no date (NMEA UTC, start_time or System UTC line)");
        return cast;
    }

    // The numbers of one data line; nullopt for a scan flagged bad or without a depth.
    std::optional<Scan> scan(const CnvColumns& c, const std::vector<std::string_view>& f,
                             int lineNo, double lat) {
        auto number = [&](int pos) -> double {
            if (pos < 0) return NAN;
            auto v = parseReal(f[std::size_t(pos)]);
            if (!v)
                throw FileError(path_, lineNo,
                                "column " + std::to_string(pos + 1) + " (" +
                                    h_.codes[std::size_t(pos)] + "): \"" +
                                    std::string(f[std::size_t(pos)]) + "\" is not a number");
            // The processing software writes its bad-value mark where a sensor gave nothing.
            if (h_.badFlag && std::fabs(*v - *h_.badFlag) <= 1e-6 * std::fabs(*h_.badFlag))
                return NAN;
            return *v;
        };
        if (c.flag >= 0) {
            const double flag = number(c.flag);
            // A missing or nonzero value in the flag column drops the scan.
            if (std::isnan(flag) || flag != 0) return std::nullopt;
        }
        Scan s;
        s.pressure = number(c.pressure);
        // Only bin-averaged files reject a negative pressure. A missing pressure is NaN, which is
        // never below 0, so the pressure column is not looked up then.
        if (h_.binned && s.pressure < 0)
            throw FileError(path_, lineNo,
                            "column " + std::to_string(c.pressure + 1) + " (" +
                                h_.codes[std::size_t(c.pressure)] + "): the pressure " +
                                std::string(f[std::size_t(c.pressure)]) + " is negative");
        // depSM is used when present, otherwise depth from pressure at the cast's latitude. A scan
        // with neither is dropped below.
        s.depth = c.depth >= 0             ? number(c.depth)
                  : std::isnan(s.pressure) ? NAN
                                           : teos10::depthFromPressure(s.pressure, lat);
        if (std::isnan(s.depth)) return std::nullopt;
        double t = number(c.temp);
        if (c.t68) t = teos10::t90FromT68(t);
        const double sp = number(c.salt);
        double o2 = number(c.oxygen);
        switch (c.oxygenUnit) {
        case CnvColumns::MlPerL:
            break;
        case CnvColumns::UmolPerL:
            // Per litre, only the unit changes, through OxygenUmolPerMl.
            o2 /= OxygenUmolPerMl;
            break;
        case CnvColumns::UmolPerKg: {
            // Per kilogram to per litre through the sample's in-situ density; without
            // pressure the depth in metres stands for it (a 1 % error in pressure moves
            // the density by less than 0.005 %).
            const double p = std::isnan(s.pressure) ? s.depth : s.pressure;
            // Density in kg/m³ divided by 1000 is kg per litre, so µmol/kg times it gives µmol/l,
            // which is then turned into ml/l.
            o2 = o2 * teos10::insituDensity(sp, t, std::max(p, 0.0)) / 1000 / OxygenUmolPerMl;
            break;
        }
        }
        s.sample.depth = s.depth;
        s.sample.value[pTEMP] = t;
        s.sample.value[pSALIN] = sp;
        s.sample.value[pTOTOXY] = o2;
        return s;
    }

    static std::vector<CastSample> asTheyAre(const std::vector<Scan>& scans) {
        std::vector<CastSample> out;
        out.reserve(scans.size());
        for (const Scan& s : scans)
            out.push_back(s.sample);
        return out;
    }

    // The downcast runs from the first scan to the deepest one; its scans are averaged into
    // bins 1 m deep centred on whole metres from 1 m down. Scans shallower than 0.5 m (the
    // sensors at or above the surface) and the upcast are not used.
    static std::vector<CastSample> downcastBins(const std::vector<Scan>& scans) {
        if (scans.empty()) return {};
        // max_element returns the first of equal deepest scans, and the loop below includes it.
        const auto deepest =
            std::max_element(scans.begin(), scans.end(),
                             [](const Scan& a, const Scan& b) { return a.depth < b.depth; });
        struct Sum {
            std::array<double, nParams> sum{};
            std::array<int, nParams> n{};
        };
        std::map<long, Sum> bins;
        for (auto it = scans.begin(); it <= deepest; ++it) {
            if (it->depth < 0.5) continue;
            // lround puts 1.49 m in bin 1 and 1.5 m in bin 2, so bin m covers depths from m - 0.5
            // up to m + 0.5. Scans above 0.5 m are skipped, so there is no bin 0.
            Sum& b = bins[std::lround(it->depth)];
            for (int p = 0; p < nParams; ++p)
                if (const double v = it->sample.value[std::size_t(p)]; !std::isnan(v)) {
                    b.sum[std::size_t(p)] += v;
                    ++b.n[std::size_t(p)];
                }
        }
        std::vector<CastSample> out;
        // The map is ordered by metre, so the samples come out shallowest first.
        for (const auto& [metre, b] : bins) {
            CastSample s;
            s.depth = double(metre);
            for (int p = 0; p < nParams; ++p)
                if (b.n[std::size_t(p)] > 0)
                    s.value[std::size_t(p)] = b.sum[std::size_t(p)] / b.n[std::size_t(p)];
            out.push_back(s);
        }
        return out;
    }

    // Both are references, so a reader must not outlive the path and fallback it was made with.
    const std::string& path_;
    const std::optional<CastPosition>& fallback_;
    CnvHeader h_;
};

} // namespace

StationCast readCnvCast(const std::string& path, const std::optional<CastPosition>& fallback) {
    // The reader is a temporary that lives only for this call, so its reference members stay
    // valid.
    return CnvReader(path, fallback).read();
}

IcesDataset readCnvDataset(const std::vector<std::string>& paths, int serverId,
                           const std::optional<CastPosition>& fallback,
                           std::vector<std::string>& notes, const IcesProgress& progress) {
    return importCasts(
        paths, serverId,
        [&](const std::string& path, std::vector<StationCast>& casts) {
            // Each file gives exactly one cast, or throws.
            casts.push_back(readCnvCast(path, fallback));
        },
        notes, progress);
}

} // namespace quorlen
