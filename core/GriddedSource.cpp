// Reading a gridded variable of a foreign CF file: which dimension is time, depth and the
// horizontal, where the latitudes and longitudes are, and one time step of values.
#include "core/GriddedSource.h"

#include "core/FileError.h"
#include "core/NetCdfAttribute.h"
#include "core/NetCdfProbe.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fmt/format.h>
#include <map>
#include <netcdf.h>
#include <sstream>

namespace quorlen {

namespace {

// Lower-cases byte by byte through unsigned char, so that bytes above 127 never reach std::tolower
// as negative values. Attribute values are compared through it without regard to case, e.g.
// "Degrees_North" matches "degrees_north".
std::string lower(std::string s) {
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Strips spaces and tabs at both ends only. A string of nothing but blanks becomes empty, so
// callers can test for missing units or long names with empty(); " m " gives "m".
std::string trimmed(const std::string& s) {
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

class Nc {
  public:
    // The header check runs before nc_open, so a file with an unsound header is refused before the
    // library opens it. A failed open throws from the constructor, so the destructor never runs on
    // an id that was never opened.
    explicit Nc(const std::string& path) : path_(path) {
        netcdf::requireSoundHeader(path);
        if (const int st = nc_open(path.c_str(), NC_NOWRITE, &id_); st != NC_NOERR)
            throw FileError(path, 0,
                            std::string("not a readable netCDF file (") + nc_strerror(st) + ")");
    }
    ~Nc() { nc_close(id_); }
    Nc(const Nc&) = delete;
    Nc& operator=(const Nc&) = delete;

    [[noreturn]] void fail(const std::string& what) const { throw FileError(path_, 0, what); }
    void check(int status, const std::string& doing) const {
        if (status != NC_NOERR) fail(doing + ": " + nc_strerror(status));
    }

    // A missing attribute reads as an empty string, so the role tests below compare without first
    // checking whether the attribute exists.
    std::string text(int var, const char* att) const {
        return netCdfTextAttribute(id_, var, att).value_or(std::string());
    }
    // Gives one or two numbers at most, enough for a fill value, a scale or a valid_range pair. A
    // text attribute, an empty one or a longer list comes back empty, which callers treat as not
    // given: valid_range = {-5, 40} gives two values, while a three-number attribute gives none.
    std::vector<double> numbers(int var, const char* att) const {
        nc_type type;
        std::size_t len = 0;
        if (nc_inq_att(id_, var, att, &type, &len) != NC_NOERR || type == NC_CHAR ||
            type == NC_STRING || len == 0 || len > 2)
            return {};
        std::vector<double> v(len);
        if (nc_get_att_double(id_, var, att, v.data()) != NC_NOERR) return {};
        return v;
    }
    // The status is ignored here: a failed lookup leaves the zeroed buffer, giving an empty name
    // rather than a throw.
    std::string varName(int var) const {
        char name[NC_MAX_NAME + 1] = {};
        nc_inq_varname(id_, var, name);
        return name;
    }
    std::string dimName(int dim) const {
        char name[NC_MAX_NAME + 1] = {};
        nc_inq_dimname(id_, dim, name);
        return name;
    }
    std::size_t dimLength(int dim) const {
        std::size_t n = 0;
        check(nc_inq_dimlen(id_, dim, &n), "cannot read a dimension");
        return n;
    }
    // A scalar variable gives an empty list. The ids come in the variable's own order,
    // slowest-varying first, which rolesOf and the level-by-level reads rely on.
    std::vector<int> dims(int var) const {
        int n = 0;
        check(nc_inq_varndims(id_, var, &n), "cannot read the variable " + varName(var));
        std::vector<int> d(std::size_t(std::max(n, 0)));
        if (n > 0) check(nc_inq_vardimid(id_, var, d.data()), "cannot read " + varName(var));
        return d;
    }
    int varCount() const {
        int n = 0;
        check(nc_inq_nvars(id_, &n), "cannot list the variables");
        return n;
    }
    // Absence is an empty optional rather than a throw, so names taken from attributes can be
    // probed.
    std::optional<int> varNamed(const std::string& name) const {
        int v = -1;
        if (nc_inq_varid(id_, name.c_str(), &v) != NC_NOERR) return {};
        return v;
    }
    // Its size is the product of the dimension lengths, 1 for a scalar, which terrainOf's scalar
    // test relies on. The whole variable is held in doubles at once, so the main values are not
    // read this way.
    std::vector<double> all(int var) const {
        std::size_t size = 1;
        for (int d : dims(var))
            size *= dimLength(d);
        std::vector<double> v(size);
        check(nc_get_var_double(id_, var, v.data()), "cannot read " + varName(var));
        return v;
    }
    int id() const { return id_; }

  private:
    std::string path_;
    int id_ = -1;
};

// Time is a coordinate with axis T, standard name time, or units of the form "<unit> since
// <date>", e.g. "days since 1950-01-01".
bool isTime(const Nc& f, int var) {
    const std::string axis = f.text(var, "axis");
    return axis == "T" || axis == "t" || f.text(var, "standard_name") == "time" ||
           lower(f.text(var, "units")).find(" since ") != std::string::npos;
}

// Any positive attribute or any standard name starting with ocean_ counts as depth. This also
// catches sigma and s-coordinates, so that readGriddedSource can then accept or refuse them by
// name.
bool isDepth(const Nc& f, int var) {
    const std::string axis = f.text(var, "axis");
    const std::string sn = f.text(var, "standard_name");
    return axis == "Z" || axis == "z" || sn == "depth" || !f.text(var, "positive").empty() ||
           sn.rfind("ocean_", 0) == 0;
}

// The standard name or one of the CF unit spellings, compared in lower case, marks latitude;
// isLongitude does the same with east.
bool isLatitude(const Nc& f, int var) {
    const std::string u = lower(f.text(var, "units"));
    return f.text(var, "standard_name") == "latitude" || u == "degrees_north" ||
           u == "degree_north" || u == "degrees_n" || u == "degree_n";
}

bool isLongitude(const Nc& f, int var) {
    const std::string u = lower(f.text(var, "units"));
    return f.text(var, "standard_name") == "longitude" || u == "degrees_east" ||
           u == "degree_east" || u == "degrees_e" || u == "degree_e";
}

// What a variable's dimensions are.
struct Roles {
    // Dimension ids, -1 while not found. Time may stay -1; a and b are set only once two
    // horizontal dimensions are found.
    int time = -1, depth = -1, a = -1, b = -1; // a: the horizontal dimension that comes first
    int depthVar = -1;                         // the depth coordinate
    std::vector<int> dims;
};

// A coordinate variable has its dimension's name and lies over that dimension alone; a 2D variable
// of the same name does not count.
std::optional<int> coordinateOf(const Nc& f, int dim) {
    auto v = f.varNamed(f.dimName(dim));
    if (v && f.dims(*v) == std::vector<int>{dim}) return v;
    return {};
}

// Finds time, depth and the two horizontal dimensions; nothing when the variable is not over
// depth and the horizontal (the reason in `why`).
std::optional<Roles> rolesOf(const Nc& f, int var, std::string& why) {
    // Each dimension takes the first role its coordinate fits, with time tested before depth. A
    // second time-like or depth-like dimension joins the others, so it must end up in the
    // horizontal pair or have length 1.
    Roles r;
    r.dims = f.dims(var);
    std::vector<int> others;
    for (int d : r.dims) {
        const auto c = coordinateOf(f, d);
        if (c && isTime(f, *c) && r.time < 0)
            r.time = d;
        else if (c && isDepth(f, *c) && r.depth < 0) {
            r.depth = d;
            r.depthVar = *c;
        } else
            others.push_back(d);
    }
    // The last two are the horizontal; any before them must be single (an ensemble member).
    const bool singles =
        others.size() >= 2 &&
        std::all_of(others.begin(), others.end() - 2, [&](int d) { return f.dimLength(d) == 1; });
    // Fewer than two remaining dimensions also lands here. Dims (time, member of length 1, depth,
    // y, x) leave others = member, y, x, which passes.
    if (!singles) {
        why = "the variable " + f.varName(var) + " is not over two horizontal dimensions";
        return std::nullopt;
    }
    // a is whichever horizontal dimension comes first in the variable: y in (depth, y, x). This
    // order fixes the [a][b] layout of every plane built below.
    const std::vector<int> horizontal(others.end() - 2, others.end());
    r.a = horizontal[0];
    r.b = horizontal[1];
    // The horizontal test comes first, so a variable that lacks both depth and the horizontal
    // reports the horizontal reason.
    if (r.depth < 0) {
        why = "the variable " + f.varName(var) + " has no depth coordinate";
        return std::nullopt;
    }
    return r;
}

// The latitude or longitude variable over the variable's horizontal dimensions.
int findCoordinate(const Nc& f, int var, const Roles& r, bool latitude) {
    // A candidate must have latitude or longitude units or standard name and lie over the
    // variable's horizontal. It may be 1D along either dimension (a regular grid) or 2D over both
    // in either order (a curvilinear grid).
    auto fits = [&](int c) {
        if (!(latitude ? isLatitude(f, c) : isLongitude(f, c))) return false;
        const auto d = f.dims(c);
        if (d.size() == 1) return d[0] == r.a || d[0] == r.b;
        return d.size() == 2 && ((d[0] == r.a && d[1] == r.b) || (d[0] == r.b && d[1] == r.a));
    };
    // Those the variable names come first: a file may hold coordinates of several grids.
    std::string listed = f.text(var, "coordinates");
    // Walks the space-separated list name by name; the first listed variable that fits wins.
    for (std::size_t p = 0; p < listed.size();) {
        const std::size_t e = std::min(listed.find(' ', p), listed.size());
        if (auto c = f.varNamed(listed.substr(p, e - p)); c && fits(*c)) return *c;
        p = e + 1;
    }
    // Falls back to every variable in file order, so among several fitting candidates the lowest
    // id is taken.
    for (int c = 0, n = f.varCount(); c < n; ++c)
        if (fits(c)) return c;
    f.fail(std::string("the variable ") + f.varName(var) + " has no " +
           (latitude ? "latitude" : "longitude") + " coordinate");
}

// A latitude or longitude as [a][b] over the whole horizontal.
std::vector<double> planeOf(const Nc& f, int c, const Roles& r) {
    // Builds row-major [a][b] with na * nb entries. A 1D coordinate is repeated along the other
    // dimension: latitude over a gives v[a] for every b. A 2D one stored [b][a] is transposed
    // through v[b * na + a].
    const std::size_t na = f.dimLength(r.a), nb = f.dimLength(r.b);
    const std::vector<double> v = f.all(c);
    const auto d = f.dims(c);
    std::vector<double> out(na * nb);
    for (std::size_t a = 0; a < na; ++a)
        for (std::size_t b = 0; b < nb; ++b)
            out[a * nb + b] = d.size() == 1 ? (d[0] == r.a ? v[a] : v[b])
                              : d[0] == r.a ? v[a * nb + b]
                                            : v[b * na + a];
    return out;
}

// Metres per unit of the coordinate's units, ignoring case and surrounding blanks: "m" gives 1,
// "cm" 0.01 and "km" 1000. Any other spelling, empty units included, throws, so a depth unit is
// never guessed.
double depthFactor(const Nc& f, int depthVar) {
    const std::string u = lower(trimmed(f.text(depthVar, "units")));
    if (u == "m" || u == "meter" || u == "meters" || u == "metre" || u == "metres") return 1;
    if (u == "cm" || u == "centimeters" || u == "centimetres") return 0.01;
    if (u == "km") return 1000;
    f.fail("the depth coordinate " + f.varName(depthVar) + " is in unknown units '" +
           f.text(depthVar, "units") + "'");
}

// These spellings, in any case, mark Kelvin; readGriddedSource then subtracts 273.15 and reports
// degC.
bool isKelvin(const std::string& units) {
    const std::string u = lower(trimmed(units));
    return u == "k" || u == "kelvin" || u == "degk" || u == "degree_k" || u == "degrees_k";
}

// Falls back from long_name to the standard name, with underscores turned to spaces and the first
// letter raised ("sea_water_temperature" becomes "Sea water temperature"), and last to the
// variable's name.
std::string longNameOf(const Nc& f, int var) {
    std::string n = trimmed(f.text(var, "long_name"));
    if (n.empty()) {
        n = f.text(var, "standard_name");
        std::replace(n.begin(), n.end(), '_', ' ');
        if (!n.empty()) n[0] = char(std::toupper(static_cast<unsigned char>(n[0])));
    }
    return n.empty() ? f.varName(var) : n;
}

// The index ranges of the source quads that reach into the box, one point wider on each side
// so that a cell near the edge still finds its nearest water point.
struct Window {
    // Indices into dimensions a and b. While empty is true the bounds carry no meaning.
    std::size_t a0 = 0, a1 = 0, b0 = 0, b1 = 0; // inclusive
    bool empty = true;
};

Window windowOf(const std::vector<double>& lat, const std::vector<double>& lon, std::size_t na,
                std::size_t nb, const LatLonBox& box) {
    Window w;
    // The first point taken sets all four bounds; each later one can only widen them.
    auto take = [&](std::size_t a, std::size_t b) {
        if (w.empty) {
            w = {a, a, b, b, false};
            return;
        }
        w.a0 = std::min(w.a0, a), w.a1 = std::max(w.a1, a);
        w.b0 = std::min(w.b0, b), w.b1 = std::max(w.b1, b);
    };
    for (std::size_t a = 0; a < na; ++a)
        for (std::size_t b = 0; b < nb; ++b) {
            // Point (a, b) stands for the quad reaching to its next neighbours. On the last row or
            // column the neighbour is clamped to the point itself, so the quad narrows instead of
            // reading past the end.
            const std::size_t a2 = std::min(a + 1, na - 1), b2 = std::min(b + 1, nb - 1);
            double la0 = 1e9, la1 = -1e9, lo0 = 1e9, lo1 = -1e9;
            for (auto [x, y] : {std::pair{a, b}, {a2, b}, {a, b2}, {a2, b2}}) {
                la0 = std::min(la0, lat[x * nb + y]), la1 = std::max(la1, lat[x * nb + y]);
                lo0 = std::min(lo0, lon[x * nb + y]), lo1 = std::max(lo1, lon[x * nb + y]);
            }
            // Longitudes were already moved near the box centre, so a quad wider than 180°
            // straddles the wrap. It is skipped rather than taken as covering the whole box.
            if (lo1 - lo0 > 180) continue; // the seam of a global grid
            // A quad counts when its latitude/longitude bounds overlap the box, touching edges
            // included. Taking both opposite corners covers the whole quad.
            if (la1 < box.latMin || la0 > box.latMax || lo1 < box.lonMin || lo0 > box.lonMax)
                continue;
            take(a, b);
            take(a2, b2);
        }
    // Widens by one point, clamped to the grid: a window of a 4..7 with na = 8 becomes 3..7.
    if (!w.empty) {
        w.a0 = w.a0 > 0 ? w.a0 - 1 : 0, w.b0 = w.b0 > 0 ? w.b0 - 1 : 0;
        w.a1 = std::min(w.a1 + 1, na - 1), w.b1 = std::min(w.b1 + 1, nb - 1);
    }
    return w;
}

// Raw numbers that stand for no value: the fill and missing values, outside the valid range,
// and the library's default fills.
struct NoValue {
    // All tests apply to raw stored values, before scale_factor and add_offset.
    std::vector<double> marks;
    double lo = -INFINITY, hi = INFINITY;
    bool operator()(double raw) const {
        // Non-finite values and magnitudes of 1e30 or more count as missing, which covers the
        // library's default float and double fills. After that come exact matches with the file's
        // own marks.
        if (!std::isfinite(raw) || std::fabs(raw) >= 1e30 || raw < lo || raw > hi) return true;
        return std::any_of(marks.begin(), marks.end(), [&](double m) { return raw == m; });
    }
};

NoValue noValueOf(const Nc& f, int var) {
    NoValue n;
    for (const char* att : {"_FillValue", "missing_value"})
        for (double v : f.numbers(var, att))
            n.marks.push_back(v);
    // valid_min and valid_max are read after valid_range and override its ends. An attribute with
    // the wrong count of numbers is ignored.
    if (auto r = f.numbers(var, "valid_range"); r.size() == 2) n.lo = r[0], n.hi = r[1];
    if (auto r = f.numbers(var, "valid_min"); r.size() == 1) n.lo = r[0];
    if (auto r = f.numbers(var, "valid_max"); r.size() == 1) n.hi = r[0];
    return n;
}

// Terrain-following levels (sigma and s-coordinates): the CF formula that turns the level
// coordinate, the sea depth and the surface elevation into heights.
struct Terrain {
    // Selects which of the four formulas heightOf applies.
    std::string kind; // the level coordinate's standard name
    // s holds the level values, one per level; C holds the per-level stretching, which only the g1
    // and g2 kinds fill.
    std::vector<double> s, C;
    // a and b are set for ocean_s_coordinate only. depthC is in metres and stays 0 for sigma.
    double a = 0, b = 0, depthC = 0;
    int depth = -1, eta = -1; // variables; eta may be absent (a surface at rest)
};

bool isTerrain(const std::string& sn) {
    return sn == "ocean_sigma_coordinate" || sn == "ocean_s_coordinate" ||
           sn == "ocean_s_coordinate_g1" || sn == "ocean_s_coordinate_g2";
}

// Parses formula_terms as "key: variable" pairs: "sigma: sg depth: h eta: zeta" maps sigma, depth
// and eta to the ids of sg, h and zeta. A key without a colon, or a variable the file lacks,
// throws. Which terms are required then depends on the kind.
Terrain terrainOf(const Nc& f, int levels, const std::string& kind) {
    const std::string name = f.varName(levels);
    std::string terms = f.text(levels, "formula_terms");
    std::map<std::string, int> term;
    std::istringstream in(terms);
    for (std::string key, var; in >> key >> var;) {
        const auto v = f.varNamed(var);
        if (key.empty() || key.back() != ':' || !v)
            f.fail("the formula_terms of " + name + " ('" + terms + "') name no variable " + var);
        term[key.substr(0, key.size() - 1)] = *v;
    }
    auto need = [&](const char* key) {
        const auto t = term.find(key);
        if (t == term.end())
            f.fail("the formula_terms of " + name + " ('" + terms + "') lack '" + key + ":'");
        return t->second;
    };
    auto scalar = [&](const char* key) {
        const std::vector<double> v = f.all(need(key));
        if (v.size() != 1) f.fail(std::string("the formula term ") + key + " is not one number");
        return v[0];
    };
    Terrain t;
    t.kind = kind;
    t.s = f.all(need(kind == "ocean_sigma_coordinate" ? "sigma" : "s"));
    t.depth = need("depth");
    if (auto e = term.find("eta"); e != term.end()) t.eta = e->second;
    if (kind == "ocean_s_coordinate_g1" || kind == "ocean_s_coordinate_g2") {
        t.C = f.all(need("C"));
        if (t.C.size() != t.s.size()) f.fail("the formula term C of " + name + " is not per level");
    }
    if (kind != "ocean_sigma_coordinate")
        t.depthC = scalar("depth_c") * depthFactor(f, need("depth_c"));
    if (kind == "ocean_s_coordinate") {
        t.a = scalar("a");
        t.b = scalar("b");
    }
    return t;
}

// The height (up from the surface at rest) of level value s (and stretching C) where the sea
// is `depth` deep and its surface at `eta`.
double heightOf(const Terrain& t, std::size_t k, double depth, double eta) {
    // Given index k into the stored levels. For sigma -0.5, depth 100 and eta 1 the height is 1 -
    // 0.5 * 101 = -49.5, i.e. 49.5 m below the surface at rest.
    const double s = t.s[k];
    if (t.kind == "ocean_sigma_coordinate") return eta + s * (depth + eta);
    if (t.kind == "ocean_s_coordinate_g1") {
        const double S = t.depthC * s + (depth - t.depthC) * t.C[k];
        return S + eta * (1 + S / depth);
    }
    // With depthC 10, depth 90 and s = C = -1, S = -1, so the height is eta - (eta + depth): the
    // bottom.
    if (t.kind == "ocean_s_coordinate_g2") {
        const double S = (t.depthC * s + depth * t.C[k]) / (t.depthC + depth);
        return eta + (eta + depth) * S;
    }
    // Stretching from a and b. At s = 0 both terms vanish, so C = 0 and the height is eta, the
    // surface.
    const double C = (1 - t.b) * std::sinh(t.a * s) / std::sinh(t.a) +
                     t.b * (std::tanh(t.a * (s + 0.5)) / (2 * std::tanh(0.5 * t.a)) - 0.5);
    return eta * (1 + s) + t.depthC * s + (depth - t.depthC) * C;
}

// A 2D formula term over the window of the variable's points, at the time step when it has
// time. A term on the neighbouring points of a staggered (C-grid) variable, one point longer
// along an axis, is averaged onto the variable's points.
std::vector<double> termPlane(const Nc& f, int term, const Roles& r, std::size_t step,
                              const Window& w) {
    // The term's last two dimensions are taken as its horizontal, in the variable's order; any
    // earlier dimension is treated as time.
    const std::string name = f.varName(term);
    const auto d = f.dims(term);
    if (d.size() < 2) f.fail("the formula term " + name + " is not over the horizontal");
    const std::size_t nA = f.dimLength(d[d.size() - 2]), nB = f.dimLength(d[d.size() - 1]);
    const std::size_t na = f.dimLength(r.a), nb = f.dimLength(r.b);
    // A staggered term is one point longer along an axis, e.g. nb + 1 points against nb. Each
    // output point averages the term points at its own index and the next along each longer axis.
    const bool sa = nA == na + 1, sb = nB == nb + 1;
    if (!(nA == na || sa) || !(nB == nb || sb))
        f.fail("the formula term " + name + " is not on the grid of the variable");
    const std::vector<double> all = f.all(term);
    // planes counts the term's leading slices. A term without time has one plane, and min keeps
    // the step within the planes there are.
    const std::size_t planes = all.size() / (nA * nB);
    const double* p = all.data() + std::min(step, planes - 1) * nA * nB;
    const NoValue noValue = noValueOf(f, term);
    const double factor = depthFactor(f, term);
    const std::size_t nx = w.b1 - w.b0 + 1, ny = w.a1 - w.a0 + 1;
    std::vector<double> out(nx * ny);
    for (std::size_t y = 0; y < ny; ++y)
        for (std::size_t x = 0; x < nx; ++x) {
            double sum = 0;
            int n = 0;
            // n ends as 1, 2 or 4. A missing point adds NaN, so the whole average becomes NaN and
            // a point touching land reads as land.
            for (std::size_t da = 0; da <= (sa ? 1u : 0u); ++da)
                for (std::size_t db = 0; db <= (sb ? 1u : 0u); ++db, ++n) {
                    const double v = p[(w.a0 + y + da) * nB + w.b0 + x + db];
                    sum += noValue(v) ? NAN : v;
                }
            // factor turns the term into metres through its own units, so depth and eta need
            // length units like a depth coordinate.
            out[y * nx + x] = sum / n * factor;
        }
    return out;
}

// The depth of every level and point of terrain-following levels, shallowest level first.
void levelDepths(const Nc& f, const Terrain& t, const Roles& r, std::size_t step, const Window& w,
                 bool reversed, GriddedSource& s) {
    // Both planes lie over the window in [y * nx + x] order, matching one level of values.
    const std::vector<double> depth = termPlane(f, t.depth, r, step, w);
    const std::vector<double> eta =
        t.eta >= 0 ? termPlane(f, t.eta, r, step, w) : std::vector<double>(depth.size(), 0.0);
    // levelDepth takes the same [(z * ny + y) * nx + x] layout as values, one plane of
    // depth.size() points per level.
    s.levelDepth.resize(s.values.size());
    for (std::size_t z = 0; z < s.nz; ++z)
        for (std::size_t p = 0; p < depth.size(); ++p) {
            const std::size_t i = z * depth.size() + p;
            // A missing surface elevation counts as the surface at rest, whereas a missing or
            // non-positive depth marks land: both the level depth and the value there become NaN.
            const double e = std::isnan(eta[p]) ? 0.0 : eta[p];
            const double h =
                depth[p] > 0 ? -heightOf(t, reversed ? s.nz - 1 - z : z, depth[p], e) : NAN; // land
            s.levelDepth[i] = float(h);
            if (std::isnan(h)) s.values[i] = NAN;
        }
}

} // namespace

// Shifts by whole turns until lon - centre lies in [-180, 180). With centre -10, 350 becomes -10
// and 200 becomes -160.
double longitudeNear(double lon, double centre) {
    while (lon - centre >= 180)
        lon -= 360;
    while (lon - centre < -180)
        lon += 360;
    return lon;
}

// Only lists variables: those with at least three dimensions that rolesOf accepts, skipping any
// coordinate variable of either horizontal dimension. Each has one step unless it has a time
// dimension.
std::vector<GriddedVariable> griddedVariables(const std::string& path) {
    Nc f(path);
    std::vector<GriddedVariable> out;
    for (int v = 0, n = f.varCount(); v < n; ++v) {
        std::string why;
        const auto r = f.dims(v).size() >= 3 ? rolesOf(f, v, why) : std::nullopt;
        if (!r || coordinateOf(f, r->a) == v || coordinateOf(f, r->b) == v) continue;
        GriddedVariable g{f.varName(v), longNameOf(f, v), f.text(v, "units"), 1};
        if (r->time >= 0) g.steps = f.dimLength(r->time);
        out.push_back(std::move(g));
    }
    return out;
}

// The order matters: roles, units and step are checked, depths worked out, the horizontal read and
// cut to the window, and values read level by level. Terrain depths come last because they write
// NaN into values already read.
GriddedSource readGriddedSource(const std::string& path, const std::string& variable,
                                std::size_t step, const std::optional<LatLonBox>& around) {
    Nc f(path);
    const auto var = f.varNamed(variable);
    if (!var) f.fail("has no variable " + variable);
    std::string why;
    const auto roles = rolesOf(f, *var, why);
    if (!roles) f.fail(why);
    const Roles& r = *roles;
    if (f.dimLength(r.depth) == 0) f.fail("the variable " + variable + " has no depth levels");
    GriddedSource s;
    s.units = trimmed(f.text(*var, "units"));
    if (s.units.empty()) f.fail("the variable " + variable + " has no units");
    s.longName = longNameOf(f, *var);

    // step counts from 0 while the message counts from 1: asking step 3 of a 3-step variable reads
    // "step 4 asked for, but … holds 3 steps".
    if (r.time >= 0 && step >= f.dimLength(r.time))
        f.fail(fmt::format("step {} asked for, but {} holds {} step{}", step + 1, variable,
                           f.dimLength(r.time), f.dimLength(r.time) == 1 ? "" : "s"));
    if (r.time < 0 && step > 0)
        f.fail(fmt::format("step {} asked for, but {} has no time", step + 1, variable));

    // Depth levels, downwards; or terrain-following levels, whose depths come per point.
    const std::string sn = f.text(r.depthVar, "standard_name");
    std::optional<Terrain> terrain;
    // Of the ocean_ standard names only the four terrain kinds become depths. Any other is refused
    // rather than read as metres.
    if (isTerrain(sn)) {
        terrain = terrainOf(f, r.depthVar, sn);
        if (terrain->s.size() != f.dimLength(r.depth))
            f.fail("the formula terms of " + f.varName(r.depthVar) +
                   " do not give one value per level");
    } else if (sn.rfind("ocean_", 0) == 0)
        f.fail("the vertical coordinate " + f.varName(r.depthVar) + " (" + sn +
               ") is not one this program can turn into depths");
    std::vector<double> depth;
    bool reversed = false;
    if (terrain) {
        // Level values run from -1 at the bottom to 0 at the surface.
        reversed = terrain->s.size() > 1 && terrain->s[0] < terrain->s[1];
    } else {
        // Depths become metres downwards, and positive="up" flips the sign, so -50 becomes 50. The
        // 20000 m limit is divided by factor because it is tested before conversion.
        const double factor = depthFactor(f, r.depthVar);
        const bool up = lower(f.text(r.depthVar, "positive")) == "up";
        depth = f.all(r.depthVar);
        for (double& z : depth) {
            if (!std::isfinite(z) || std::fabs(z) > 20000 / factor)
                f.fail("the depth coordinate " + f.varName(r.depthVar) + " holds " +
                       fmt::format("{}", z) + ", not a depth");
            z *= up ? -factor : factor;
        }
        // Levels stored deepest first are reversed here; the values are later read through the
        // same reversal, so level z still matches depth[z]. Equal neighbouring depths fail the
        // strict ordering.
        reversed = depth.size() > 1 && depth[0] > depth[1];
        if (reversed) std::reverse(depth.begin(), depth.end());
        for (std::size_t k = 1; k < depth.size(); ++k)
            if (!(depth[k] > depth[k - 1]))
                f.fail("the depth levels of " + f.varName(r.depthVar) + " are not in order");
    }

    // The horizontal.
    const int latVar = findCoordinate(f, *var, r, true);
    const int lonVar = findCoordinate(f, *var, r, false);
    std::vector<double> lat = planeOf(f, latVar, r), lon = planeOf(f, lonVar, r);
    const std::size_t na = f.dimLength(r.a), nb = f.dimLength(r.b);
    // The negated comparison also catches NaN.
    for (double v : lat)
        if (!(v >= -90 && v <= 90))
            f.fail(fmt::format("the latitude {} holds {}, outside -90..90", f.varName(latVar), v));
    for (double v : lon)
        if (!(v >= -360 && v <= 720)) // models count on past 360 east of their first column
            f.fail(
                fmt::format("the longitude {} holds {}, outside -360..720", f.varName(lonVar), v));
    // All longitudes are moved to within half a turn of this centre, which windowOf's seam test
    // relies on.
    const double centre =
        around ? (around->lonMin + around->lonMax) / 2 : (lon.empty() ? 0 : lon[0]);
    for (double& v : lon)
        v = longitudeNear(v, centre);
    // Without a box the window is the whole grid; a zero-length horizontal dimension leaves it
    // empty.
    Window w{0, na ? na - 1 : 0, 0, nb ? nb - 1 : 0, na == 0 || nb == 0};
    if (around) w = windowOf(lat, lon, na, nb, *around);
    // nx, ny and nz then stay 0 with no values, while units and longName are already set.
    if (w.empty) return s; // nothing of the source reaches the region

    // b runs along x and a along y, both in the source layout and in the window.
    s.nx = w.b1 - w.b0 + 1;
    s.ny = w.a1 - w.a0 + 1;
    s.nz = terrain ? terrain->s.size() : depth.size();
    s.depth = depth;
    s.lat.resize(s.nx * s.ny);
    s.lon.resize(s.nx * s.ny);
    for (std::size_t y = 0; y < s.ny; ++y)
        for (std::size_t x = 0; x < s.nx; ++x) {
            s.lat[y * s.nx + x] = lat[(w.a0 + y) * nb + w.b0 + x];
            s.lon[y * s.nx + x] = lon[(w.a0 + y) * nb + w.b0 + x];
        }

    // One level at a time, so that a large source never needs all its values in doubles.
    const NoValue noValue = noValueOf(f, *var);
    const auto scale = f.numbers(*var, "scale_factor");
    const auto offset = f.numbers(*var, "add_offset");
    // The raw value becomes raw * k + o, plus the Kelvin shift: raw 1500 with k 0.01 and o 273.15
    // gives 288.15 K, then 15 °C.
    const double k = scale.size() == 1 ? scale[0] : 1, o = offset.size() == 1 ? offset[0] : 0;
    const double shift = isKelvin(s.units) ? -273.15 : 0;
    if (shift != 0) s.units = "degC";
    // When b comes before a in the variable, each plane read is [x][y] and is read transposed
    // below.
    const bool aFirst =
        std::find(r.dims.begin(), r.dims.end(), r.a) < std::find(r.dims.begin(), r.dims.end(), r.b);
    s.values.resize(s.nz * s.ny * s.nx);
    std::vector<double> plane(s.ny * s.nx);
    for (std::size_t z = 0; z < s.nz; ++z) {
        // Every dimension outside the horizontal pair gets a count of 1, so each read is one ny *
        // nx plane; length-1 dimensions start at 0.
        std::vector<std::size_t> start(r.dims.size(), 0), count(r.dims.size(), 1);
        for (std::size_t d = 0; d < r.dims.size(); ++d) {
            const int dim = r.dims[d];
            if (dim == r.time) start[d] = step;
            if (dim == r.depth) start[d] = reversed ? s.nz - 1 - z : z;
            if (dim == r.a) start[d] = w.a0, count[d] = s.ny;
            if (dim == r.b) start[d] = w.b0, count[d] = s.nx;
        }
        f.check(nc_get_vara_double(f.id(), *var, start.data(), count.data(), plane.data()),
                "cannot read " + variable + " (is the file damaged or cut short?)");
        float* out = &s.values[z * s.ny * s.nx];
        for (std::size_t y = 0; y < s.ny; ++y)
            for (std::size_t x = 0; x < s.nx; ++x) {
                const double raw = aFirst ? plane[y * s.nx + x] : plane[x * s.ny + y];
                out[y * s.nx + x] = noValue(raw) ? NAN : float(raw * k + o + shift);
            }
    }
    // Runs after all values are in, because it marks land by setting values to NaN.
    if (terrain) levelDepths(f, *terrain, r, step, w, reversed, s);
    return s;
}

} // namespace quorlen
