// Grid and geographic conversions; the PROJ transformation behind projected grids.
#include "core/Coordinates.h"

#include "core/Format.h"
#include "core/Model.h"
#include "core/Workspace.h"

#include <cmath>
#include <cstdlib>
#include <proj.h>
#include <string_view>

namespace quorlen {

// Holds the PROJ context and transformation. A failure while building them is only recorded in
// `error`, so nothing throws until a projected conversion is actually asked for.
struct Projection::Impl {
    PJ_CONTEXT* ctx = nullptr;
    PJ* pj = nullptr;
    std::string error; // why the projection could not be made, empty when it works

    Impl() {
        ctx = proj_context_create();
        if (!ctx) {
            error = "PROJ could not create a context";
            return;
        }
        // Our definition needs no database or grids; keep PROJ quiet on stderr.
        proj_log_level(ctx, PJ_LOG_NONE);
        // The transformation is built straight from ProjectionDefinition. When it cannot be made,
        // the context's error number gives the reason that trans later reports.
        pj = proj_create(ctx, ProjectionDefinition);
        if (!pj) error = proj_context_errno_string(ctx, proj_context_errno(ctx));
    }
    // The transformation was made in the context, so it is destroyed before the context.
    ~Impl() {
        if (pj) proj_destroy(pj);
        if (ctx) proj_context_destroy(ctx);
    }
    // Copies would destroy the same PROJ objects twice, so copying is deleted; Projection moves
    // the unique_ptr instead.
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // Every conversion goes through here and throws ProjectionError when the transformation is
    // missing. The third and fourth coordinates are passed as zero.
    PJ_COORD trans(PJ_DIRECTION dir, double a, double b) const {
        if (!pj)
            throw ProjectionError("The map projection of this grid is not available (" + error +
                                  ")");
        return proj_trans(pj, dir, proj_coord(a, b, 0, 0));
    }
};

Projection::Projection() = default;
Projection::~Projection() = default;
Projection::Projection(Projection&&) noexcept = default;
Projection& Projection::operator=(Projection&&) noexcept = default;

// Built on the first call; `impl_` is mutable so that the const forward and inverse can create it.
const Projection::Impl& Projection::impl() const {
    if (!impl_) impl_ = std::make_unique<Impl>();
    return *impl_;
}

std::pair<double, double> Projection::forward(double latDeg, double lonDeg) const {
    // The operation takes (longitude, latitude) in radians, so the degrees are swapped and
    // converted here; the result is x, y in metres.
    PJ_COORD c = impl().trans(PJ_FWD, lonDeg * DegreeInRadians, latDeg * DegreeInRadians);
    return {c.xy.x, c.xy.y};
}

std::pair<double, double> Projection::inverse(double x, double y) const {
    // The result stays in radians; latitudeOf, longitudeOf and latLonOf multiply by
    // RadianInDegrees.
    PJ_COORD c = impl().trans(PJ_INV, x, y);
    return {c.lp.lam, c.lp.phi};
}

// Splits the definition on single spaces. Empty tokens from the double space, "no_defs" without
// '+', and "+no_defs" without '=' are all skipped. Keys that are not listed are ignored, and an
// unreadable value counts as 0.
TransverseMercatorParameters projectionParameters() {
    TransverseMercatorParameters t;
    std::string ellps;
    std::string_view def = ProjectionDefinition;
    while (!def.empty()) {
        auto end = def.find(' ');
        std::string_view tok = def.substr(0, end);
        def = end == std::string_view::npos ? std::string_view() : def.substr(end + 1);
        auto eq = tok.find('=');
        if (!tok.starts_with('+') || eq == std::string_view::npos) continue;
        // "+lat_0=0" gives key "lat_0" and value "0": the '+' is left out of the key.
        std::string_view key = tok.substr(1, eq - 1), value = tok.substr(eq + 1);
        if (key == "ellps") {
            ellps = std::string(value);
            continue;
        }
        double v = parseReal(value).value_or(0);
        if (key == "lat_0") t.latitudeOfOrigin = v;
        if (key == "lon_0") t.centralMeridian = v;
        if (key == "k") t.scaleFactor = v;
        if (key == "x_0") t.falseEasting = v;
        if (key == "y_0") t.falseNorthing = v;
    }
    // PROJ's table gives the ellipsoid as "a=..." and "rf=..." (or "b=...").
    for (const PJ_ELLPS* e = proj_list_ellps(); e && e->id; ++e) {
        if (ellps != e->id) continue;
        // Gives 0 when the text lacks the prefix or its number cannot be read.
        auto after = [](const char* s, std::string_view key) {
            std::string_view v(s);
            return v.starts_with(key) ? parseReal(v.substr(key.size())).value_or(0) : 0.0;
        };
        t.semiMajorAxis = after(e->major, "a=");
        t.inverseFlattening = after(e->ell, "rf=");
        // Some entries give the semi-minor axis instead of rf; then 1/f = a/(a−b). For example, a
        // = 6378137 and b = 6356752.314 give about 298.257. Requiring b < a keeps the divisor
        // positive.
        if (t.inverseFlattening == 0) {
            double b = after(e->ell, "b=");
            if (b > 0 && b < t.semiMajorAxis)
                t.inverseFlattening = t.semiMajorAxis / (t.semiMajorAxis - b);
        }
    }
    return t;
}

// 5350: trunc(53.5) = 53, and 53 + 50/60 = 53.8333. -930: trunc(-9.3) = -9, and -9 + (-30)/60 =
// -9.5.
double degreesOfDDMM(double v) {
    double d = std::trunc(std::trunc(v) / 100); // trunc(v) div 100
    return d + (v - 100 * d) / 60;
}

// -9.5 gives -900 + (-0.5 × 60) = -930, the same signed form degreesOfDDMM reads back.
double ddmmOfDegrees(double degrees) {
    double d = std::trunc(degrees);
    return d * 100 + (degrees - d) * 60;
}

double stationLongitude(double lon) {
    return lon > 180 ? lon - 360 : lon;
}

namespace {
// Grids with offsets shrink a degree of longitude by the cosine of the point's own latitude. The
// others use the fixed ReferenceLatitude everywhere, a cosine of about 0.5.
double lonCosine(const Model& m, double lat) {
    return std::cos(m.HasOffsets ? lat * ShortDegree : ReferenceLatitude);
}

// The longitude of column i at latitude lat as the region counts it (east of 180 when its
// origin is written so).
double regionLongitude(const Model& m, double i, double lat) {
    // Metres east of the origin, (i − iBegin) × CellSize − XOffset, divided by the metres in a
    // degree of longitude at that latitude. This inverts the latitude/longitude branch of
    // gridColumn.
    return m.LonOrigin +
           ((i - m.iBegin) * m.CellSize - m.XOffset) / (lonCosine(m, lat) * MetresPerDegree);
}
} // namespace

double gridColumn(const Model& m, const Projection& p, double lat, double lon) {
    // In projected grids the offsets are the projected coordinates of cell (iBegin, jBegin).
    if (m.Projected) return m.iBegin + (p.forward(lat, lon).first - m.XOffset) / m.CellSize;
    // The meridian's turn nearest the region's middle: a region never reaches across 180.
    const double middle = regionLongitude(m, 0.5 * (m.iBegin + m.iEnd), lat);
    // With the region's middle at 190, a station at -170 gives round(-360/360) = -1, so lon
    // becomes 190. With lon 10 and middle 15, the rounding gives 0.
    lon -= 360 * std::round((lon - middle) / 360); // unchanged (to the bit) in the usual case
    return m.iBegin +
           (m.XOffset + (lon - m.LonOrigin) * MetresPerDegree * lonCosine(m, lat)) / m.CellSize;
}

double gridRow(const Model& m, const Projection& p, double lat, double lon) {
    if (m.Projected) return m.jBegin + (p.forward(lat, lon).second - m.YOffset) / m.CellSize;
    // With LatOrigin 53, jBegin 1, CellSize 1852 and YOffset 0, latitude 53.5 gives 1 + 55560/1852
    // = row 31.
    return m.jBegin + (m.YOffset + (lat - m.LatOrigin) * MetresPerDegree) / m.CellSize;
}

namespace {
// Inverts gridColumn and gridRow of projected grids. It returns (longitude, latitude) in radians.
std::pair<double, double> inverseOfPosition(const Model& m, const Projection& p, double i,
                                            double j) {
    return p.inverse(m.XOffset + (i - m.iBegin) * m.CellSize,
                     m.YOffset + (j - m.jBegin) * m.CellSize);
}
} // namespace

double latitudeOf(const Model& m, const Projection& p, double i, double j) {
    if (m.Projected) return inverseOfPosition(m, p, i, j).second * RadianInDegrees;
    return m.LatOrigin + ((j - m.jBegin) * m.CellSize - m.YOffset) / MetresPerDegree;
}

double longitudeOf(const Model& m, const Projection& p, double i, double j) {
    if (m.Projected) return inverseOfPosition(m, p, i, j).first * RadianInDegrees;
    // The latitude comes first because the width of a degree of longitude depends on it when the
    // grid has offsets.
    return regionLongitude(m, i, latitudeOf(m, p, i, j));
}

std::pair<double, double> latLonOf(const Model& m, const Projection& p, double i, double j) {
    if (m.Projected) {
        auto [lon, lat] = inverseOfPosition(m, p, i, j);
        return {lat * RadianInDegrees, lon * RadianInDegrees};
    }
    return {latitudeOf(m, p, i, j), longitudeOf(m, p, i, j)};
}

// These delegate with the workspace's own model and projection. PROJ is touched only on the first
// conversion in a projected grid.
double gridColumn(const Workspace& ws, double lat, double lon) {
    return gridColumn(ws.model, ws.projection, lat, lon);
}
double gridRow(const Workspace& ws, double lat, double lon) {
    return gridRow(ws.model, ws.projection, lat, lon);
}
double latitudeOf(const Workspace& ws, double i, double j) {
    return latitudeOf(ws.model, ws.projection, i, j);
}
double longitudeOf(const Workspace& ws, double i, double j) {
    return longitudeOf(ws.model, ws.projection, i, j);
}

// Both parts come from the signed angle, so they keep its sign; unlike magnitudeText, minutes of
// 60.00 are not carried.
DegreesMinutes degreesMinutesText(double angle) {
    double d = std::trunc(angle);
    return {fmtZeros(d, 2, 0), fmtZeros((angle - d) * 60, 2, 2)};
}

namespace {

// Degrees and minutes of an angle's size; minutes that round to 60.00 carry into the degrees
// (10°00.00', not 09°60.00', which no field would take back).
DegreesMinutes magnitudeText(double angle) {
    // 9.99999 gives minutes 59.9994, whose text reads "60.00", so the result is "10" and "00.00".
    double d = std::trunc(std::fabs(angle));
    std::string minutes = fmtZeros((std::fabs(angle) - d) * 60, 2, 2);
    if (minutes == "60.00") {
        d += 1;
        minutes = "00.00";
    }
    return {fmtZeros(d, 2, 0), minutes};
}

// True when the joined texts hold only '0' and '.'. A tiny negative angle such as -0.000001 then
// shows no minus sign.
bool isZero(const DegreesMinutes& t) {
    return (t.degrees + t.minutes).find_first_not_of("0.") == std::string::npos;
}

} // namespace

std::string angleText(double angle, bool withSymbols) {
    DegreesMinutes t = magnitudeText(angle);
    // One sign in front of the whole text, so that the joined form is again a number.
    const std::string sign = angle < 0 && !isZero(t) ? "-" : "";
    if (withSymbols) return sign + t.degrees + "\u00B0" + t.minutes + "'";
    // -9.5 gives "-" + "09" + "30.00" = "-0930.00".
    return sign + t.degrees + t.minutes;
}

std::string hemisphereText(double angle, bool latitude, bool wholeMinutes) {
    if (!latitude) angle = stationLongitude(angle); // 190 is 170°W
    DegreesMinutes t = magnitudeText(angle);
    // Cuts the minutes text rather than rounding it: "29.70" becomes "29".
    if (wholeMinutes) t.minutes.resize(2);
    // Only a positive angle is N or E; zero falls to S or W.
    return t.degrees + "\u00B0" + t.minutes + "'" +
           (angle > 0 ? (latitude ? "N" : "E") : (latitude ? "S" : "W"));
}

std::string ddmmText(double angle) {
    std::string s = angleText(angle, false);
    // Drops the decimal part of the minutes: "-0930.00" becomes "-0930".
    return s.substr(0, s.find('.'));
}

std::optional<double> angleOfText(std::string_view text) {
    const auto b = text.find_first_not_of(' ');
    // Text of nothing but spaces is no angle.
    if (b == std::string_view::npos) return std::nullopt;
    text = text.substr(b, text.find_last_not_of(' ') - b + 1);
    double sign = 1;
    // A trailing hemisphere letter sets the sign. The spaces between the number and the letter are
    // then trimmed.
    if (!text.empty() && std::string_view("NSEWnsew").find(text.back()) != std::string_view::npos) {
        const char h = text.back();
        if (h == 'S' || h == 's' || h == 'W' || h == 'w') sign = -1;
        text.remove_suffix(1);
        while (!text.empty() && text.back() == ' ')
            text.remove_suffix(1);
        // A hemisphere and a minus sign together would contradict each other.
        if (text.find('-') != std::string_view::npos) return std::nullopt;
    }
    constexpr std::string_view Degree = "\u00B0";
    double ddmm = 0;
    if (const auto at = text.find(Degree); at != std::string_view::npos) {
        std::string_view minutes = text.substr(at + Degree.size());
        if (!minutes.empty() && minutes.back() == '\'') minutes.remove_suffix(1);
        const auto d = parseInt(text.substr(0, at));
        const auto m = parseReal(minutes);
        // Minutes with a sign or an exponent are refused even when parseReal would read them.
        if (!d || !m || *m < 0 || minutes.find_first_of("+-eE") != std::string_view::npos)
            return std::nullopt;
        // "09°30'" gives 9 × 100 + 30 = 930, which becomes 9.5 below.
        ddmm = double(std::llabs(*d)) * 100 + *m;
        // The sign is taken from the text, because "-0°30'" reads as degrees 0 and would otherwise
        // lose it.
        if (text.substr(0, at).find('-') != std::string_view::npos) sign = -1;
    } else {
        const auto v = parseReal(text);
        if (!v || text.find_first_of("eE") != std::string_view::npos) return std::nullopt;
        ddmm = std::fabs(*v);
        if (*v < 0) sign = -1;
    }
    // 5360 leaves 60 minutes and is refused; 5359.9 is accepted.
    if (ddmm - 100 * std::trunc(ddmm / 100) >= 60) return std::nullopt;
    // "0930W" gives sign -1 and 930, so the result is -9.5.
    return sign * degreesOfDDMM(ddmm);
}

} // namespace quorlen
