// Geographic coordinates of the region grid: the transverse Mercator projection of
// projected grids (through PROJ), grid position <-> latitude/longitude, and the
// degrees-and-minutes number and text forms used by files and edit fields.
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace quorlen {

struct Model;
struct Workspace;

// The program's one projection: transverse Mercator on the Bessel ellipsoid, central
// meridian 15.808277..., false easting 1 500 000 m. The stray "no_defs" is part of the
// definition the program has always used; PROJ ignores it.
inline constexpr const char* ProjectionDefinition =
    "+proj=tmerc +lat_0=0 +lon_0=15.80827777777778 +k=1.000000 +x_0=1500000 +y_0=0 "
    "+ellps=bessel +units=m +no_defs  no_defs";

inline constexpr double MetresPerDegree = 111120;     // 60 nautical miles
inline constexpr double ShortDegree = 0.0174528;      // cosines of lat/lon grids
inline constexpr double ReferenceLatitude = 1.047168; // 60 degrees in the short form
inline constexpr double DegreeInRadians = 0.017453292519943295;
inline constexpr double RadianInDegrees = 57.29577951308232;

// Raised when a projected grid is converted but PROJ could not make the projection.
class ProjectionError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Owns the PROJ context and transformation. They are made on first use, so a Workspace
// that never meets a projected grid never touches PROJ.
class Projection {
  public:
    Projection();
    ~Projection();
    Projection(Projection&&) noexcept;
    Projection& operator=(Projection&&) noexcept;
    Projection(const Projection&) = delete;
    Projection& operator=(const Projection&) = delete;

    // (x, y) in metres of a point given in degrees.
    std::pair<double, double> forward(double latDeg, double lonDeg) const;
    // (longitude, latitude) in radians of a projected point in metres.
    std::pair<double, double> inverse(double x, double y) const;

  private:
    struct Impl;
    const Impl& impl() const;
    mutable std::unique_ptr<Impl> impl_;
};

// The parameters of ProjectionDefinition, as files that name their map projection need them
// (a CF grid mapping): read from the definition itself and PROJ's ellipsoid table.
struct TransverseMercatorParameters {
    double latitudeOfOrigin = 0, centralMeridian = 0, scaleFactor = 1;
    double falseEasting = 0, falseNorthing = 0;
    double semiMajorAxis = 0, inverseFlattening = 0;
};
TransverseMercatorParameters projectionParameters();

// 5350 -> 53.8333...; minutes above 59 are not rejected (5399.9 -> 54.665).
double degreesOfDDMM(double v);
// The inverse, as field file headers write it: 53.8333... -> 5350.
double ddmmOfDegrees(double degrees);

// A longitude as stations are kept: east positive up to 180, west negative (190 -> -170).
double stationLongitude(double lon);

// Real column and row of a point; whole numbers are cell centres. A longitude is taken in
// either convention (-170 and 190 are one meridian), so stations, which are kept within
// -180..180, land on a region whose origin is written east of 180. Positions outside the
// grid come out outside iBegin..iEnd / jBegin..jEnd: callers check before using them.
double gridColumn(const Model& m, const Projection& p, double lat, double lon);
double gridRow(const Model& m, const Projection& p, double lat, double lon);
// Latitude and longitude in degrees of a grid position.
double latitudeOf(const Model& m, const Projection& p, double i, double j);
double longitudeOf(const Model& m, const Projection& p, double i, double j);
// Both at once (one inverse projection in projected grids): (latitude, longitude).
std::pair<double, double> latLonOf(const Model& m, const Projection& p, double i, double j);

double gridColumn(const Workspace& ws, double lat, double lon);
double gridRow(const Workspace& ws, double lat, double lon);
double latitudeOf(const Workspace& ws, double i, double j);
double longitudeOf(const Workspace& ws, double i, double j);

// "53" and "50.00" for 53.8333; both carry the sign of a negative angle ("-09", "-30.00").
struct DegreesMinutes {
    std::string degrees, minutes;
};
DegreesMinutes degreesMinutesText(double angle);
// 53°50.00' with symbols; 5350.00 without (again a degrees-and-minutes number). A negative
// angle has one sign in front: -0930.00 for -9.5, which reads back as a number.
std::string angleText(double angle, bool withSymbols);
// The angle's size with its hemisphere, as windows show positions: 53°50.00'N, 09°30.00'W
// (with whole minutes, cut as a four-digit field cuts them: 09°30'W). Zero counts as S or W;
// a longitude past 180 is shown west (190 as 170°00.00'W).
std::string hemisphereText(double angle, bool latitude, bool wholeMinutes = false);
// The signed degrees-and-minutes number with whole minutes, as boundaries files hold it:
// 5350, -0930, 17030.
std::string ddmmText(double angle);
// Reads an angle typed or shown in a window or file: a degrees-and-minutes number with an
// optional sign (5350, -0930.5), or degrees, "°", minutes and an optional "'" (09°30'), each
// optionally followed by a hemisphere letter (N, S, E, W; S and W are negative). Nothing when
// the text is not such an angle or its minutes are 60 or more.
std::optional<double> angleOfText(std::string_view text);

} // namespace quorlen
